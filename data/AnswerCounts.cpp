// The answer counts of a file folded in on reading, so that grading writes none of them.
#include "data/AnswerCounts.h"

namespace AnswerCounts {

namespace {

const QString kThrough = QStringLiteral(
    "coalesce((SELECT CAST(value AS INTEGER) FROM main.meta WHERE key = "
    "'answers_counted_through'), 0)");

// The triggers count an answer of an attempt at or below the mark when it is written, and
// the fold those above it, once, in a write transaction (so no grading comes in between):
// each answer is counted once, whatever the order of the ids.
void foldAbove(Database& db, qint64 from, qint64 to) {
    db.exec(
        "INSERT INTO main.answer_counts (question_id, chosen, correct, n) "
        "SELECT question_id, coalesce(chosen, ''), coalesce(correct, ''), count(*) "
        "FROM main.attempt_answers WHERE attempt_id > :from AND attempt_id <= :to "
        "AND question_id IS NOT NULL GROUP BY 1, 2, 3 "
        "ON CONFLICT (question_id, chosen, correct) DO UPDATE SET n = n + excluded.n",
        {{"from", from}, {"to", to}});
    db.exec("INSERT OR REPLACE INTO main.meta (key, value) VALUES (:k, :v)",
            {{"k", QString::fromLatin1(kCountedThrough)}, {"v", QString::number(to)}});
}

qint64 newestAttempt(Database& db) {
    return db.select("SELECT coalesce(max(id), 0) FROM main.attempts").rows[0][0].toLongLong();
}

}  // namespace

bool fold(Database& db) {
    if (db.isServer()) return true;
    try {
        Transaction tx(db);
        const qint64 from = db.select("SELECT " + kThrough).rows[0][0].toLongLong();
        const qint64 to = newestAttempt(db);
        if (to <= from) return true;
        foldAbove(db, from, to);
        tx.commit();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

Step foldSome(Database& db, int answers) {
    if (db.isServer()) return Step::Done;
    try {
        Transaction tx(db);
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
    if (db_.isOpen() && !db_.isServer()) timer_.start();
}

void IdleFold::step() {
    // A failure (a busy or read-only file) is not the user's business: the statistics count
    // the answers on reading, and the next start tries again.
    if (!db_.isOpen() || foldSome(db_) != Step::More) timer_.stop();
}

ResultSet read(Database& db) {
    if (db.isServer())
        return db.select("SELECT question_id, chosen, chosen = correct, n FROM answer_counts");
    return db.select(
        "SELECT question_id, chosen, chosen = correct, n FROM (SELECT question_id, chosen, "
        "correct, n FROM answer_counts UNION ALL SELECT question_id, coalesce(chosen, ''), "
        "coalesce(correct, ''), count(*) FROM attempt_answers WHERE attempt_id > " +
        kThrough + " AND question_id IS NOT NULL GROUP BY 1, 2, 3)");
}

void recount(Database& db) {
    db.exec("DELETE FROM main.answer_counts");
    foldAbove(db, 0, newestAttempt(db));
}

}  // namespace AnswerCounts
