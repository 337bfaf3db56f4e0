// A window the teacher resizes opens at that size again, in this run and the next: its size
// is kept in the settings file under windows/<key> when it is hidden.
#pragma once

#include <QString>

class QWidget;

namespace KeptSize {
// Resizes `w` to the kept size (when there is one) and keeps each new size from now on.
void keep(QWidget* w, const QString& key);
}  // namespace KeptSize
