/*
 * Gathers the class table from three queries and turns its cells into text and sort keys.
 * learners() makes one Learner per account, then adds the attempts and the trainer games through
 * an index from account id to position, so the accounts have to be read first. Passing marks come
 * from the accounts and failures from the attempts, which is why the marks must be in place before
 * failures are counted. The remaining functions work on a single result, time or test number and
 * keep no state.
 */
#include "admin/ClassRecord.h"

#include <QDateTime>
#include <QHash>

#include "data/Database.h"
#include "testing/Grading.h"

namespace ClassRecord {

namespace {
// An empty text sorts before a date, so a missing time loses to a real one.
QString later(const QString& a, const QString& b) {
    return a < b ? b : a;  // ISO 8601 texts in UTC order as they read
}
}  // namespace

QVector<Learner> learners(Database& db) {
    const int examPass = Testing::examPassMark(db);
    QVector<Learner> out;
    QHash<qint64, int> at;
    const ResultSet accounts = db.select(
        "SELECT ID, Surname, Name, \"Group\", Login, g1, g2, g3, g4, g5, g6, g7, g8, exam "
        "FROM accounts ORDER BY ID");
    out.reserve(accounts.rows.size());
    for (const auto& r : accounts.rows) {
        Learner l;
        l.id = r[0].toLongLong();
        l.surname = r[1].toString();
        l.name = r[2].toString();
        l.group = r[3].toString();
        l.login = r[4].toString();
        for (int t = 0; t < kTests; ++t) {
            // Columns 5 to 12 are g1 to g8 and 13 is the exam.
            const QVariant& m = r[5 + t];
            if (m.isNull()) continue;
            // A chapter's mark is stored only when passed; the exam keeps failed counts too.
            if (t < kTests - 1 || m.toInt() >= examPass) l.tests[t].mark = m.toInt();
        }
        at.insert(l.id, int(out.size()));
        out << l;
    }
    const ResultSet attempts = db.select(
        "SELECT account_id, test, sum(CASE WHEN mark IS NULL THEN 1 ELSE 0 END), "
        "max(finished_at) FROM attempts GROUP BY account_id, test");
    for (const auto& r : attempts.rows) {
        const auto it = at.constFind(r[0].toLongLong());
        const int t = r[1].toInt();
        // Attempts of an unknown account, or of a test outside 1 to 9, are left out.
        if (it == at.constEnd() || t < 1 || t > kTests) continue;
        Learner& l = out[*it];
        Result& res = l.tests[t - 1];
        res.lastAt = r[3].toString();
        // Two failures and a stored passing mark give 0 here: the mark hides them.
        res.failed = res.passed() ? 0 : r[2].toInt();
        l.lastActivity = later(l.lastActivity, res.lastAt);
    }
    // An exam count below the pass mark with no attempt recorded (an older release's).
    for (Learner& l : out) {
        Result& exam = l.tests[kTests - 1];
        if (!exam.passed() && exam.failed == 0) {
            const QVariant& stored = accounts.rows[at.value(l.id)][5 + kTests - 1];
            if (!stored.isNull()) exam.failed = 1;
        }
    }
    const ResultSet games = db.select(
        "SELECT account_id, max(score), max(played_at) FROM trainer_games GROUP BY account_id");
    for (const auto& r : games.rows) {
        const auto it = at.constFind(r[0].toLongLong());
        if (it == at.constEnd()) continue;
        Learner& l = out[*it];
        l.trainerBest = r[1].toInt();
        l.lastActivity = later(l.lastActivity, r[2].toString());
    }
    return out;
}

QString resultText(const Result& r) {
    if (r.passed()) return r.mark.toString();
    if (r.failed > 0) return QString("не сдан (%1)").arg(r.failed);
    return QStringLiteral("—");
}

// A mark of 80 gives 80, two failures -2, nothing yet -1e9, so more failures sort lower.
double resultOrder(const Result& r) {
    if (r.passed()) return r.mark.toDouble();
    return r.failed > 0 ? -double(r.failed) : -1e9;
}

QString localTime(const QString& utc) {
    if (utc.isEmpty()) return {};
    QDateTime t = QDateTime::fromString(utc, Qt::ISODate);
    if (!t.isValid()) return utc;
    // A bare date has no hour to convert, so it is shown as the same day.
    if (t.timeSpec() == Qt::LocalTime && !utc.contains('T')) return t.toString("dd.MM.yyyy");
    return t.toLocalTime().toString("dd.MM.yyyy HH:mm");
}

QString testTitle(int test) {
    return test == kTests ? QStringLiteral("Экзамен") : QStringLiteral("Глава %1").arg(test);
}

}  // namespace ClassRecord
