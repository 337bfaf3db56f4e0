// The case-folded copy of a login kept in accounts.login_key, on which logins are unique.
#pragma once

#include <QString>
#include <QVariant>

namespace LoginKey {
// Composed form, then Unicode lower case: "ИВАНОВ" and "иванов" (and a decomposed "й")
// give one key. The column uses the binary collation, so any SQLite tool reads the index.
inline QString fold(const QString& login) {
    return login.normalized(QString::NormalizationForm_C).toLower();
}
// A NULL login has no key, so it never takes part in the uniqueness.
inline QVariant of(const QVariant& login) {
    if (!login.isValid() || login.isNull()) return QVariant();
    return fold(login.toString());
}
}  // namespace LoginKey
