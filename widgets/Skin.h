// The program's look: one style sheet applied to the whole application.
#pragma once

class QApplication;
class QWidget;

namespace Skin {
void apply(QApplication& app);

// The dark look of every window (the pages darken on their own), switched while the program
// runs; off again restores the look as it was.
void setDark(QApplication& app, bool on);
bool dark();
// A message line's meaning, which gives its colour in either look: "error", "wrong", "ok",
// or empty for the usual label colour.
void setTone(QWidget* w, const char* tone);
}  // namespace Skin
