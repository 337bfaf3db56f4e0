// A module of the program (a Qt plugin of its own, such as the page viewer or the charts),
// loaded at its first use from beside the executable, or from the build folder when a
// build's test or benchmark runs it.
#pragma once

#include <QObject>
#include <QString>

#include "data/Errors.h"

namespace Module {

// The module's instance, or nullptr with `why` saying what went wrong.
QObject* instance(const char* file, const QString& buildDir, QString& why);

// The module's interface `I`; throws AppError "`failure`: why" when it cannot be had.
template <class I>
I* load(const char* file, const QString& buildDir, const QString& failure) {
    QString why;
    if (I* i = qobject_cast<I*>(instance(file, buildDir, why))) return i;
    throw AppError(failure + ": " + why);
}

}  // namespace Module
