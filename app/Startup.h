// Start-up: the data module first, then the ten windows in their fixed order.
#pragma once

#include <QList>

class QWidget;

namespace Startup {
// Creates DM (its errors shown in the error box, start-up going on) and the ten windows in
// their fixed order.
void createAll();
// Creates DM and the start window; each other window is made on its first use.
void createStart();
// Destroys the windows and the data module (the exit steps).
void destroyAll();
// The windows made so far, in the fixed order (those not yet destroyed).
QList<QWidget*> windows();
// The whole program: application, skin, createAll, show Main, event loop, exit steps.
int run(int argc, char** argv);
}  // namespace Startup
