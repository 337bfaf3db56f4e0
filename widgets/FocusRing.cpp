// The focus ring: a see-through sibling laid over the focused control's edge.
#include "widgets/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include "ui/Guard.h"

namespace {
// It lives among the controls of the window in hand, and goes when that window goes.
QPointer<FocusRing> ring;
bool installed = false;
}  // namespace

FocusRing::FocusRing() {
    setObjectName("focusRing");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::install(QApplication& app) {
    if (installed) return;
    installed = true;
    QObject::connect(&app, &QApplication::focusChanged, &app, guard([](QWidget*, QWidget* now) {
        if (!ring) ring = new FocusRing;
        ring->follow(now);
    }));
}

FocusRing* FocusRing::instance() {
    return ring.data();
}

void FocusRing::follow(QWidget* w) {
    if (target_) target_->removeEventFilter(this);
    target_ = nullptr;
    // A window itself, or a control with nothing around it to draw on, gets no ring.
    if (!w || w->isWindow() || !w->parentWidget()) {
        hide();
        if (parentWidget() && !parentWidget()->isVisible()) setParent(nullptr);
        return;
    }
    target_ = w;
    w->installEventFilter(this);
    if (parentWidget() != w->parentWidget()) setParent(w->parentWidget());
    place();
}

void FocusRing::place() {
    if (!target_ || !target_->isVisible()) {
        hide();
        return;
    }
    // Around the control, as far as its parent has room; on its own edge where it has not.
    const QRect around = target_->geometry()
                             .adjusted(-kWidth, -kWidth, kWidth, kWidth)
                             .intersected(parentWidget()->rect());
    setGeometry(around);
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject* o, QEvent* e) {
    if (o == target_) {
        switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                place();
                break;
            case QEvent::ParentChange:
                follow(target_);
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(o, e);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Darker than the highlight on a light ground, lighter on a dark one: seen on either.
    const QColor h = palette().color(QPalette::Highlight);
    const bool darkGround = palette().color(QPalette::Window).lightness() < 128;
    QPen pen(darkGround ? h.lighter(165) : h.darker(130), kWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal half = kWidth / 2.0;
    p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}
