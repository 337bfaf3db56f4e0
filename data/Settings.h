// The settings, kept in one INI file: the database password (default "tomatogreen"),
// the administrator password's hash of older releases, and the database backend with the
// server's address.
#pragma once

#include <QString>

namespace Settings {
inline constexpr const char* kDefaultPassword = "tomatogreen";

// trivesta.ini beside the program when it exists (a shared installation), else
// ~/.config/Trivesta/trivesta.ini; tests point it elsewhere.
QString fileName();
QString machineFileName();
void setFileForTests(const QString& file);

QString databasePassword();

// The [database] group: which backend holds the data, and where the server is.
enum class Backend { Sqlite, Postgres };
Backend databaseBackend();  // absent or "sqlite": the file; throws AppError for anything else
// host, port, name, user and sslmode (prefer unless set) as a libpq connection string.
QString serverConnInfo();
QString serverPassword();  // database/password as it stands: the server role's password
void setDatabasePassword(const QString& password);

// The administrator password's hash an older release kept here (empty when none); the
// password itself now lives in the database (data/AdminPassword.h).
QString configuredAdminHash();
}  // namespace Settings

// Argon2id hashes for passwords (libsodium, interactive limits).
namespace PasswordHash {
QString make(const QString& password);
bool verify(const QString& hash, const QString& password);
bool looksLikeHash(const QString& stored);  // "$argon2id$..."
}  // namespace PasswordHash
