// Windows that fit their screen at any size and scale.
#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include "widgets/Form.h"

namespace ScreenFit {

namespace {

// A title bar and thin borders, for a window not yet shown with its frame.
constexpr QMargins kGuessedFrame(4, 32, 4, 4);

class Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show || e->type() == QEvent::ScreenChangeInternal) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w->isWindow() &&
                !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip))
                apply(w);
        }
        return false;
    }
};

QScreen* screenOf(const QWidget* w) {
    QScreen* s = w->screen();
    return s ? s : QGuiApplication::primaryScreen();
}

}  // namespace

QMargins frameOf(const QWidget* w) {
    if (w->windowFlags() & Qt::FramelessWindowHint) return {};
    const QRect f = w->frameGeometry(), g = w->geometry();
    const QMargins measured(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                            f.bottom() - g.bottom());
    // Without a window manager there is no frame at all, and Qt says so once shown.
    if (w->testAttribute(Qt::WA_WState_Created) && w->property("screenFitShown").toBool())
        return measured;
    return measured.isNull() ? kGuessedFrame : measured;
}

QSize room(const QWidget* w) {
    const QRect area = screenOf(w)->availableGeometry();
    const QMargins m = frameOf(w);
    return {area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom()};
}

void keepInside(QWidget* w, const QRect& area) {
    const QMargins m = frameOf(w);
    QPoint p = w->pos();  // the frame's top-left
    const QSize outer = w->size().grownBy(m);
    p.setX(qBound(area.left(), p.x(), qMax(area.left(), area.right() + 1 - outer.width())));
    p.setY(qBound(area.top(), p.y(), qMax(area.top(), area.bottom() + 1 - outer.height())));
    if (p != w->pos()) w->move(p);
}

void apply(QWidget* w) {
    const QSize r = room(w);
    if (auto* form = qobject_cast<TForm*>(w)) {
        form->fitTo(r);
    } else if (w->minimumSize() != w->maximumSize()) {
        const QSize fitted = w->size().boundedTo(r).expandedTo(w->minimumSize());
        if (fitted != w->size()) w->resize(fitted);
    }
    keepInside(w, screenOf(w)->availableGeometry());
    w->setProperty("screenFitShown", true);
}

void install(QApplication& app) {
    app.installEventFilter(new Filter(&app));
}

}  // namespace ScreenFit
