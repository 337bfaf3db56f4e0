// The learning record's writes and reads over the connection (bound values throughout).
#include "testing/Record.h"

#include <QDateTime>
#include <exception>

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Errors.h"
#include "testing/Grading.h"

namespace Record {

namespace {
// A result's columns found by name once, so that a reordered or widened SELECT cannot
// shift a value into the wrong field.
class Columns {
public:
    explicit Columns(const ResultSet& rs) : rs_(rs) {}
    int operator()(const char* name) const {
        const QLatin1String wanted(name);
        for (int i = 0; i < rs_.columns.size(); ++i)
            if (rs_.columns[i].compare(wanted, Qt::CaseInsensitive) == 0) return i;
        throw DbError(QStringLiteral("В ответе базы данных нет столбца %1").arg(wanted));
    }

private:
    const ResultSet& rs_;
};
}  // namespace

QString nowUtc() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

void writeAttempt(Database& db, Attempt& a, const QVector<qint64>& ids) {
    db.exec(
        "INSERT INTO attempts (account_id, test, started_at, finished_at, right_count, total, "
        "mark) VALUES (:account, :test, :started, :finished, :right, :total, :mark)",
        {{"account", a.accountId},
         {"test", a.test},
         {"started", a.startedAt},
         {"finished", a.finishedAt},
         {"right", a.right},
         {"total", a.total},
         {"mark", a.mark}});
    a.id = db.lastInsertId();
    // Every answer in one statement, straight from the test in progress as stored, each
    // row with the bank id it was drawn from (the ids are our own numbers, not typed text).
    static const QString insert = QStringLiteral(
        "INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, a, b, c, "
        "d, e, chosen, correct) SELECT :attempt, t.nomervopros, %1, t.vopros_test, t.a, t.b, "
        "t.c, t.d, t.e, t.vashotvet, t.pravilno FROM temp_test t ORDER BY t.nomervopros");
    QStringList list;
    list.reserve(ids.size());
    for (const qint64 id : ids) list << QString::number(id);
    if (!db.isServer()) {
        // In a file the ids go in bound, as one JSON list: the text is then the same for
        // every test, and its prepared statement is kept from one grading to the next.
        static const QString file =
            insert.arg(QStringLiteral("CAST(:ids ->> (t.nomervopros - 1) AS INTEGER)"));
        db.exec(file, {{"attempt", a.id}, {"ids", "[" + list.join(',') + "]"}});
        return;
    }
    QString with, question = QStringLiteral("NULL");
    if (!ids.isEmpty()) {
        QStringList pairs;
        pairs.reserve(ids.size());
        for (int i = 0; i < ids.size(); ++i)
            pairs << QStringLiteral("(%1, %2)").arg(i + 1).arg(list[i]);
        with = QStringLiteral("WITH drawn (pos, qid) AS (VALUES ") + pairs.join(", ") +
               QStringLiteral(") ");
        question = QStringLiteral("(SELECT qid FROM drawn WHERE pos = t.nomervopros)");
    }
    db.exec(with + insert.arg(question), {{"attempt", a.id}});
}

qint64 writeGame(Database& db, int accountId, int right, int wrong, int score) {
    db.exec(
        "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) "
        "VALUES (:account, :at, :right, :wrong, :score)",
        {{"account", accountId},
         {"at", nowUtc()},
         {"right", right},
         {"wrong", wrong},
         {"score", score}});
    return db.lastInsertId();
}

void storeGrading(Database& db, const Testing::Outcome& o, Attempt& a, const QVector<qint64>& ids,
                  const std::function<void(int)>& expectWritten,
                  const std::function<void(const Attempt&)>& alongside) {
    if (db.serverGrades()) {
        // The server stored all of it when it graded the test: its newest attempt of this
        // learner's (the only rows the login sees).
        const ResultSet rs = db.select(
            QStringLiteral("SELECT id, finished_at FROM attempts ORDER BY id DESC LIMIT 1"));
        const Columns col(rs);
        const QVector<QVariant> row = rs.rows.value(0);
        a.id = row.value(col("id")).toLongLong();
        a.finishedAt = row.value(col("finished_at")).toString();
        if (alongside) alongside(a);
        return;
    }
    Transaction tx(db);
    bool touched = false;
    // Bound values: the same texts at every grading, prepared once and kept.
    if (!o.markStatement.isEmpty()) {
        expectWritten(
            db.exec(Testing::boundMarkStatement(o), {{"mark", o.markValue}, {"id", a.accountId}}));
        touched = true;
    }
    if (o.advance) {
        expectWritten(db.exec(Testing::kBoundProgressStatement, {{"id", a.accountId}}));
        touched = true;
    }
    if (!touched) {
        // A failed attempt writes no mark; the account must still be there to own the row.
        const ResultSet rs = db.select("SELECT count(*) FROM accounts WHERE ID = :account",
                                       {{"account", a.accountId}});
        expectWritten(rs.rows.isEmpty() ? 0 : rs.rows[0][0].toInt());
    }
    a.finishedAt = nowUtc();
    a.mark = o.advance ? QVariant(a.test == 9 ? a.right : a.right * 10) : QVariant();
    writeAttempt(db, a, ids);
    std::exception_ptr failed;
    if (alongside) {
        try {
            Transaction part(db);
            alongside(a);
            part.commit();
        } catch (...) {
            failed = std::current_exception();
        }
    }
    tx.commit();
    if (failed) std::rethrow_exception(failed);
}

int progressOf(Database& db, int accountId) {
    const QVector<qint64> p = db.selectIntegers("SELECT progress FROM accounts WHERE ID = :account",
                                                {{"account", accountId}});
    return p.isEmpty() ? -1 : int(p[0]);
}

void startGame(Database& db) {
    if (db.serverGrades()) db.select(QStringLiteral("SELECT trivesta_game_start()"));
}

int storeGame(Database& db, Query& q, int accountId, int right, int wrong, int score) {
    if (db.serverGrades()) {
        // The server checks the game against its own clock and stores it.
        db.select(QStringLiteral("SELECT trivesta_game_finish(:right, :wrong)"),
                  {{"right", right}, {"wrong", wrong}});
        return 1;
    }
    Transaction tx(db);
    q.SetSQL(QStringLiteral("Update accounts set commands_record=") + QString::number(score) +
             QStringLiteral(" where id=") + QString::number(accountId));
    q.ExecSQL();
    const int written = q.RowsAffected();
    // No account, no game: the transaction ends unapplied.
    if (written != 1) return written;
    writeGame(db, accountId, right, wrong, score);
    tx.commit();
    return written;
}

QVector<Attempt> attempts(Database& db, int accountId) {
    const ResultSet rs = db.select(
        "SELECT id, test, started_at, finished_at, right_count, total, mark FROM attempts "
        "WHERE account_id = :account ORDER BY finished_at DESC, id DESC",
        {{"account", accountId}});
    const Columns col(rs);
    const int id = col("id"), test = col("test"), started = col("started_at"),
              finished = col("finished_at"), right = col("right_count"), total = col("total"),
              mark = col("mark");
    QVector<Attempt> out;
    out.reserve(rs.rows.size());
    for (const auto& r : rs.rows) {
        Attempt a;
        a.id = r[id].toLongLong();
        a.accountId = accountId;
        a.test = r[test].toInt();
        a.startedAt = r[started].toString();
        a.finishedAt = r[finished].toString();
        a.right = r[right].toInt();
        a.total = r[total].toInt();
        a.mark = r[mark];
        out << a;
    }
    return out;
}

QVector<Answer> answers(Database& db, qint64 attemptId) {
    // The text is the one kept with the attempt; only the page comes from the bank, so a
    // question deleted since still shows, without a page to re-read.
    const ResultSet rs = db.select(
        "SELECT x.position AS position, x.question_id AS question_id, x.vopros_test AS "
        "vopros_test, x.a AS a, x.b AS b, x.c AS c, x.d AS d, x.e AS e, x.chosen AS chosen, "
        "x.correct AS correct, t.page AS page, t.id_test IS NOT NULL AS in_bank, t.anchor AS "
        "anchor "
        "FROM attempt_answers x LEFT JOIN test t ON t.id_test = x.question_id "
        "WHERE x.attempt_id = :attempt ORDER BY x.position",
        {{"attempt", attemptId}});
    const Columns col(rs);
    const int position = col("position"), question = col("question_id"), text = col("vopros_test"),
              chosen = col("chosen"), correct = col("correct"), page = col("page"),
              inBank = col("in_bank"), anchor = col("anchor");
    const int options[5] = {col("a"), col("b"), col("c"), col("d"), col("e")};
    QVector<Answer> out;
    out.reserve(rs.rows.size());
    for (const auto& r : rs.rows) {
        Answer a;
        a.position = r[position].toInt();
        a.questionId = r[question];
        a.question = r[text].toString();
        for (int i = 0; i < 5; ++i) a.options[i] = r[options[i]].toString();
        a.chosen = r[chosen].toString();
        a.correct = r[correct].toString();
        a.page = r[page];
        a.inBank = r[inBank].toInt() != 0;
        a.anchor = r[anchor].toString();
        out << a;
    }
    return out;
}

QVector<Game> games(Database& db, int accountId) {
    const ResultSet rs = db.select(
        "SELECT id, played_at, \"right\", wrong, score FROM trainer_games "
        "WHERE account_id = :account ORDER BY played_at, id",
        {{"account", accountId}});
    const Columns col(rs);
    const int id = col("id"), played = col("played_at"), right = col("right"), wrong = col("wrong"),
              score = col("score");
    QVector<Game> out;
    out.reserve(rs.rows.size());
    for (const auto& r : rs.rows)
        out << Game{r[id].toLongLong(), r[played].toString(), r[right].toInt(), r[wrong].toInt(),
                    r[score].toInt()};
    return out;
}

std::optional<int> bestScore(Database& db, int accountId) {
    const ResultSet rs =
        db.select("SELECT MAX(score) FROM trainer_games WHERE account_id = :account",
                  {{"account", accountId}});
    if (rs.rows.isEmpty() || rs.rows[0][0].isNull()) return std::nullopt;
    return rs.rows[0][0].toInt();
}

QString bestText(int score) {
    return QStringLiteral("Лучший результат: ") + QString::number(score);
}

QString testName(int test) {
    return test == 9 ? QStringLiteral("Экзамен") : QStringLiteral("Глава %1").arg(test);
}

int points(const Attempt& a) {
    return a.test == 9 ? a.right : a.right * 10;
}

}  // namespace Record
