// The start window's picture, painted by the program itself.
#pragma once

#include <QPixmap>

namespace StartPicture {
inline constexpr int kWidth = 599;
inline constexpr int kHeight = 479;
// The title "Тривеста" over a drawing of a Linux desktop; the lower right is left calm for
// the start window's buttons.
QPixmap make();
}  // namespace StartPicture
