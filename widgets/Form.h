// A window of the program: fixed client size, dialog frame or none, centred at first show.
#pragma once

#include <QWidget>

#include "ui/Guard.h"
#include "ui/Windows.h"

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

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool centred_ = false;
    bool closeOnEscape_ = false;
    Position pos_;
};

// Makes `self` the window named by `instance` and by the handle `id`; both are cleared
// when it is destroyed, so no name outlives its window.
template <class W>
void bindInstance(W* self, W*& instance, Win id) {
    instance = self;
    Windows::attach(id, self);
    QObject::connect(self, &QObject::destroyed, guard([&instance, self] {
                         if (instance == self) instance = nullptr;
                     }));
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
