// The two settings, kept in one INI file: the database password and the administrator
// password (stored as an Argon2id hash once configured). Default "tomatogreen" for each.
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

// True when the typed text equals the administrator password, exactly.
bool checkAdminPassword(const QString& typed);
void setAdminPassword(const QString& password);  // stores only the hash
// The administrator password's hash configured in the settings file; empty when none.
QString configuredAdminHash();
}  // namespace Settings

// Argon2id hashes for passwords (libsodium, interactive limits).
namespace PasswordHash {
QString make(const QString& password);
bool verify(const QString& hash, const QString& password);
bool looksLikeHash(const QString& stored);  // "$argon2id$..."
}  // namespace PasswordHash
