// The administrator password: its Argon2id hash kept in the database itself (meta key
// admin_password_hash), so every copy of the program that opens the database checks the same.
#pragma once

#include <QString>

class Database;

namespace AdminPassword {
inline constexpr const char* kMetaKey = "admin_password_hash";

// True when the typed text is the administrator password, exactly. A database without the
// hash (or with a value that is no hash) opens the administration to nobody.
bool check(Database& db, const QString& typed);
// Stores the hash of `password`, replacing the old one.
void set(Database& db, const QString& password);
// Stores a hash made elsewhere (the one an older settings file held).
void setHash(Database& db, const QString& hash);
}  // namespace AdminPassword
