// bench-classroom: a computer class at once. Starts N learner processes (each its own
// connection) against one database, a classroom server or one shared base.MDB; each
// repeats register, sign in, a chapter test and a trainer game through the program's data
// layer until its time or its rounds run out. On a server the same N processes first send
// the same server calls bare over libpq (the sign-in a bare connection of the learner's own
// login), the reference each figure stands beside. Then checks that every account, mark,
// progress step and record row is there exactly once and that no test was mixed with
// another's, and prints the 50th and 95th percentile of each action.
//
//   bench-classroom --file base.MDB | --server "conninfo" [--check "conninfo"]
//                   [--learners 40] [--seconds 60] [--rounds 2000] [--goal ms]
// The server's passwords come from PGPASSWORD (learners) and CHECK_PGPASSWORD (--check).
#include <libpq-fe.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "data/Accounts.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/LoginKey.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "review/Repetition.h"
#include "testing/Draw.h"
#include "testing/Grading.h"
#include "testing/Record.h"

namespace {

constexpr double kGoalMs = 100.0;

struct Options {
    QString file, server, check;
    int learners = 40, seconds = 60, rounds = 2000, index = -1;
    bool bare = false;
    double goal = 0;  // p95 goal in ms; 0: 100 up to 40 learners, 150 beyond
};

void open(Database& db, const Options& o) {
    if (o.server.isEmpty())
        db.open(o.file, Settings::kDefaultPassword);
    else
        db.openServer(o.server, qEnvironmentVariable("PGPASSWORD"));
}

// Runs `f`; a busy database is waited out as the program's user would: by trying again.
void retried(const std::function<void()>& f) {
    for (int attempt = 0;; ++attempt) {
        try {
            f();
            return;
        } catch (const DbError& e) {
            if (attempt >= 50 || !e.text().contains("занята")) throw;
        }
    }
}

// The same, printing "action ms" for the coordinator, the retries counted in the time.
void timed(QTextStream& out, const char* action, const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    retried(f);
    out << action << ' ' << t.nsecsElapsed() / 1e6 << '\n';
}

// The end of a round: the account's login, the chapter, the mark (on the server: the right
// count) and the bank ids drawn, for the check after the run.
void printDone(QTextStream& out, const QString& login, int chapter, int mark,
               const QVector<qint64>& drawn) {
    QStringList ids;
    for (qint64 id : drawn) ids << QString::number(id);
    out << "done " << login << ' ' << chapter << ' ' << mark << ' ' << ids.join(',') << '\n';
    out.flush();
}

// One learner on the classroom server through the program's own data module, drawing,
// answering and grading as the textbook window does: registers once through the shared
// role, then each round signs in anew with the account's own login (a new lesson), takes the
// test of the chapter its progress opened, and starts a trainer game. The learner's login
// never sees a right answer.
int serverLearner(const Options& o) {
    QTextStream out(stdout);
    QRandomGenerator rnd(quint32(o.index * 7919 + 1));
    const QString password = "bench-password";
    const QString hash = PasswordHash::make(password);
    const QString login = QString("Ученик%1").arg(o.index);
    qint64 id = 0;
    int progress = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < o.rounds && clock.elapsed() < o.seconds * 1000LL; ++round) {
        TDM dm;
        Database& db = dm.ADOConnection_base;
        retried([&] { db.openServer(o.server, qEnvironmentVariable("PGPASSWORD")); });
        if (round == 0)
            timed(out, "register", [&] {
                id =
                    Accounts::registerLearner(db, "Имя", "Фамилия", "ИТ-11", login, password, hash);
                if (id == 0) throw DbError("taken");
            });
        timed(out, "signin", [&] {
            // The sign-in window's road: the login's role, the server's own check of the
            // password, the readable datasets, the account's row, the temporary password.
            const QString role = Accounts::roleName(db, login.toUpper());
            // The new connection alone, as the reference's sign-in: shown apart as well.
            timed(out, "signin-connect", [&] {
                if (!db.signInAs(role, password)) throw DbError("sign-in refused");
            });
            dm.openReadable();
            dm.seach->SetSQL(Accounts::kOwnAccountRow);
            dm.seach->Open();
            if (dm.seach->RecordCount() != 1 || dm.seach->FieldByName("ID").AsInteger() != id ||
                Accounts::mustChangePassword(db))
                throw DbError("the signed-in account is not the one registered");
        });
        if (progress == 0) {
            retried([&] {
                db.exec("UPDATE accounts SET progress = 1 WHERE ID = :id", {{"id", id}});
            });
            progress = 1;
        }
        const int chapter = std::min(progress, 8);
        QVector<qint64> drawn;
        timed(out, "draw", [&] {
            drawn.clear();
            Testing::drawQuestions(*dm.ADOQtest, *dm.ADOTtemp_test, false, chapter,
                                   Testing::drawRandom(), &drawn);
        });
        Table& t = *dm.ADOTtemp_test;
        for (int i = 0; i < t.RecordCount(); ++i)
            timed(out, "answer", [&] {
                t.MoveTo(i);
                t.Edit();
                t.FieldByName("vashotvet").SetAsString(rnd.bounded(2) ? "A" : "B");
                t.Post();
            });
        int right = 0;
        timed(out, "finish", [&] {
            right = Testing::finishRight(db, t);
            const Testing::Outcome g = Testing::outcome(false, chapter, right, int(id), 0);
            Record::Attempt a;
            a.accountId = int(id);
            a.test = chapter;
            a.right = right;
            a.total = t.RecordCount();
            // The wrong answers into the spaced review as the test panel sends them (none for a
            // test all right), with the grading's read-back: part of the finish, shown apart.
            std::function<void(const Record::Attempt&)> queue;
            if (right < a.total)
                queue = [&](const Record::Attempt& stored) {
                    timed(out, "finish-review", [&] {
                        Repetition::addAttemptMistakes(db, stored.accountId, stored.id,
                                                       QDateTime::currentDateTimeUtc());
                    });
                };
            Record::storeGrading(
                db, g, a, drawn, [](int) {}, queue);
        });
        if (right >= 6) ++progress;
        // The server takes a game only 30 s after its start: the round times the start.
        timed(out, "trainer", [&] { Record::startGame(db); });
        printDone(out, login, chapter, right, drawn);
    }
    return 0;
}

// The reference: the same server calls sent bare over libpq, nothing else around them.
struct Bare {
    PGconn* c = nullptr;
    ~Bare() {
        if (c) PQfinish(c);
    }
    void connect(const QByteArray& conninfo, const QByteArray& password) {
        if (c) PQfinish(c);
        const char* keys[] = {"dbname", "password", nullptr};
        const char* values[] = {conninfo.constData(), password.constData(), nullptr};
        c = PQconnectdbParams(keys, values, 1);
        if (PQstatus(c) != CONNECTION_OK)
            throw DbError(QString::fromUtf8(PQerrorMessage(c)).trimmed());
    }
    // Runs `sql` with text parameters; returns the rows as text.
    QList<QStringList> run(const char* sql, const QList<QByteArray>& params = {}) {
        std::vector<const char*> v;
        for (const QByteArray& p : params) v.push_back(p.constData());
        PGresult* r = PQexecParams(c, sql, int(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            const QString why = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
            const QString state = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE));
            PQclear(r);
            // Told as the program tells a busy server, so that both are retried alike.
            if (state == "40001" || state == "40P01" || state == "55P03")
                throw DbError("База данных занята: " + why);
            throw DbError(why);
        }
        QList<QStringList> rows;
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList row;
            for (int j = 0; j < PQnfields(r); ++j) row << QString::fromUtf8(PQgetvalue(r, i, j));
            rows << row;
        }
        PQclear(r);
        return rows;
    }
};

int bareLearner(const Options& o) {
    QTextStream out(stdout);
    QRandomGenerator rnd(quint32(o.index * 7919 + 2));
    const QByteArray password = "bench-password";
    const QByteArray hash = PasswordHash::make(password).toUtf8();
    const QByteArray shared = qgetenv("PGPASSWORD");
    const QString login = QString("Эталон%1").arg(o.index);
    QByteArray id, role;
    int progress = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < o.rounds && clock.elapsed() < o.seconds * 1000LL; ++round) {
        Bare b;
        retried([&] { b.connect(o.server.toUtf8(), shared); });
        if (round == 0) {
            timed(out, "register", [&] {
                id = b.run("SELECT trivesta_register($1, $2, $3, $4, $5, $6)",
                           {"Имя", "Фамилия", "ИТ-11", login.toUtf8(), password, hash})
                         .value(0)
                         .value(0)
                         .toUtf8();
                if (id == "0") throw DbError("taken");
            });
            role =
                b.run("SELECT trivesta_role_name($1)", {login.toUtf8()}).value(0).value(0).toUtf8();
        }
        timed(out, "signin", [&] { b.connect(o.server.toUtf8() + " user=" + role, password); });
        if (progress == 0) {
            retried([&] { b.run("UPDATE accounts SET progress = 1 WHERE id = $1", {id}); });
            progress = 1;
        }
        const int chapter = std::min(progress, 8);
        QVector<qint64> drawn;
        timed(out, "draw", [&] {
            drawn.clear();
            for (const QStringList& r :
                 b.run("SELECT * FROM trivesta_draw($1)", {QByteArray::number(chapter)}))
                drawn << r.value(1).toLongLong();
        });
        for (int i = 1; i <= drawn.size(); ++i)
            timed(out, "answer", [&] {
                b.run("SELECT trivesta_answer($1, $2)",
                      {QByteArray::number(i), rnd.bounded(2) ? "A" : "B"});
            });
        int right = 0;
        timed(out, "finish", [&] {
            right = b.run("SELECT right_count FROM trivesta_finish()").value(0).value(0).toInt();
        });
        if (right >= 6) ++progress;
        timed(out, "trainer", [&] { b.run("SELECT trivesta_game_start()"); });
        printDone(out, login, chapter, right, drawn);
    }
    return 0;
}

// One learner: its rounds, each a new account. Prints its timings and, per round, the
// account's login, chapter and mark for the check.
int learner(const Options& o) {
    if (!o.server.isEmpty()) return o.bare ? bareLearner(o) : serverLearner(o);
    Database db;
    retried([&] { open(db, o); });
    QTextStream out(stdout);
    // One hash for every account of this learner: hashing costs the learner's own CPU
    // and would only measure the machine's cores.
    const QString password = "pw";
    const QString hash = PasswordHash::make(password);
    QRandomGenerator rnd(quint32(o.index * 7919 + 1));
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < o.rounds && clock.elapsed() < o.seconds * 1000LL; ++round) {
        const QString login = QString("Ученик%1_%2").arg(o.index).arg(round);
        qint64 id = 0;
        timed(out, "register", [&] {
            Transaction tr(db);
            if (!db.select("SELECT ID FROM accounts WHERE Login = :l", {{"l", login}})
                     .rows.isEmpty())
                throw DbError("taken");
            db.exec(
                "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, login_key) "
                "VALUES ('Имя', 'Фамилия', 'ИТ-11', :l, :h, :k)",
                {{"l", login}, {"h", hash}, {"k", LoginKey::fold(login)}});
            tr.commit();
        });
        timed(out, "signin", [&] {
            const ResultSet rs =
                db.select("SELECT * FROM accounts WHERE Login = :l", {{"l", login.toUpper()}});
            if (rs.rows.size() != 1) throw DbError("sign-in found no single account");
            id = rs.rows[0][rs.columns.indexOf("ID")].toLongLong();
        });

        const int chapter = 1 + int(rnd.bounded(8));
        QList<qint64> drawn;
        timed(out, "draw", [&] {
            Transaction tr(db);
            db.exec("DELETE FROM temp_test");
            const ResultSet pool =
                db.select("SELECT id_test FROM test WHERE glava = :g", {{"g", chapter}});
            QList<qint64> ids;
            for (const auto& r : pool.rows) ids << r[0].toLongLong();
            std::shuffle(ids.begin(), ids.end(), rnd);
            drawn = ids.mid(0, 10);
            for (int i = 0; i < drawn.size(); ++i)
                db.exec(
                    "INSERT INTO temp_test (nomervopros, vopros_test, a, b, c, d, e, "
                    "pravilno) SELECT :n, vopros_test, a, b, c, d, e, pravilno FROM test "
                    "WHERE id_test = :id",
                    {{"n", drawn[i]}, {"id", drawn[i]}});
            tr.commit();
        });
        ResultSet shown;
        retried([&] { shown = db.select("SELECT nomervopros, pravilno FROM temp_test"); });
        for (int i = 0; i < shown.rows.size(); ++i) {
            // Right for the first 7 questions, wrong after: a mark of 4 each time.
            const QString ok = shown.rows[i][1].toString();
            const QString chosen = i < 7 ? ok : (ok == "A" ? "B" : "A");
            timed(out, "answer", [&] {
                db.exec("UPDATE temp_test SET vashotvet = :v WHERE nomervopros = :n",
                        {{"v", chosen}, {"n", shown.rows[i][0]}});
            });
        }
        int mark = 0;
        timed(out, "finish", [&] {
            const ResultSet rs = db.select(
                "SELECT nomervopros, vopros_test, a, b, c, d, e, pravilno, vashotvet FROM "
                "temp_test ORDER BY nomervopros");
            QSet<qint64> seen;
            int right = 0;
            for (const auto& r : rs.rows) {
                seen << r[0].toLongLong();
                if (r[7].toString() == r[8].toString()) ++right;
            }
            // Exactly this learner's questions: nobody else's test in this connection.
            if (seen != QSet<qint64>(drawn.begin(), drawn.end()))
                throw DbError("the test in progress holds questions this learner did not draw");
            mark = right * 10;
            Transaction tr(db);
            db.exec(
                QString("UPDATE accounts SET g%1 = :m, progress = :p WHERE ID = :id").arg(chapter),
                {{"m", mark}, {"p", chapter + 1}, {"id", id}});
            db.exec(
                "INSERT INTO attempts (account_id, test, started_at, finished_at, "
                "right_count, total, mark) VALUES (:id, :t, '2026-01-01T10:00:00Z', "
                "'2026-01-01T10:10:00Z', :r, :n, :m)",
                {{"id", id}, {"t", chapter}, {"r", right}, {"n", rs.rows.size()}, {"m", 4}});
            const qint64 attempt = db.lastInsertId();
            for (int i = 0; i < rs.rows.size(); ++i) {
                const auto& r = rs.rows[i];
                db.exec(
                    "INSERT INTO attempt_answers (attempt_id, position, question_id, "
                    "vopros_test, a, b, c, d, e, chosen, correct) VALUES (:at, :p, :q, "
                    ":v, :a, :b, :c, :d, :e, :ch, :ok)",
                    {{"at", attempt},
                     {"p", i + 1},
                     {"q", r[0]},
                     {"v", r[1]},
                     {"a", r[2]},
                     {"b", r[3]},
                     {"c", r[4]},
                     {"d", r[5]},
                     {"e", r[6]},
                     {"ch", r[8]},
                     {"ok", r[7]}});
            }
            tr.commit();
        });
        timed(out, "trainer", [&] {
            Transaction tr(db);
            db.exec(
                "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) "
                "VALUES (:id, '2026-01-01T10:20:00Z', 15, 4, 11)",
                {{"id", id}});
            db.exec(
                "UPDATE accounts SET commands_record = 11 WHERE ID = :id AND "
                "(commands_record IS NULL OR commands_record < 11)",
                {{"id", id}});
            tr.commit();
        });
        printDone(out, login, chapter, mark, drawn);
    }
    return 0;
}

double percentile(QVector<double> v, double p) {
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    const int i = std::min(int(v.size()) - 1, int(p / 100.0 * v.size()));
    return v[i];
}

struct Phase {
    double learnersCpu = 0, serverCpu = -1;  // seconds of CPU the phase cost, -1: not known
    QMap<QString, QVector<double>> times;
    QList<QStringList> done;    // login, chapter, mark, drawn ids
    QMap<QString, int> errors;  // why learners stopped: the message, how many
    int stopped = 0;
    QSet<int> stoppedLearners;
    double seconds = 0;
};

// What the check found in one phase's rows.
struct Faults {
    QStringList lost;    // a round's account, mark, attempt or answers missing or wrong
    QStringList extra;   // doubled: more than one of a round's rows, or rows of no round
    int unfinished = 0;  // accounts of rounds that a stopped learner left half-way
};

// Every round a learner reported is in the database exactly once, with its mark, its
// progress step, one attempt holding the very questions it drew (no other test's) and its
// answers; nothing else of the phase is there but the accounts of rounds cut short.
Faults check(Database& db, const QList<QStringList>& done, bool server, const QString& prefix) {
    Faults f;
    auto scalar = [&](const QString& sql, const QVariantMap& p = {}) {
        return db.select(sql, p).rows.value(0).value(0).toLongLong();
    };
    const QVariantMap like{{"p", prefix + "%"}};
    const qint64 accounts = scalar("SELECT count(*) FROM accounts WHERE login_key LIKE :p", like);
    const qint64 attempts = scalar(
        "SELECT count(*) FROM attempts t JOIN accounts a ON a.id = t.account_id "
        "WHERE a.login_key LIKE :p",
        like);
    if (accounts < done.size())
        f.lost << QString("%1 accounts for %2 rounds").arg(accounts).arg(done.size());
    else
        f.unfinished = int(accounts - done.size());
    if (attempts > done.size())
        f.extra << QString("%1 attempts for %2 rounds").arg(attempts).arg(done.size());
    for (const QStringList& d : done) {
        const QString& login = d[0];
        const int chapter = d[1].toInt(), mark = d[2].toInt();
        const ResultSet a = db.select(
            QString("SELECT ID, g%1, progress, commands_record FROM accounts WHERE Login = :l")
                .arg(chapter),
            {{"l", login}});
        if (a.rows.size() != 1) {
            (a.rows.isEmpty() ? f.lost : f.extra)
                << login + ": " + QString::number(a.rows.size()) + " accounts";
            continue;
        }
        const auto& r = a.rows[0];
        // -1: a test the server failed, which leaves no mark and the progress as it was.
        const bool failed = mark < 0;
        if ((failed ? !r[1].isNull() : r[1].toInt() != mark) ||
            r[2].toInt() != (failed ? chapter : chapter + 1) ||
            (server ? !r[3].isNull() : r[3].toInt() != 11))
            f.lost << login + ": mark, progress or record wrong";
        const QVariantMap id{{"id", r[0]}};
        const qint64 n = scalar("SELECT count(*) FROM attempts WHERE account_id = :id", id);
        const qint64 games =
            scalar("SELECT count(*) FROM trainer_games WHERE account_id = :id", id);
        if (n != 1 || games != (server ? 0 : 1))
            (n > 1 || games > 1 ? f.extra : f.lost)
                << login + QString(": %1 attempts, %2 games").arg(n).arg(games);
        // The answers are the very questions this learner drew, of their own chapter, each
        // once, and the bank's texts beside them.
        QStringList drawn = d[3].split(',', Qt::SkipEmptyParts);
        std::sort(drawn.begin(), drawn.end());
        const ResultSet got = db.select(
            "SELECT x.question_id FROM attempt_answers x JOIN attempts t ON t.id = x.attempt_id "
            "JOIN test q ON q.id_test = x.question_id AND q.glava = t.test AND "
            "q.vopros_test = x.vopros_test WHERE t.account_id = :id",
            id);
        QStringList recorded;
        for (const auto& row : got.rows) recorded << row[0].toString();
        std::sort(recorded.begin(), recorded.end());
        if (recorded != drawn || drawn.isEmpty())
            f.lost << login + ": the recorded test is not the one drawn";
        if (server && scalar("SELECT count(*) FROM open_attempts WHERE account_id = :id", id) != 0)
            f.extra << login + ": an open test left after its finish";
    }
    return f;
}

// The server's rows of one phase: each learner's one account, and per round in order one
// attempt of the chapter it drew, with the very questions drawn (no other test's), the right
// count and the mark the server gave; the progress and the chapters' marks as those rounds
// leave them; no test left open and no game taken (each round only starts one). `stopped`:
// the logins of learners that stopped, whose last round may have ended half-way.
Faults checkServer(Database& db, const QList<QStringList>& done, const QString& prefix,
                   const QSet<QString>& stopped) {
    Faults f;
    auto scalar = [&](const QString& sql, const QVariantMap& p = {}) {
        return db.select(sql, p).rows.value(0).value(0).toLongLong();
    };
    QMap<QString, QList<QStringList>> rounds;
    for (const QStringList& d : done) rounds[d[0]] << d;
    const qint64 accounts =
        scalar("SELECT count(*) FROM accounts WHERE login_key LIKE :p", {{"p", prefix + "%"}});
    if (accounts < rounds.size())
        f.lost << QString("%1 accounts for %2 learners").arg(accounts).arg(rounds.size());
    f.unfinished = int(std::max<qint64>(0, accounts - rounds.size()));
    for (auto it = rounds.constBegin(); it != rounds.constEnd(); ++it) {
        const QString& login = it.key();
        const ResultSet a = db.select(
            "SELECT ID, progress, g1, g2, g3, g4, g5, g6, g7, g8 FROM accounts WHERE Login = :l",
            {{"l", login}});
        if (a.rows.size() != 1) {
            (a.rows.isEmpty() ? f.lost : f.extra)
                << login + ": " + QString::number(a.rows.size()) + " accounts";
            continue;
        }
        const QVariantMap id{{"id", a.rows[0][0]}};
        const ResultSet att = db.select(
            "SELECT id, test, right_count, total, mark FROM attempts WHERE account_id = :id "
            "ORDER BY id",
            id);
        const QList<QStringList>& mine = it.value();
        const bool cut = stopped.contains(login);
        if (att.rows.size() < mine.size())
            f.lost
                << login +
                       QString(": %1 attempts for %2 rounds").arg(att.rows.size()).arg(mine.size());
        else if (att.rows.size() > mine.size() + (cut ? 1 : 0))
            f.extra
                << login +
                       QString(": %1 attempts for %2 rounds").arg(att.rows.size()).arg(mine.size());
        int progress = 1;
        QMap<int, qint64> marks;
        for (int i = 0; i < mine.size() && i < att.rows.size(); ++i) {
            const QStringList& d = mine[i];
            const auto& r = att.rows[i];
            const int chapter = d[1].toInt(), right = d[2].toInt();
            QStringList drawn = d[3].split(',', Qt::SkipEmptyParts);
            const bool passed = right >= 6;
            const QVariant mark = passed ? QVariant(qint64(right * 10)) : QVariant();
            if (r[1].toInt() != chapter || r[2].toInt() != right || r[3].toInt() != drawn.size() ||
                r[4] != mark)
                f.lost << login + QString(": round %1 recorded otherwise").arg(i + 1);
            if (passed) {
                ++progress;
                marks[chapter] = right * 10;
            }
            std::sort(drawn.begin(), drawn.end());
            const ResultSet got = db.select(
                "SELECT x.question_id FROM attempt_answers x JOIN test q ON q.id_test = "
                "x.question_id AND q.glava = :g AND q.vopros_test = x.vopros_test WHERE "
                "x.attempt_id = :a",
                {{"g", chapter}, {"a", r[0]}});
            QStringList recorded;
            for (const auto& row : got.rows) recorded << row[0].toString();
            std::sort(recorded.begin(), recorded.end());
            if (recorded != drawn || drawn.isEmpty())
                f.lost << login + QString(": round %1 is not the test drawn").arg(i + 1);
        }
        if (!cut) {
            bool same = a.rows[0][1].toInt() == progress;
            for (int g = 1; g <= 8; ++g)
                same = same &&
                       a.rows[0][1 + g] == (marks.contains(g) ? QVariant(marks[g]) : QVariant());
            if (!same) f.lost << login + ": progress or marks not as the rounds left them";
            if (scalar("SELECT count(*) FROM open_attempts WHERE account_id = :id", id) != 0)
                f.extra << login + ": an open test left after its finish";
        }
        if (scalar("SELECT count(*) FROM trainer_games WHERE account_id = :id", id) != 0)
            f.extra << login + ": a game nobody finished";
    }
    return f;
}

double childrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The CPU seconds of the server's ended sessions: its postmaster's children's, read from
// /proc when the server runs on this machine (loopback); -1 when it cannot be read.
double serverCpu(Database& db) {
    const qint64 backend = db.select("SELECT pg_backend_pid()").rows.value(0).value(0).toLongLong();
    auto statOf = [](qint64 pid) {
        QFile f(QString("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return QStringList();
        const QString s = QString::fromLatin1(f.readAll());
        return s.mid(s.lastIndexOf(')') + 2).split(' ');  // fields from the 3rd on
    };
    const QStringList mine = statOf(backend);
    if (mine.size() < 2) return -1;
    const QStringList post = statOf(mine[1].toLongLong());
    if (post.size() < 15) return -1;
    // cutime and cstime, the 16th and 17th fields, in clock ticks.
    return (post[13].toDouble() + post[14].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Starts the learners of one phase at once and gathers their timings, rounds and errors.
Phase runPhase(const Options& o, bool bare, Database* server) {
    QList<QProcess*> procs;
    // Each learner writes to files of its own: a pipe nobody reads yet would stall it.
    QTemporaryDir logs;
    if (!logs.isValid()) throw DbError("no temporary folder for the learners' timings");
    Phase ph;
    const double cpu0 = childrenCpu(), server0 = server ? serverCpu(*server) : -1;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < o.learners; ++i) {
        auto* p = new QProcess;
        p->setStandardOutputFile(logs.filePath(QString::number(i)));
        p->setStandardErrorFile(logs.filePath(QString::number(i) + ".err"));
        QStringList args = {"--learner", QString::number(i),
                            "--seconds", QString::number(o.seconds),
                            "--rounds",  QString::number(o.rounds)};
        args << (o.server.isEmpty() ? QStringList{"--file", o.file}
                                    : QStringList{"--server", o.server});
        if (bare)
            args << "--bare"
                 << "1";
        p->start(QCoreApplication::applicationFilePath(), args);
        procs << p;
    }
    for (int i = 0; i < procs.size(); ++i) {
        QProcess* p = procs[i];
        p->waitForFinished(o.seconds * 1000 + 120000);
        QFile log(logs.filePath(QString::number(i)));
        const bool read = log.open(QIODevice::ReadOnly);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0 || !read) {
            ++ph.stopped;
            ph.stoppedLearners << i;
        }
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QStringList f = QString::fromUtf8(line).split(' ', Qt::SkipEmptyParts);
            if (f.size() == 2) ph.times[f[0]] << f[1].toDouble();
            if (f.size() >= 4 && f[0] == "done") ph.done << (f.mid(1) << "").mid(0, 4);
        }
        QFile err(logs.filePath(QString::number(i) + ".err"));
        if (err.open(QIODevice::ReadOnly))
            for (const QByteArray& line : err.readAll().split('\n'))
                if (!line.trimmed().isEmpty()) ++ph.errors[QString::fromUtf8(line).left(300)];
        delete p;
    }
    ph.seconds = wall.elapsed() / 1000.0;
    ph.learnersCpu = childrenCpu() - cpu0;
    // The last sessions end a moment after their processes.
    QThread::msleep(300);
    if (server0 >= 0) ph.serverCpu = serverCpu(*server) - server0;
    return ph;
}

const char* const kActions[] = {"register", "signin",  "draw",           "answer",
                                "finish",   "trainer", "signin-connect", "finish-review"};

void printFaults(const QString& what, const Phase& ph, const Faults& f) {
    std::printf("| classroom, %s: learners stopped by an error | %d | 0 | |\n", qPrintable(what),
                ph.stopped);
    std::printf(
        "| classroom, %s: rows lost, doubled or mixed | %d lost or mixed, %d doubled | 0 | |\n",
        qPrintable(what), int(f.lost.size()), int(f.extra.size()));
    if (f.unfinished)
        std::printf("| classroom, %s: accounts of rounds cut short by a stop | %d | | |\n",
                    qPrintable(what), f.unfinished);
    for (const QString& x : (f.lost + f.extra).mid(0, 20))
        std::fprintf(stderr, "%s: %s\n", qPrintable(what), qPrintable(x));
    for (auto it = ph.errors.constBegin(); it != ph.errors.constEnd(); ++it)
        std::fprintf(stderr, "%s: %d× %s\n", qPrintable(what), it.value(), qPrintable(it.key()));
}

int coordinator(const Options& o) {
    const bool server = !o.server.isEmpty();
    const QString backend = server ? "PostgreSQL" : "SQLite file";
    Database db;
    if (!server)
        db.open(o.file, Settings::kDefaultPassword);
    else
        db.openServer(o.check.isEmpty() ? o.server : o.check,
                      qEnvironmentVariable(o.check.isEmpty() ? "PGPASSWORD" : "CHECK_PGPASSWORD"));
    // On the server the reference runs first, so that the program meets the larger tables.
    Phase ref;
    if (server) ref = runPhase(o, true, &db);
    const Phase prog = runPhase(o, false, server ? &db : nullptr);
    const double goal = o.goal > 0 ? o.goal : (o.learners > 40 ? 150.0 : kGoalMs);

    int actions = 0;
    for (const auto& v : prog.times) actions += int(v.size());
    std::printf("| classroom, %s, %d learners: %d rounds in %.0f s | %.0f actions/s | %s | |\n",
                qPrintable(backend), o.learners, int(prog.done.size()), prog.seconds,
                actions / prog.seconds,
                server ? qPrintable(QString("%1 rounds bare").arg(ref.done.size())) : "");
    for (const char* a : kActions) {
        const QVector<double>& v = prog.times.value(a);
        if (v.isEmpty()) continue;
        const double p95 = percentile(v, 95);
        const QVector<double>& r = ref.times.value(a);
        if (server && !r.isEmpty()) {
            const double r95 = percentile(r, 95);
            std::printf(
                "| classroom, %s, %d learners, %s p95 (p50 %.1f ms, %d times; bare libpq p50 "
                "%.1f ms; goal %.0f ms) | %.1f ms | %.1f ms bare | %.2f |\n",
                qPrintable(backend), o.learners, a, percentile(v, 50), int(v.size()),
                percentile(r, 50), goal, p95, r95, r95 > 0 ? p95 / r95 : 0.0);
        } else {
            std::printf(
                "| classroom, %s, %d learners, %s p95 (p50 %.1f, p99 %.1f ms, %d times) | "
                "%.1f ms | %.0f ms goal | %.2f |\n",
                qPrintable(backend), o.learners, a, percentile(v, 50), percentile(v, 99),
                int(v.size()), p95, goal, p95 / goal);
        }
    }

    // What a round costs the machine: the gap to the reference when the cores are all busy.
    auto perRound = [](const Phase& ph, double cpu) {
        return ph.done.isEmpty() || cpu < 0 ? 0.0 : cpu * 1000 / double(ph.done.size());
    };
    std::printf(
        "| classroom, %s, %d learners: CPU a round, learners' processes | %.1f ms | %s | "
        "%s |\n",
        qPrintable(backend), o.learners, perRound(prog, prog.learnersCpu),
        server ? qPrintable(QString("%1 ms bare").arg(perRound(ref, ref.learnersCpu), 0, 'f', 1))
               : "",
        server ? qPrintable(QString::number(perRound(prog, prog.learnersCpu) /
                                                std::max(0.01, perRound(ref, ref.learnersCpu)),
                                            'f', 2))
               : "");
    if (server && prog.serverCpu >= 0 && ref.serverCpu >= 0)
        std::printf(
            "| classroom, %s, %d learners: CPU a round, server | %.1f ms | %.1f ms bare | "
            "%.2f |\n",
            qPrintable(backend), o.learners, perRound(prog, prog.serverCpu),
            perRound(ref, ref.serverCpu),
            perRound(prog, prog.serverCpu) / std::max(0.01, perRound(ref, ref.serverCpu)));
    auto logins = [](const Phase& ph, const QString& prefix) {
        QSet<QString> l;
        for (int i : ph.stoppedLearners) l << prefix + QString::number(i);
        return l;
    };
    const Faults pf = server ? checkServer(db, prog.done, "ученик", logins(prog, "Ученик"))
                             : check(db, prog.done, false, "ученик");
    printFaults(backend, prog, pf);
    bool bad = prog.stopped > 0 || !pf.lost.isEmpty() || !pf.extra.isEmpty();
    if (server) {
        const Faults rf = checkServer(db, ref.done, "эталон", logins(ref, "Эталон"));
        printFaults(backend + ", bare libpq", ref, rf);
        bad = bad || ref.stopped > 0 || !rf.lost.isEmpty() || !rf.extra.isEmpty();
    }
    return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    Options o;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString& k = args[i];
        const QString& v = args[i + 1];
        if (k == "--file")
            o.file = v;
        else if (k == "--server")
            o.server = v;
        else if (k == "--check")
            o.check = v;
        else if (k == "--learners")
            o.learners = std::clamp(v.toInt(), 1, 250);
        else if (k == "--seconds")
            o.seconds = std::clamp(v.toInt(), 1, 600);
        else if (k == "--rounds")
            o.rounds = std::clamp(v.toInt(), 1, 10000);
        else if (k == "--learner")
            o.index = v.toInt();
        else if (k == "--bare")
            o.bare = v == "1";
        else if (k == "--goal")
            o.goal = v.toDouble();
        else {
            std::fprintf(stderr, "bench-classroom: unknown option %s\n", qPrintable(k));
            return 2;
        }
    }
    if (o.file.isEmpty() == o.server.isEmpty()) {
        std::fprintf(stderr, "bench-classroom: give --file or --server\n");
        return 2;
    }
    try {
        return o.index >= 0 ? learner(o) : coordinator(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-classroom: %s\n", e.what());
        return 1;
    }
}
