// The spaced review's record over the connection (bound values throughout).
#include "review/Repetition.h"

#include <QTimeZone>

#include "data/Database.h"
#include "data/Errors.h"

namespace Repetition {

namespace {

QString iso(const QDateTime& t) {
    return t.toUTC().toString(Qt::ISODate);
}

const char* column(Kind k) {
    return k == Kind::Question ? "question_id" : "command_id";
}

// The memory state and due time of a learner's items, and the log row of a rating.
void log(Database& db, qint64 item, int accountId, Origin origin, Fsrs::Rating g, int elapsed,
         const Fsrs::State& s, const QString& at, const QString& due) {
    db.exec(
        "INSERT INTO review_log (review_item, account_id, reviewed_at, origin, rating, "
        "elapsed_days, stability, difficulty, due_at) VALUES (:item, :account, :at, :origin, "
        ":rating, :elapsed, :s, :d, :due)",
        {{"item", item},
         {"account", accountId},
         {"at", at},
         {"origin", int(origin)},
         {"rating", int(g)},
         {"elapsed", elapsed},
         {"s", s.stability},
         {"d", s.difficulty},
         {"due", due}});
}

// A kept item answered wrong again: its new state, due at once.
void lapse(Database& db, qint64 id, int accountId, const Fsrs::State& s, const QString& at) {
    db.exec(
        "UPDATE review_items SET stability = :s, difficulty = :d, lapses = lapses + 1, "
        "last_review = :at, due_at = :at WHERE id = :id AND account_id = :account",
        {{"s", s.stability}, {"d", s.difficulty}, {"at", at}, {"id", id}, {"account", accountId}});
}

// Questions of open chapters still in the bank, tasks still in the trainer. A question is
// asked as the learner's latest finished attempt showed it, with the right letter kept
// there: the bank's own right answers are not the learner's to read on a classroom server.
const QString kOpen = QStringLiteral(
    "r.account_id = :account AND r.due_at < :end AND ((r.question_id IS NOT NULL AND t.glava "
    "<= :progress AND x.attempt_id IS NOT NULL) OR (r.command_id IS NOT NULL AND c.id IS NOT "
    "NULL))");
// Each question's latest attempt of this learner, found once for all the items: looked up
// per item, it read every answer of every attempt again for each (42 ms a grading at 200
// attempts).
const QString kLatest = QStringLiteral(
    "WITH latest AS (SELECT y.question_id AS question_id, max(y.attempt_id) AS attempt_id "
    "FROM attempts a JOIN attempt_answers y ON y.attempt_id = a.id WHERE a.account_id = "
    ":account GROUP BY y.question_id) ");
const QString kJoined = QStringLiteral(
    "FROM review_items r LEFT JOIN test t ON t.id_test = r.question_id "
    "LEFT JOIN latest l ON l.question_id = r.question_id "
    "LEFT JOIN attempt_answers x ON x.attempt_id = l.attempt_id AND x.question_id = "
    "r.question_id LEFT JOIN commands c ON c.id = r.command_id WHERE ");

}  // namespace

int elapsedDays(const QString& from, const QDateTime& to) {
    const QDateTime start = QDateTime::fromString(from, Qt::ISODate);
    if (!start.isValid()) return 0;
    return int(std::max<qint64>(0, start.secsTo(to) / 86400));
}

QString endOfDay(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    return iso(QDateTime(local.date().addDays(1), QTime(0, 0), local.timeZone()));
}

void addMistakes(Database& db, int accountId, Kind kind, const QVector<qint64>& refs, Origin origin,
                 const QDateTime& now) {
    if (refs.isEmpty()) return;
    const QString at = iso(now);
    Transaction tx(db);
    const QString find = QStringLiteral(
                             "SELECT id, stability, difficulty, last_review FROM review_items "
                             "WHERE account_id = :account AND %1 = :ref")
                             .arg(column(kind));
    for (const qint64 ref : refs) {
        const ResultSet rs = db.select(find, {{"account", accountId}, {"ref", ref}});
        Fsrs::State s;
        int elapsed = 0;
        qint64 id = 0;
        if (rs.rows.isEmpty()) {
            s = Fsrs::first(Fsrs::Rating::Again);
            db.exec(QStringLiteral("INSERT INTO review_items (account_id, %1, stability, "
                                   "difficulty, reps, lapses, last_review, due_at) VALUES "
                                   "(:account, :ref, :s, :d, 0, 1, :at, :at)")
                        .arg(column(kind)),
                    {{"account", accountId},
                     {"ref", ref},
                     {"s", s.stability},
                     {"d", s.difficulty},
                     {"at", at}});
            id = db.lastInsertId();
        } else {
            const auto& r = rs.rows[0];
            id = r[0].toLongLong();
            elapsed = elapsedDays(r[3].toString(), now);
            s = Fsrs::next({r[1].toDouble(), r[2].toDouble()}, elapsed, Fsrs::Rating::Again);
            lapse(db, id, accountId, s, at);
        }
        log(db, id, accountId, origin, Fsrs::Rating::Again, elapsed, s, at, at);
    }
    tx.commit();
}

namespace {
// The questions of a graded attempt answered wrong or left unanswered, and the learner's
// kept items among them (the attempt must be the learner's own), found from the attempt's
// own few answers: a look-up per answer, not each of the learner's items against the
// attempt.
const QString kWrongFrom = QStringLiteral(
    "FROM attempt_answers x JOIN attempts a ON a.id = x.attempt_id JOIN review_items r ON "
    "r.account_id = a.account_id AND r.question_id = x.question_id");
const QString kWrongWhere = QStringLiteral(
    "WHERE x.attempt_id = :attempt AND a.account_id = :account AND x.question_id IS NOT NULL "
    "AND (x.chosen IS NULL OR x.correct IS NULL OR x.chosen <> x.correct)");
}  // namespace

void addAttemptMistakes(Database& db, int accountId, qint64 attemptId, const QDateTime& now) {
    // Four statements whatever the count: the items already kept and the learner's highest
    // id read together, the new items copied by the database, the kept ones lapsing each
    // from its own state in one update, and every log row in one insert. On a busy server
    // each round trip costs the learner a wait.
    const QString at = iso(now);
    const QVariantMap who{{"attempt", attemptId}, {"account", accountId}};
    Transaction tx(db);
    // The learner's own highest id (on a server the row policy would otherwise make the
    // highest of all learners a scan of every learner's rows), in a row even when none of
    // the questions is kept.
    const ResultSet kept = db.select(
        "SELECT m.top, k.id, k.stability, k.difficulty, k.last_review FROM (SELECT "
        "coalesce(max(id), 0) AS top FROM review_items WHERE account_id = :account) m LEFT "
        "JOIN (SELECT r.id AS id, r.stability AS stability, r.difficulty AS difficulty, "
        "r.last_review AS last_review " +
            kWrongFrom + " " + kWrongWhere + " GROUP BY r.id) k ON 1 = 1 ORDER BY k.id",
        who);
    const qint64 before = kept.rows.value(0).value(0).toLongLong();
    // A new item starts from FSRS's first rating Again, the same numbers for every one.
    const Fsrs::State s = Fsrs::first(Fsrs::Rating::Again);
    const QString state = QString::number(s.stability, 'g', 17) + QStringLiteral(", ") +
                          QString::number(s.difficulty, 'g', 17);
    QVariantMap args = who;
    args.insert(QStringLiteral("at"), at);
    args.insert(QStringLiteral("before"), before);
    db.exec(
        "INSERT INTO review_items (account_id, question_id, stability, difficulty, reps, "
        "lapses, last_review, due_at) SELECT a.account_id, x.question_id, " +
            state +
            ", 0, 1, CAST(:at AS TEXT), CAST(:at AS TEXT) FROM attempt_answers x JOIN attempts "
            "a ON a.id = x.attempt_id WHERE x.attempt_id = :attempt AND a.account_id = "
            ":account AND x.question_id IS NOT NULL AND (x.chosen IS NULL OR x.correct IS NULL "
            "OR x.chosen <> x.correct) AND NOT EXISTS (SELECT 1 FROM review_items r WHERE "
            "r.account_id = a.account_id AND r.question_id = x.question_id) GROUP BY "
            "a.account_id, x.question_id ORDER BY min(x.position)",
        args);
    // The kept items' new states and days since their last review, as rows of a VALUES
    // list (its columns are column1… on both databases).
    QStringList lapsedRows, elapsedRows;
    for (const auto& r : kept.rows) {
        if (r[1].isNull() || !r[1].isValid()) continue;
        const QString n = QString::number(lapsedRows.size());
        const int elapsed = elapsedDays(r[4].toString(), now);
        const Fsrs::State lapsed =
            Fsrs::next({r[2].toDouble(), r[3].toDouble()}, elapsed, Fsrs::Rating::Again);
        lapsedRows << QStringLiteral(
                          "(CAST(:i%1 AS BIGINT), CAST(:s%1 AS DOUBLE PRECISION), "
                          "CAST(:d%1 AS DOUBLE PRECISION))")
                          .arg(n);
        elapsedRows << QStringLiteral("(CAST(:i%1 AS BIGINT), CAST(:e%1 AS BIGINT))").arg(n);
        args.insert("i" + n, r[1].toLongLong());
        args.insert("s" + n, lapsed.stability);
        args.insert("d" + n, lapsed.difficulty);
        args.insert("e" + n, elapsed);
    }
    if (!lapsedRows.isEmpty())
        db.exec(
            "UPDATE review_items SET stability = v.column2, difficulty = v.column3, lapses = "
            "lapses + 1, last_review = :at, due_at = :at FROM (VALUES " +
                lapsedRows.join(", ") +
                ") AS v WHERE review_items.id = v.column1 AND review_items.account_id = "
                ":account",
            args);
    // A log row for each: the kept ones with their days, the ones just added (above the
    // highest id before, only this attempt's questions in case another copy of the program
    // added some meanwhile) with none.
    const bool anyKept = !elapsedRows.isEmpty();
    db.exec(
        "INSERT INTO review_log (review_item, account_id, reviewed_at, origin, rating, "
        "elapsed_days, stability, difficulty, due_at) SELECT r.id, r.account_id, "
        "CAST(:at AS TEXT), 1, 1, " +
            QString(anyKept ? "coalesce(max(v.column2), 0)" : "0") +
            ", r.stability, r.difficulty, CAST(:at AS TEXT) " + kWrongFrom +
            (anyKept
                 ? " LEFT JOIN (VALUES " + elapsedRows.join(", ") + ") AS v ON v.column1 = r.id "
                 : QString(" ")) +
            kWrongWhere + " AND (r.id > :before" + (anyKept ? " OR v.column1 IS NOT NULL" : "") +
            ") GROUP BY r.id ORDER BY r.id",
        args);
    tx.commit();
}

int dueCount(Database& db, int accountId, int progress, const QDateTime& now) {
    const ResultSet rs =
        db.select(kLatest + "SELECT count(*) " + kJoined + kOpen,
                  {{"account", accountId}, {"end", endOfDay(now)}, {"progress", progress}});
    return rs.rows.isEmpty() ? 0 : rs.rows[0][0].toInt();
}

QVector<Item> dueItems(Database& db, int accountId, int progress, const QDateTime& now) {
    const ResultSet rs = db.select(
        kLatest +
            "SELECT r.id, r.question_id, r.command_id, r.stability, r.difficulty, r.last_review, "
            "r.due_at, r.reps, x.vopros_test, x.a, x.b, x.c, x.d, x.e, x.correct, t.page, "
            "c.discription, c.command, c.accept, t.glava " +
            kJoined + kOpen + " ORDER BY r.due_at, r.id",
        {{"account", accountId}, {"end", endOfDay(now)}, {"progress", progress}});
    QVector<Item> out;
    out.reserve(rs.rows.size());
    for (const auto& r : rs.rows) {
        Item it;
        it.id = r[0].toLongLong();
        const bool question = r[1].isValid() && !r[1].isNull();
        it.kind = question ? Kind::Question : Kind::Task;
        it.ref = (question ? r[1] : r[2]).toLongLong();
        it.state = {r[3].toDouble(), r[4].toDouble()};
        it.lastReview = r[5].toString();
        it.dueAt = r[6].toString();
        it.reps = r[7].toInt();
        if (question) {
            it.text = r[8].toString();
            for (int i = 0; i < 5; ++i) it.options[i] = r[9 + i].toString();
            it.answer = r[14].toString();
            it.page = r[15];
            it.chapter = r[19].toInt();
        } else {
            it.text = r[16].toString();
            it.answer = r[17].toString();
            it.accept = r[18].toString();
        }
        out << it;
    }
    return out;
}

Item rate(Database& db, int accountId, const Item& item, Fsrs::Rating g, const QDateTime& now) {
    Item out = item;
    const int elapsed = elapsedDays(item.lastReview, now);
    out.state = Fsrs::next(item.state, elapsed, g);
    out.lastReview = iso(now);
    out.dueAt = iso(now.addDays(Fsrs::intervalDays(out.state.stability)));
    out.reps = item.reps + 1;
    Transaction tx(db);
    const int changed = db.exec(
        "UPDATE review_items SET stability = :s, difficulty = :d, reps = reps + 1, "
        "lapses = lapses + :lapse, last_review = :at, due_at = :due "
        "WHERE id = :id AND account_id = :account",
        {{"s", out.state.stability},
         {"d", out.state.difficulty},
         {"lapse", g == Fsrs::Rating::Again ? 1 : 0},
         {"at", out.lastReview},
         {"due", out.dueAt},
         {"id", item.id},
         {"account", accountId}});
    if (changed != 1) throw DbError("Этого задания больше нет в повторении.");
    log(db, item.id, accountId, Origin::Repetition, g, elapsed, out.state, out.lastReview,
        out.dueAt);
    tx.commit();
    return out;
}

QVector<QPair<QDate, int>> perDay(Database& db, int accountId) {
    const ResultSet rs = db.select(
        "SELECT reviewed_at FROM review_log WHERE account_id = :account AND origin = 3 "
        "ORDER BY reviewed_at",
        {{"account", accountId}});
    QVector<QPair<QDate, int>> out;
    for (const auto& r : rs.rows) {
        const QDate day = QDateTime::fromString(r[0].toString(), Qt::ISODate).toLocalTime().date();
        if (!out.isEmpty() && out.last().first == day)
            ++out.last().second;
        else
            out.append({day, 1});
    }
    return out;
}

}  // namespace Repetition
