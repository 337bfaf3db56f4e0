// The accounts' statements outside the sign-in window's own, for both backends.
#include "data/Accounts.h"

#include <QRandomGenerator>

#include "data/Database.h"

namespace Accounts {

void rehash(Database& db, qint64 id, const QString& hash) {
    db.exec("UPDATE accounts SET Password = :hash WHERE id = :id", {{"hash", hash}, {"id", id}});
}

QString roleName(Database& db, const QString& login) {
    // A missing row or cell reads as a default value here instead of failing, so no result means
    // an empty name; the other single-value reads below rely on the same.
    return db.select("SELECT trivesta_role_name(:login)", {{"login", login}})
        .rows.value(0)
        .value(0)
        .toString();
}

qint64 registerLearner(Database& db, const QString& name, const QString& surname,
                       const QString& group, const QString& login, const QString& password,
                       const QString& hash) {
    // The server's function gets both the plain password and its hash, and answers with one
    // number; a null answer becomes 0.
    return db
        .select("SELECT trivesta_register(:name, :surname, :grp, :login, :password, :hash)",
                {{"name", name},
                 {"surname", surname},
                 {"grp", group},
                 {"login", login},
                 {"password", password},
                 {"hash", hash}})
        .rows.value(0)
        .value(0)
        .toLongLong();
}

bool mustChangePassword(Database& db) {
    // A file has no server login to ask about; its temporary passwords are found through the
    // overload that takes an ID.
    if (!db.isServer()) return false;
    return db.select("SELECT trivesta_must_change()").rows.value(0).value(0).toLongLong() != 0;
}

void changeOwnPassword(Database& db, const QString& password) {
    db.select("SELECT trivesta_change_password(:p)", {{"p", password}});
}

// A file counts the account's row in temporary_passwords, a learner's computer asks about its own
// login and leaves `id` unused, and the teacher's role reads the flag in account_roles, where a
// missing row means false.
bool mustChangePassword(Database& db, qint64 id) {
    if (!db.isServer())
        return db.select("SELECT count(*) FROM temporary_passwords WHERE account_id = :id",
                         {{"id", id}})
                   .rows.value(0)
                   .value(0)
                   .toLongLong() > 0;
    if (db.learnersComputer()) return mustChangePassword(db);
    return db.select("SELECT must_change FROM account_roles WHERE account_id = :id", {{"id", id}})
        .rows.value(0)
        .value(0)
        .toBool();
}

void changeOwnPassword(Database& db, qint64 id, const QString& password, const QString& hash) {
    // On this path `id` and `hash` are not used: the server's function receives only the new
    // password.
    if (db.learnersComputer()) return changeOwnPassword(db, password);
    // The login's password, or the temporary mark in a file, changes together with the stored
    // hash. Committed apart, a failure between them could leave the server login and the hash on
    // different passwords.
    Transaction tr(db);
    if (db.isServer())
        setServerPassword(db, id, password, false);
    else
        db.exec("DELETE FROM temporary_passwords WHERE account_id = :id", {{"id", id}});
    rehash(db, id, hash);
    tr.commit();
}

void markTemporary(Database& db, qint64 id) {
    // Marking an account twice is harmless: the second insert does nothing. The row stays until
    // changeOwnPassword deletes it.
    db.exec(
        "INSERT INTO temporary_passwords (account_id) VALUES (:id) ON CONFLICT (account_id) DO "
        "NOTHING",
        {{"id", id}});
}

QString serverLogin(Database& db, qint64 id) {
    // Neither a file nor a learner's computer gets as far as reading account_roles.
    if (!db.isServer() || db.learnersComputer()) return QString();
    return db.select("SELECT role_name FROM account_roles WHERE account_id = :id", {{"id", id}})
        .rows.value(0)
        .value(0)
        .toString();
}

void setServerPassword(Database& db, qint64 id, const QString& password, bool temporary) {
    db.select("SELECT trivesta_set_password(:id, :p, :t)",
              {{"id", id}, {"p", password}, {"t", temporary}});
}

void keepSharedRole(Database& db, const QString& role, const QString& password) {
    if (password.isEmpty()) throw AppError("Пароль общей роли учеников не может быть пустым");
    // Only a role that may do no more than register: never the teacher's own, nor a
    // learner's.
    if (db.select("SELECT EXISTS (SELECT FROM pg_auth_members m JOIN pg_roles r ON r.oid = "
                  "m.member WHERE m.roleid = 'trivesta_registrars'::regrole AND r.rolname = :r "
                  "AND r.rolname <> current_user)",
                  {{"r", role}})
            .rows.value(0)
            .value(0)
            .toLongLong() == 0)
        throw AppError(QString("Роль %1 не общая роль компьютеров учеников (её делает mkbase "
                               "--learner-role)")
                           .arg(role));
    // Only the verifier is stored in shared_roles, never the plain password. It is made before the
    // transaction opens, so a failure here writes nothing.
    const QString verifier = db.passwordVerifier(role, password);
    Transaction tr(db);
    db.exec(
        "INSERT INTO shared_roles (role_name, verifier) VALUES (:r, :v) ON CONFLICT (role_name) "
        "DO UPDATE SET verifier = EXCLUDED.verifier",
        {{"r", role}, {"v", verifier}});
    // Runs after the upsert and inside the same transaction, so that the mending already sees the
    // new verifier.
    mendSharedRoles(db);
    tr.commit();
}

int mendSharedRoles(Database& db) {
    // to_regprocedure gives NULL for an unknown function where a direct call would raise an error,
    // and an error would abort the transaction keepSharedRole has open.
    if (db.select("SELECT to_regprocedure('public.trivesta_mend_shared_roles()') IS NULL")
            .rows.value(0)
            .value(0)
            .toLongLong() != 0)
        return -1;
    return int(db.select("SELECT public.trivesta_mend_shared_roles()")
                   .rows.value(0)
                   .value(0)
                   .toLongLong());
}

QString temporaryPassword() {
    static const QString letters = QStringLiteral("abcdefghjkmnpqrstuvwxyz23456789");
    QString p;
    // Ten independent draws from 31 characters, i, l, o, 0 and 1 being left out; bounded(31) gives
    // 0 to 30, so the index stays inside the string.
    for (int i = 0; i < 10; ++i)
        p += letters[int(QRandomGenerator::system()->bounded(quint32(letters.size())))];
    return p;
}

}  // namespace Accounts
