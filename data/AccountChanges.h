// Changes the administrator makes to one learner's account: a new password, progress and
// marks cleared. Each is one statement in its own transaction.
#pragma once

#include <QString>

class Database;

namespace AccountChanges {

// False when no account has this ID (deleted meanwhile); nothing is changed then.
bool setPasswordHash(Database& db, qint64 id, const QString& hash);
// Progress back to 0 and the chapter and exam marks cleared; the learning record stays.
bool resetProgress(Database& db, qint64 id);

}  // namespace AccountChanges
