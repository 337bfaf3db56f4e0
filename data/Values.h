// Cell values and names shared by the dataset kinds.
#pragma once

#include <QString>
#include <QVariant>

namespace DataValues {

inline bool isIntegerType(const QString& decl) {
    return decl.contains("INT", Qt::CaseInsensitive);
}

inline bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// Equality of two cell values: integers as numbers, everything else as exact text.
inline bool sameValue(const QVariant& a, const QVariant& b) {
    if (isNull(a) || isNull(b)) return false;
    bool oa = false, ob = false;
    qint64 ia = a.toLongLong(&oa), ib = b.toLongLong(&ob);
    if (oa && ob) return ia == ib;
    return a.toString() == b.toString();
}

// A table or column name as an SQL identifier.
inline QString quoted(const QString& name) {
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

}  // namespace DataValues
