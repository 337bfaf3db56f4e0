// The program's look: one style sheet applied to the whole application.
#pragma once

class QApplication;

namespace Skin {
void apply(QApplication& app);
}
