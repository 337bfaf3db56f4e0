// The window handles and the requests windows answer for each other.
#include "ui/Windows.h"

#include <QPointer>
#include <QWidget>
#include <array>

namespace Windows {

namespace {
std::array<QPointer<QWidget>, size_t(Win::Count)>& table() {
    static std::array<QPointer<QWidget>, size_t(Win::Count)> t;
    return t;
}
}  // namespace

void attach(Win id, QWidget* w) {
    table()[size_t(id)] = w;
}

QWidget* get(Win id) {
    return table()[size_t(id)].data();
}

void Show(Win id) {
    if (QWidget* w = get(id)) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void hide(Win id) {
    if (QWidget* w = get(id)) w->hide();
}

Requests& requests() {
    static Requests r;
    return r;
}

}  // namespace Windows
