// Buttons of the account windows: neither Enter nor Escape presses them unless focused;
// Enter in a field presses the window's button (its window connects that).
#pragma once

#include <QPushButton>

inline QPushButton* plainButton(QPushButton* b, const QString& name) {
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}
