// The administrator password's hash in the database's meta table, checked and replaced.
#include "data/AdminPassword.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/Settings.h"

namespace AdminPassword {

namespace {
QString stored(Database& db) {
    const ResultSet rs =
        db.select("SELECT value FROM meta WHERE key = :k", {{"k", QString(kMetaKey)}});
    return rs.rows.isEmpty() ? QString() : rs.rows.first().value(0).toString();
}
}  // namespace

bool check(Database& db, const QString& typed) {
    const QString hash = stored(db);
    return PasswordHash::looksLikeHash(hash) && PasswordHash::verify(hash, typed);
}

void set(Database& db, const QString& password) {
    if (password.isEmpty()) throw AppError("Пустой пароль администратора не годится");
    setHash(db, PasswordHash::make(password));
}

void setHash(Database& db, const QString& hash) {
    if (!PasswordHash::looksLikeHash(hash))
        throw AppError("Пароль администратора хранится только как хэш Argon2id");
    Transaction tr(db);
    db.exec("DELETE FROM meta WHERE key = :k", {{"k", QString(kMetaKey)}});
    db.exec("INSERT INTO meta (key, value) VALUES (:k, :v)",
            {{"k", QString(kMetaKey)}, {"v", hash}});
    tr.commit();
}

}  // namespace AdminPassword
