/*
 * Each account change is one UPDATE run through changeOne, which commits only when exactly one row
 * was touched and otherwise returns false without committing.
 */
#include "data/AccountChanges.h"

#include <QStringList>
#include <QVariantMap>

#include "data/Database.h"

namespace AccountChanges {

namespace {
bool changeOne(Database& db, const QString& sql, QVariantMap params) {
    Transaction tr(db);
    if (db.exec(sql, params) != 1) return false;
    tr.commit();
    return true;
}
}  // namespace

bool setPasswordHash(Database& db, qint64 id, const QString& hash) {
    return changeOne(db, "UPDATE accounts SET Password = :hash WHERE ID = :id",
                     {{"hash", hash}, {"id", id}});
}

bool resetProgress(Database& db, qint64 id) {
    QStringList marks;
    // Gives "g1 = NULL" up to "g8 = NULL"; column names cannot be bound as parameters, so they go
    // into the text.
    for (int i = 1; i <= 8; ++i) marks << QString("g%1 = NULL").arg(i);
    return changeOne(
        db,
        "UPDATE accounts SET progress = 0, " + marks.join(", ") + ", exam = NULL WHERE ID = :id",
        {{"id", id}});
}

}  // namespace AccountChanges
