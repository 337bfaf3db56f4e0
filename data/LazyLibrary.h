// A shared library opened at its first use instead of at every start, and its functions
// found by name; a library or a function that is missing raises `Error` naming it and the
// package that brings it.
#pragma once

#include <dlfcn.h>

#include <QString>
#include <mutex>

template <class Error>
class LazyLibrary {
public:
    // `soname` as dlopen takes it; `what` says what the library is for, in the error.
    LazyLibrary(const char* soname, const char* what, const char* package)
        : soname_(soname), what_(what), package_(package) {}

    template <class F>
    F* resolve(const char* name) {
        void* p = dlsym(handle(), name);
        if (!p)
            throw Error(QStringLiteral("В библиотеке %1 нет функции %2")
                            .arg(QString::fromUtf8(what_), QString::fromLatin1(name)));
        return reinterpret_cast<F*>(p);  // NOLINT: dlsym gives functions as void*
    }

private:
    void* handle() {
        std::call_once(opened_, [this] {
            handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
            if (!handle_) why_ = QString::fromLocal8Bit(dlerror());
        });
        if (!handle_)
            throw Error(QStringLiteral("Не удалось загрузить библиотеку %1 (%2): %3. Установите "
                                       "пакет %4.")
                            .arg(QString::fromUtf8(what_), QString::fromLatin1(soname_), why_,
                                 QString::fromLatin1(package_)));
        return handle_;
    }

    const char* soname_;
    const char* what_;
    const char* package_;
    std::once_flag opened_;
    void* handle_ = nullptr;
    QString why_;
};

// Defines the C function `name` of the library's header so that each call goes on to the
// library's own, found at the first call.
#define LAZY_FORWARD(lib, ret, name, params, args)                        \
    extern "C" ret name params {                                          \
        static auto* const real = (lib).resolve<decltype(::name)>(#name); \
        return real args;                                                 \
    }
