// A window of the program: fixed client size, dialog frame or none, centred at first show.
#include "widgets/Form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>

#include "widgets/Accessible.h"
#include "widgets/ScreenFit.h"

TForm::TForm(const QString& objectName, const QString& caption, int clientWidth, int clientHeight,
             Frame frame, Position pos, QWidget* parent)
    : QWidget(parent), pos_(pos) {
    Accessible::install();  // before any of the window's controls is asked about
    setObjectName(objectName);
    setWindowTitle(caption);
    Qt::WindowFlags f = Qt::Window;
    if (frame == Frame::Dialog)
        f |= Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    else
        f |= Qt::FramelessWindowHint;
    setWindowFlags(f);
    designed_ = QSize(clientWidth, clientHeight);
    setFixedSize(designed_);
}

void TForm::setClientSize(int width, int height) {
    designed_ = QSize(width, height);
    if (room_.isEmpty())
        setFixedSize(designed_);
    else
        fitTo(room_);
}

void TForm::fitTo(const QSize& room) {
    room_ = room;
    const QSize size = designed_.boundedTo(room);
    if (size == designed_ && !scroll_) {
        if (this->size() != designed_) setFixedSize(designed_);
        return;
    }
    if (!scroll_) wrapInScroller();
    content_->setFixedSize(designed_);
    setFixedSize(size);
    scroll_->setGeometry(rect());
}

void TForm::wrapInScroller() {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("screenFitScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(false);
    content_ = new QWidget;
    content_->setObjectName("screenFitContent");
    content_->setFixedSize(designed_);
    scroll_->setWidget(content_);
    // The controls move as they are, in the same window: their places, tab order and
    // names stay; only the frame around them scrolls.
    for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c == scroll_ || c->isWindow()) continue;
        const bool hidden = c->isHidden();
        const QRect g = c->geometry();
        c->setParent(content_);
        c->setGeometry(g);
        if (!hidden) c->show();
    }
    scroll_->show();
    // A control reached with Tab scrolls into view.
    connect(qApp, &QApplication::focusChanged, scroll_, guard([this](QWidget*, QWidget* now) {
                if (!now || !content_->isAncestorOf(now)) return;
                const QSize view = scroll_->viewport()->size();
                if (now->width() + 16 <= view.width() && now->height() + 16 <= view.height()) {
                    scroll_->ensureWidgetVisible(now, 8, 8);
                } else {
                    // Larger than the view: its beginning is what the learner reads first.
                    const QPoint at = now->mapTo(content_, QPoint(0, 0));
                    scroll_->ensureVisible(at.x(), at.y(), 8, 8);
                }
            }));
}

void TForm::Show() {
    show();
    raise();
    activateWindow();
}

void TForm::keyPressEvent(QKeyEvent* e) {
    if (closeOnEscape_ && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TForm::showEvent(QShowEvent* e) {
    if (!centred_) {
        centred_ = true;
        // Desktop: the whole virtual desktop; screen: the primary screen.
        QScreen* s = QGuiApplication::primaryScreen();
        if (s) {
            QRect area = pos_ == Position::Desktop ? s->virtualGeometry() : s->geometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
            ScreenFit::keepInside(this, s->availableGeometry());
        }
    }
    QWidget::showEvent(e);
}
