// The settings, kept in one INI file: the database password (default "tomatogreen"), and
// the administrator password's hash of older releases.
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
