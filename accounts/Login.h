// The login look-up, the password rule and the greeting shared by sign-in and registration.
#pragma once

#include <QString>

namespace Login {

// Re-runs DM->seach on the accounts whose Login equals `login` (the database's case-blind
// equality), the login bound as a parameter. Leaves seach open on the result.
void lookup(const QString& login);
// The same for a learner signed in on the server with their own login.
void lookupSignedIn();

enum class Match { No, Yes, YesLegacy };
// Whether the typed password opens an account whose Password column holds `stored`.
// A hash is verified; a value that is no hash (an older database) must equal the typed
// text exactly, and the caller then replaces it with a hash (YesLegacy). An empty typed
// or stored password never matches.
Match check(const QString& stored, const QString& typed);
// The same for account `id`; on the classroom server's teacher's role an account with a
// server login of its own is checked by the server against that login, which the learner
// may have changed since (the stored hash is then out of date).
Match check(qint64 id, const QString& stored, const QString& typed);

// Replaces a plain stored password of account `id` with the hash of `password`.
void rehash(qint64 id, const QString& password);

// On a classroom server reached with the learners' computers' role, the server itself
// checks the password: the connection becomes the learner's own login. NotNeeded where the
// program checks the password itself (the file, the teacher's role).
enum class Server { NotNeeded, Refused, SignedIn };
Server signInOnServer(const QString& login, const QString& password);
// Whether registration goes through the server's function (registerOnServer).
bool registersOnServer();
// The new account's ID, or 0 when the login is taken; then signed in with it. `hash` is the
// program's hash of the password, kept for a sign-in on the teacher's role.
qint64 registerOnServer(const QString& name, const QString& surname, const QString& group,
                        const QString& login, const QString& password, const QString& hash);

// "Здравствуйте, " + name + " " + surname + "!", the stored texts unchanged.
QString greeting(const QString& name, const QString& surname);

// Sends the learner into the introduction: the viewer, then the timer that ends it.
void startIntro();

}  // namespace Login
