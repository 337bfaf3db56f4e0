// The handler guard: every window handler runs through it, so nothing it throws crosses Qt's
// signal emission; what it throws is shown in the error box (a silent Abort shows nothing).
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace Guard {

// Shows what escaped a handler (defined with the application object).
void report(const std::exception_ptr& e);

template <class F>
void run(F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (...) {
        report(std::current_exception());
    }
}

// The handler with the signal's arguments when it takes them, else with none. Overloads,
// not a branch inside the call: a branch not taken inside a nested lambda is still
// compiled by some compilers.
template <class F, class... A>
requires std::is_invocable_v<F&, A...>
void call(F& f, A&&... a) {
    f(std::forward<A>(a)...);
}
template <class F, class... A>
requires(!std::is_invocable_v<F&, A...>) void call(F& f, A&&...) {
    f();
}

}  // namespace Guard

// A slot for connect(): the member handler `fn` of `obj`, guarded; signal arguments are dropped.
template <class T>
auto guard(T* obj, void (T::*fn)()) {
    return [obj, fn](auto&&...) { Guard::run([&] { (obj->*fn)(); }); };
}

// A slot for connect(): a callable, guarded; it receives the signal's arguments when it
// takes them.
template <class F>
auto guard(F f) {
    return [f = std::move(f)](auto&&... args) mutable {
        Guard::run([&] { Guard::call(f, std::forward<decltype(args)>(args)...); });
    };
}
