// The login look-up, the password rule and the greeting shared by sign-in and registration.
#pragma once

#include <QString>

namespace Login {

// Re-runs DM->seach on the accounts whose Login equals `login` (the database's case-blind
// equality), the login bound as a parameter. Leaves seach open on the result.
void lookup(const QString& login);

enum class Match { No, Yes, YesLegacy };
// Whether the typed password opens an account whose Password column holds `stored`.
// A hash is verified; a value that is no hash (an older database) must equal the typed
// text exactly, and the caller then replaces it with a hash (YesLegacy). An empty typed
// or stored password never matches.
Match check(const QString& stored, const QString& typed);

// Replaces a plain stored password of account `id` with the hash of `password`.
void rehash(qint64 id, const QString& password);

// "Здравствуйте, " + name + " " + surname + "!", the stored texts unchanged.
QString greeting(const QString& name, const QString& surname);

// Sends the learner into the introduction: the viewer, then the timer that ends it.
void startIntro();

}  // namespace Login
