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

struct Maker {
    std::function<void()> make;
    bool making = false;  // a window's constructor that names itself finds no second one
};
std::array<Maker, size_t(Win::Count)>& makers() {
    static std::array<Maker, size_t(Win::Count)> m;
    return m;
}
}  // namespace

void attach(Win id, QWidget* w) {
    table()[size_t(id)] = w;
}

QWidget* made(Win id) {
    return table()[size_t(id)].data();
}

QWidget* get(Win id) {
    if (QWidget* w = made(id)) return w;
    Maker& m = makers()[size_t(id)];
    if (!m.make || m.making) return nullptr;
    m.making = true;
    struct Done {
        Maker& m;
        ~Done() { m.making = false; }
    } done{m};
    m.make();
    return made(id);
}

void setMaker(Win id, std::function<void()> make) {
    makers()[size_t(id)].make = std::move(make);
}

void clearMakers() {
    for (Maker& m : makers()) m.make = nullptr;
}

void Show(Win id) {
    if (QWidget* w = get(id)) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void hide(Win id) {
    if (QWidget* w = made(id)) w->hide();
}

Requests& requests() {
    static Requests r;
    return r;
}

}  // namespace Windows
