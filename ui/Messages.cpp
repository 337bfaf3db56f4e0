// Message boxes: the fixed captions, icons and buttons of each kind, shown through
// QMessageBox or answered by a test's responder.
#include "ui/Messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "ui/Application.h"

namespace Msg {

namespace {
Responder responder;

QMessageBox::Icon toQt(Icon i) {
    switch (i) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Swallows the keys that reach a box before it has been on screen for a while.
class KeyDelay : public QObject {
public:
    KeyDelay(int ms, QObject* parent) : QObject(parent), ms_(ms) { since_.start(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        const QEvent::Type t = e->type();
        if ((t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride) &&
            since_.elapsed() < ms_)
            return true;
        return false;
    }

private:
    int ms_;
    QElapsedTimer since_;
};

// A standard button's text as Qt's own translation gives it; the Russian one without it.
QString standard(const char* english, const char* russian) {
    const QString t = QCoreApplication::translate("QPlatformTheme", english);
    return t == QLatin1String(english) ? QString::fromUtf8(russian) : t;
}

// Index of the button pressed; a box closed without a button counts as its escape button
// (by default the last: No, Cancel, or the only OK).
int ask(const Box& b) {
    if (responder) return responder(b);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(b.caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(b.text));
    box.setIcon(toQt(b.icon));
    if (!b.detail.isEmpty()) box.setInformativeText(b.detail);
    QList<QPushButton*> buttons;
    const int escape = b.escape >= 0 ? b.escape : int(b.buttons.size()) - 1;
    for (int i = 0; i < b.buttons.size(); ++i) {
        const bool last = i == escape;
        // One role for all keeps them in the given order whatever the desktop's layout.
        QPushButton* p = box.addButton(b.buttons[i], QMessageBox::ActionRole);
        buttons << p;
        if (last) box.setEscapeButton(p);
    }
    if (!buttons.isEmpty()) box.setDefaultButton(buttons.first());
    if (b.keysIgnoredMs > 0) qApp->installEventFilter(new KeyDelay(b.keysIgnoredMs, &box));
    box.exec();
    const int i = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return i < 0 ? escape : i;
}
}  // namespace

Box boxFor(Kind kind, const QString& text) {
    const QString ok = standard("OK", "OK");
    switch (kind) {
        case Kind::Information:
            return {kind, "Информация", text, {ok}, Icon::Information};
        case Kind::Confirmation:
            return {kind,
                    "Подтверждение",
                    text,
                    {standard("&Yes", "&Да"), standard("&No", "&Нет")},
                    Icon::Question};
        case Kind::Plain:
            return {kind, kAppTitle, text, {ok}, Icon::None};
        case Kind::Error:
            return {kind, kAppTitle, text, {ok}, Icon::Critical};
        case Kind::DeleteRecord:
            return {kind,
                    "Подтверждение",
                    "Удалить запись?",
                    {ok, standard("Cancel", "Отмена")},
                    Icon::Question};
    }
    return {kind, kAppTitle, text, {ok}, Icon::None};
}

QString displayText(const QString& text) {
    QString t = text;
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}

void setResponder(Responder r) {
    responder = std::move(r);
}

void info(const QString& text) {
    ask(boxFor(Kind::Information, text));
}
void info(const QString& text, const QString& detail) {
    Box b = boxFor(Kind::Information, text);
    b.detail = detail;
    ask(b);
}
bool confirm(const QString& text) {
    return ask(boxFor(Kind::Confirmation, text)) == 0;
}
bool infoOr(const QString& text, const QString& other) {
    Box b = boxFor(Kind::Information, text);
    b.buttons << other;
    b.escape = 0;
    return ask(b) == 1;
}
void plain(const QString& text, int keysIgnoredMs) {
    Box b = boxFor(Kind::Plain, text);
    b.keysIgnoredMs = keysIgnoredMs;
    ask(b);
}
void error(const QString& text) {
    ask(boxFor(Kind::Error, text));
}
bool confirmDelete() {
    return ask(boxFor(Kind::DeleteRecord, QString())) == 0;
}

}  // namespace Msg
