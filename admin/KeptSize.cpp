/*
 * Restores a window's size from the settings file, then leaves an event filter, owned by that
 * window, to write the size back whenever it is hidden without being minimized.
 */
#include "admin/KeptSize.h"

#include <QEvent>
#include <QObject>
#include <QSettings>
#include <QWidget>

#include "data/Settings.h"

namespace KeptSize {

namespace {
class Keeper : public QObject {
public:
    Keeper(QWidget* w, const QString& key) : QObject(w), key_("windows/" + key) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Hide)
            if (auto* w = qobject_cast<QWidget*>(watched); w && !w->isMinimized())
                QSettings(Settings::fileName(), QSettings::IniFormat).setValue(key_, w->size());
        return false;
    }

private:
    QString key_;
};
}  // namespace

void keep(QWidget* w, const QString& key) {
    const QSize kept =
        QSettings(Settings::fileName(), QSettings::IniFormat).value("windows/" + key).toSize();
    // A kept 400x200 against a minimum of 520x300 opens at 520x300. With nothing kept the size is
    // invalid and the window stays as it is.
    if (kept.isValid()) w->resize(kept.expandedTo(w->minimumSize()).boundedTo(w->maximumSize()));
    w->installEventFilter(new Keeper(w, key));
}

}  // namespace KeptSize
