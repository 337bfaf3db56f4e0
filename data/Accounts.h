// The accounts' statements that are not the sign-in's own: a password kept as a hash, and on
// the classroom server the learners' own logins, made and changed by the server's functions.
#pragma once

#include <QString>

class Database;

namespace Accounts {

// Replaces a plain stored password of account `id` with `hash`.
void rehash(Database& db, qint64 id, const QString& hash);

// The server login of `login` (the same name whether or not such an account exists).
QString roleName(Database& db, const QString& login);
// The signed-in learner's own account row, by the login's key: comparing the typed login
// would open the case-insensitive collation first, about 4 ms of the server's time at every
// sign-in.
inline constexpr const char* kOwnAccountRow =
    "SELECT * FROM accounts WHERE ID = trivesta_account()";

// A new account made by the server with its own login and `password`, `hash` kept beside
// it; its ID, or 0 when the login is taken. Throws DbError with the server's refusal (a
// short password, too many registrations, registration closed).
qint64 registerLearner(Database& db, const QString& name, const QString& surname,
                       const QString& group, const QString& login, const QString& password,
                       const QString& hash);

// Whether the signed-in learner's password is a temporary one to be replaced now.
bool mustChangePassword(Database& db);
// The signed-in learner's own new password (8 or more characters).
void changeOwnPassword(Database& db, const QString& password);

// The same for account `id` signed in on any connection: on a learner's own login through
// the two above; on the teacher's role from the account's server login, whose password
// changes with the stored hash; in a file from its list of temporary passwords.
bool mustChangePassword(Database& db, qint64 id);
void changeOwnPassword(Database& db, qint64 id, const QString& password, const QString& hash);
// In a file: the password the teacher just set for account `id` is a temporary one.
void markTemporary(Database& db, qint64 id);

// The server login of account `id` when it has one (read on the teacher's role), else "".
QString serverLogin(Database& db, qint64 id);
// The teacher's side: the password of account `id`'s login, made if it has none;
// `temporary` makes the learner replace it at the next sign-in.
void setServerPassword(Database& db, qint64 id, const QString& password, bool temporary);

// The learners' computers' shared role `role` takes `password` and keeps it: the server
// holds its verifier, and mendSharedRoles puts the password back whenever the role changed
// it. On the teacher's role, in the caller's transaction if there is one.
void keepSharedRole(Database& db, const QString& role, const QString& password);
// Puts every kept shared role's password and settings back; how many, or -1 on a database
// made before they were kept.
int mendSharedRoles(Database& db);

// A password for a teacher to hand out: 10 letters and digits that are not mistaken for
// one another in print, from the system's random source.
QString temporaryPassword();

}  // namespace Accounts
