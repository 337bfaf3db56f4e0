// A window of the program: fixed client size, dialog frame or none, centred at first show.
#pragma once

#include <QWidget>

#include "ui/Guard.h"
#include "ui/Windows.h"

class QScrollArea;

class TForm : public QWidget {
    Q_OBJECT
public:
    enum class Frame { Dialog, None };
    enum class Position { Desktop, Screen };
    TForm(const QString& objectName, const QString& caption, int clientWidth, int clientHeight,
          Frame frame = Frame::Dialog, Position pos = Position::Desktop, QWidget* parent = nullptr);

    // Show a window: visible, not modal, brought to the front.
    void Show();
    // Escape closes this window (a dialog that only informs, a window that only shows),
    // whichever of its controls has the focus, unless that control uses Escape itself.
    void closeOnEscape() { closeOnEscape_ = true; }

    // The client size the window is designed for; it changes only through here.
    QSize clientSize() const { return designed_; }
    void setClientSize(int width, int height);
    // Takes at most `room` on the screen: when the designed size does not fit, the content
    // keeps its size and scrolls, so nothing is cut.
    void fitTo(const QSize& room);
    // The scrolling frame, once the window has needed one.
    QScrollArea* scroller() const { return scroll_; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void wrapInScroller();
    QSize designed_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QSize room_;  // the last room given; empty before the first fit
    bool centred_ = false;
    bool closeOnEscape_ = false;
    Position pos_;
};

// Makes `self` the window named by its instance name and by the handle `id`; the handle
// empties itself when the window is destroyed, so no name outlives its window.
template <class W, Win id>
void bindInstance(W* self, const Instance<W, id>& /*instance*/, Win) {
    Windows::attach(id, self);
}

// Places a child at an absolute position and size, as a form designer does.
template <class W>
W* place(W* w, int left, int top, int width = -1, int height = -1) {
    if (width < 0 || height < 0) {
        w->adjustSize();
        if (width < 0) width = w->width();
        if (height < 0) height = w->height();
    }
    w->setGeometry(left, top, width, height);
    return w;
}
