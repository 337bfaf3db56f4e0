// The learner's reading settings, one row a learner, written one setting at a time.
#include "data/LearnerPrefs.h"

#include <QtGlobal>

namespace LearnerPrefs {

namespace {
// `column` is one of this file's own names, never a typed text.
void save(Database& db, int accountId, const char* column, int value) {
    db.exec(QStringLiteral("INSERT INTO learner_prefs (account_id, %1) VALUES (:id, :v) "
                           "ON CONFLICT (account_id) DO UPDATE SET %1 = excluded.%1")
                .arg(QLatin1String(column)),
            {{"id", accountId}, {"v", value}});
}
}  // namespace

Prefs load(Database& db, int accountId) {
    const ResultSet rs =
        db.select("SELECT last_page, zoom, dark FROM learner_prefs WHERE account_id = :id",
                  {{"id", accountId}});
    Prefs p;
    if (rs.rows.isEmpty()) return p;
    p.stored = true;
    p.lastPage = rs.rows[0][0].toInt();
    p.zoom = qBound(kMinZoom, rs.rows[0][1].toInt(), kMaxZoom);
    p.dark = rs.rows[0][2].toInt() != 0;
    return p;
}

void saveLastPage(Database& db, int accountId, int page) {
    save(db, accountId, "last_page", qBound(0, page, 100));
}

void saveZoom(Database& db, int accountId, int zoom) {
    save(db, accountId, "zoom", qBound(kMinZoom, zoom, kMaxZoom));
}

void saveDark(Database& db, int accountId, bool dark) {
    save(db, accountId, "dark", dark ? 1 : 0);
}

}  // namespace LearnerPrefs
