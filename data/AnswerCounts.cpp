// The answer counts folded after grading, so that grading writes none of them: from a
// watermark in a file, from the attempts waiting in answers_to_count on a server.
#include "data/AnswerCounts.h"

#include <QStringList>

namespace AnswerCounts {

namespace {

const QString kThrough = QStringLiteral(
    "coalesce((SELECT CAST(value AS INTEGER) FROM main.meta WHERE key = "
    "'answers_counted_through'), 0)");

// The answers grouped as the counts keep them, with the sums of their attempts' right
// counts; `from` names attempt_answers x and attempts t.
QString grouped(const QString& from, const QString& where) {
    return "SELECT x.question_id, coalesce(x.chosen, ''), coalesce(x.correct, ''), count(*), "
           "coalesce(sum(t.right_count), 0), coalesce(sum(t.right_count * t.right_count), 0) "
           "FROM " +
           from + " WHERE " + where + " AND x.question_id IS NOT NULL GROUP BY 1, 2, 3";
}

const QString kAdd = QStringLiteral(
    " ON CONFLICT (question_id, chosen, correct) DO UPDATE SET n = answer_counts.n + excluded.n, "
    "rc_sum = answer_counts.rc_sum + excluded.rc_sum, "
    "rc_squares = answer_counts.rc_squares + excluded.rc_squares");

// The triggers count an answer of an attempt at or below the mark when it is written, and
// the fold those above it, once, in a write transaction (so no grading comes in between):
// each answer is counted once, whatever the order of the ids.
void foldAbove(Database& db, qint64 from, qint64 to) {
    db.exec(
        "INSERT INTO main.answer_counts (question_id, chosen, correct, n, rc_sum, "
        "rc_squares) " +
            grouped("main.attempt_answers x LEFT JOIN main.attempts t ON t.id = x.attempt_id",
                    "x.attempt_id > :from AND x.attempt_id <= :to") +
            kAdd,
        {{"from", from}, {"to", to}});
    db.exec("INSERT OR REPLACE INTO main.meta (key, value) VALUES (:k, :v)",
            {{"k", QString::fromLatin1(kCountedThrough)}, {"v", QString::number(to)}});
}

qint64 newestAttempt(Database& db) {
    return db.select("SELECT coalesce(max(id), 0) FROM main.attempts").rows[0][0].toLongLong();
}

// On a server: the waiting attempts taken off the queue and their answers added, in the
// key's order (two teachers' programs folding at once lock the counts in one order). Rows
// another fold has locked are skipped, so each attempt is folded once. `limit` is "" for
// all of them.
void foldWaiting(Database& db, const QString& limit) {
    db.exec(
        "WITH batch AS (DELETE FROM answers_to_count WHERE attempt_id IN (SELECT attempt_id "
        "FROM answers_to_count ORDER BY attempt_id " +
        limit +
        " FOR UPDATE SKIP LOCKED) RETURNING attempt_id) "
        "INSERT INTO answer_counts (question_id, chosen, correct, n, rc_sum, rc_squares) " +
        grouped("batch b JOIN attempts t ON t.id = b.attempt_id JOIN attempt_answers x ON "
                "x.attempt_id = b.attempt_id",
                "true") +
        " ORDER BY 1, 2, 3" + kAdd);
}

bool waiting(Database& db) {
    return !db.selectIntegers("SELECT 1 FROM answers_to_count LIMIT 1").isEmpty();
}

}  // namespace

bool fold(Database& db) {
    if (db.isServer() && db.learnersComputer()) return false;
    try {
        Transaction tx(db);
        if (db.isServer()) {
            foldWaiting(db, QString());
        } else {
            const qint64 from = db.select("SELECT " + kThrough).rows[0][0].toLongLong();
            const qint64 to = newestAttempt(db);
            if (to <= from) return true;
            foldAbove(db, from, to);
        }
        tx.commit();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

Step foldSome(Database& db, int answers) {
    if (db.isServer() && db.learnersComputer()) return Step::Done;
    try {
        Transaction tx(db);
        if (db.isServer()) {
            // Attempts of ten answers (a chapter's test) are the most; the exam's are fewer.
            foldWaiting(db, QString("LIMIT %1").arg(qMax(1, answers / 10)));
            const bool more = waiting(db);
            tx.commit();
            return more ? Step::More : Step::Done;
        }
        const qint64 from = db.select("SELECT " + kThrough).rows[0][0].toLongLong();
        const qint64 newest = newestAttempt(db);
        if (newest <= from) return Step::Done;
        // The attempt that holds the answers-th answer after the mark, found on the key's
        // index; fewer left than that: all of them.
        const QVector<qint64> at = db.selectIntegers(
            "SELECT attempt_id FROM main.attempt_answers WHERE attempt_id > :from "
            "ORDER BY attempt_id LIMIT 1 OFFSET :skip",
            {{"from", from}, {"skip", qMax(0, answers - 1)}});
        const qint64 to = at.isEmpty() ? newest : at[0];
        foldAbove(db, from, to);
        tx.commit();
        return to < newest ? Step::More : Step::Done;
    } catch (const DbError&) {
        return Step::Failed;
    }
}

IdleFold::IdleFold(Database& db, QObject* parent) : QObject(parent), db_(db) {
    // A zero interval runs when the event loop has nothing else to do.
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
}

void IdleFold::start() {
    if (db_.isOpen() && !(db_.isServer() && db_.learnersComputer())) timer_.start();
}

void IdleFold::step() {
    // A failure (a busy or read-only file) is not the user's business: the statistics count
    // the answers on reading, and the next start tries again.
    if (!db_.isOpen() || foldSome(db_) != Step::More) timer_.stop();
}

ResultSet read(Database& db) {
    // One statement: the counts and the answers still to fold are seen at one moment, so
    // an attempt folded meanwhile is counted once.
    const QString pending =
        db.isServer() ? grouped(
                            "answers_to_count q JOIN attempts t ON t.id = q.attempt_id JOIN "
                            "attempt_answers x ON x.attempt_id = q.attempt_id",
                            "true")
                      : grouped("attempt_answers x LEFT JOIN attempts t ON t.id = x.attempt_id",
                                "x.attempt_id > " + kThrough);
    return db.select(
        "SELECT question_id, chosen, chosen = correct, n, rc_sum, rc_squares FROM (SELECT "
        "question_id, chosen, correct, n, rc_sum, rc_squares FROM answer_counts UNION ALL " +
        pending + ") c");
}

void unfold(Database& db, const QVector<qint64>& attempts) {
    if (!db.isServer() || attempts.isEmpty()) return;
    QStringList ids;
    ids.reserve(attempts.size());
    for (const qint64 a : attempts) ids << QString::number(a);
    const QVariantMap params{{"ids", "{" + ids.join(',') + "}"}};
    db.select("SELECT trivesta_uncount(CAST(:ids AS bigint[]))", params);
    db.exec(
        "INSERT INTO answers_to_count (attempt_id) SELECT unnest(CAST(:ids AS bigint[])) "
        "ON CONFLICT DO NOTHING",
        params);
}

void recount(Database& db) {
    if (db.isServer()) {
        db.exec("DELETE FROM answer_counts");
        db.exec("DELETE FROM answers_to_count");
        db.exec("INSERT INTO answer_counts (question_id, chosen, correct, n, rc_sum, rc_squares) " +
                grouped("attempt_answers x JOIN attempts t ON t.id = x.attempt_id", "true"));
        return;
    }
    db.exec("DELETE FROM main.answer_counts");
    foldAbove(db, 0, newestAttempt(db));
}

}  // namespace AnswerCounts
