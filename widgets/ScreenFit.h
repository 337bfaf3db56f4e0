// Every window fits the screen it opens on: a fixed-size form that would run past the
// screen's free area scrolls its content, a resizable window shrinks, and both are moved
// so the title bar and the whole frame stay on the screen.
#pragma once

#include <QMargins>
#include <QSize>

class QApplication;
class QRect;
class QWidget;

namespace ScreenFit {

// The frame the window system puts around `w`: as measured once it has been shown, a
// title bar's worth before that.
QMargins frameOf(const QWidget* w);
// The room for `w`'s client area on its screen: the free area less the frame.
QSize room(const QWidget* w);
// Fits `w` (a top-level window) to its screen and keeps it on it.
void apply(QWidget* w);
// Moves `w` so its frame lies inside `area`, as far as it can.
void keepInside(QWidget* w, const QRect& area);
// Applies the fit to every top-level window as it is shown or moves to another screen.
void install(QApplication& app);

}  // namespace ScreenFit
