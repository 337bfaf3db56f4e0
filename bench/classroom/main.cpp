// bench-classroom: a computer class at once. Starts N learner processes (each its own
// connection) against one database, a classroom server or one shared base.MDB; each
// repeats register, sign in, a chapter test and a trainer game through the program's data
// layer until its time or its rounds run out. Then checks that every account, mark,
// progress step and record row is there exactly once and that no test was mixed with
// another's, and prints the throughput and the 50th/95th/99th percentile of each action.
//
//   bench-classroom --file base.MDB | --server "conninfo" [--check "conninfo"]
//                   [--learners 40] [--seconds 60] [--rounds 2000]
// The server's passwords come from PGPASSWORD (learners) and CHECK_PGPASSWORD (--check).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

#include "data/Accounts.h"
#include "data/Database.h"
#include "data/LoginKey.h"
#include "data/Settings.h"

namespace {

constexpr double kGoalMs = 100.0;

struct Options {
    QString file, server, check;
    int learners = 40, seconds = 60, rounds = 2000, index = -1;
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

// One learner on the classroom server, as the program does it there: registers through the
// shared role, signs in with the new account's own login, takes the introduction's step,
// and lets the server draw, keep the answers and grade. Answers "A" throughout: the
// learner's login never sees a right answer.
int serverLearner(const Options& o) {
    QTextStream out(stdout);
    QRandomGenerator rnd(quint32(o.index * 7919 + 1));
    const QString password = "bench-password";
    const QString hash = PasswordHash::make(password);
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < o.rounds && clock.elapsed() < o.seconds * 1000LL; ++round) {
        const QString login = QString("Ученик%1_%2").arg(o.index).arg(round);
        Database db;
        retried([&] { open(db, o); });
        qint64 id = 0;
        timed(out, "register", [&] {
            id = Accounts::registerLearner(db, "Имя", "Фамилия", "ИТ-11", login, password, hash);
            if (id == 0) throw DbError("taken");
        });
        timed(out, "signin", [&] {
            if (!db.signInAs(Accounts::roleName(db, login.toUpper()), password))
                throw DbError("sign-in refused");
            db.exec("UPDATE accounts SET progress = 1 WHERE ID = :id", {{"id", id}});
        });
        QList<qint64> drawn;
        timed(out, "draw", [&] {
            Transaction tr(db);
            db.exec("TRUNCATE temp_test RESTART IDENTITY");
            const ResultSet rs = db.select("SELECT * FROM trivesta_draw(1)");
            for (const auto& r : rs.rows) {
                drawn << r[1].toLongLong();
                db.exec(
                    "INSERT INTO temp_test (nomervopros, vopros_test, a, b, c, d, e) VALUES "
                    "(:n, :v, :a, :b, :c, :d, :e)",
                    {{"n", r[0]},
                     {"v", r[2]},
                     {"a", r[3]},
                     {"b", r[4]},
                     {"c", r[5]},
                     {"d", r[6]},
                     {"e", r[7]}});
            }
            tr.commit();
        });
        for (int i = 1; i <= drawn.size(); ++i)
            timed(out, "answer", [&] {
                db.exec("UPDATE temp_test SET vashotvet = :v WHERE nomervopros = :n",
                        {{"v", rnd.bounded(2) ? "A" : "B"}, {"n", i}});
            });
        int right = 0;
        timed(out, "finish", [&] {
            right = int(db.select("SELECT right_count FROM trivesta_finish()")
                            .rows.value(0)
                            .value(0)
                            .toLongLong());
        });
        // The server takes a game only 30 s after its start: the round times the start.
        timed(out, "trainer", [&] { db.select("SELECT trivesta_game_start()"); });
        out << "done " << login << " 1 " << (right > 5 ? right * 10 : -1) << ' ' << drawn.size()
            << '\n';
        out.flush();
    }
    return 0;
}

// One learner: its rounds, each a new account. Prints its timings and, per round, the
// account's login, chapter and mark for the check.
int learner(const Options& o) {
    if (!o.server.isEmpty()) return serverLearner(o);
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
        out << "done " << login << ' ' << chapter << ' ' << mark << ' ' << drawn.size() << '\n';
        out.flush();
    }
    return 0;
}

double percentile(QVector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const int i = std::min(int(v.size()) - 1, int(p / 100.0 * v.size()));
    return v[i];
}

// Every round a learner reported is in the database exactly once, with its mark, its
// progress step, one attempt of 10 answers from its chapter and one game; nothing else is.
QStringList check(Database& db, const QList<QStringList>& done, bool server) {
    QStringList faults;
    auto scalar = [&](const QString& sql, const QVariantMap& p = {}) {
        return db.select(sql, p).rows.value(0).value(0).toLongLong();
    };
    const qint64 accounts = scalar("SELECT count(*) FROM accounts WHERE login_key LIKE 'ученик%'");
    if (accounts != done.size())
        faults << QString("%1 accounts for %2 rounds").arg(accounts).arg(done.size());
    for (const QStringList& d : done) {
        const QString& login = d[0];
        const int chapter = d[1].toInt(), mark = d[2].toInt();
        const ResultSet a = db.select(
            QString("SELECT ID, g%1, progress, commands_record FROM accounts WHERE Login = :l")
                .arg(chapter),
            {{"l", login}});
        if (a.rows.size() != 1) {
            faults << login + ": " + QString::number(a.rows.size()) + " accounts";
            continue;
        }
        const auto& r = a.rows[0];
        // -1: a test the server failed, which leaves no mark and the progress as it was.
        const bool failed = mark < 0;
        if ((failed ? !r[1].isNull() : r[1].toInt() != mark) ||
            r[2].toInt() != (failed ? chapter : chapter + 1) ||
            (server ? !r[3].isNull() : r[3].toInt() != 11))
            faults << login + ": mark, progress or record wrong";
        const QVariantMap id{{"id", r[0]}};
        if (scalar("SELECT count(*) FROM attempts WHERE account_id = :id", id) != 1 ||
            scalar("SELECT count(*) FROM trainer_games WHERE account_id = :id", id) !=
                (server ? 0 : 1))
            faults << login + ": not exactly one attempt and one game";
        // The answers are the questions of the learner's own chapter, ten distinct ones.
        if (scalar("SELECT count(DISTINCT x.question_id) FROM attempt_answers x JOIN attempts t "
                   "ON t.id = x.attempt_id JOIN test q ON q.id_test = x.question_id AND "
                   "q.glava = t.test AND q.vopros_test = x.vopros_test WHERE t.account_id = :id",
                   id) != d[3].toInt())
            faults << login + ": the recorded test is not the one drawn";
    }
    return faults;
}

int coordinator(const Options& o) {
    QList<QProcess*> procs;
    // Each learner writes to a file of its own: a pipe nobody reads yet would stall it.
    QTemporaryDir logs;
    if (!logs.isValid()) throw DbError("no temporary folder for the learners' timings");
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < o.learners; ++i) {
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(logs.filePath(QString::number(i)));
        QStringList args = {"--learner", QString::number(i),
                            "--seconds", QString::number(o.seconds),
                            "--rounds",  QString::number(o.rounds)};
        args << (o.server.isEmpty() ? QStringList{"--file", o.file}
                                    : QStringList{"--server", o.server});
        p->start(QCoreApplication::applicationFilePath(), args);
        procs << p;
    }
    QMap<QString, QVector<double>> times;
    QList<QStringList> done;
    int failed = 0;
    for (int i = 0; i < procs.size(); ++i) {
        QProcess* p = procs[i];
        p->waitForFinished(o.seconds * 1000 + 120000);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) ++failed;
        QFile log(logs.filePath(QString::number(i)));
        if (!log.open(QIODevice::ReadOnly)) ++failed;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QStringList f = QString::fromUtf8(line).split(' ', Qt::SkipEmptyParts);
            if (f.size() == 2) times[f[0]] << f[1].toDouble();
            if (f.size() == 5 && f[0] == "done") done << f.mid(1);
        }
        delete p;
    }
    const double seconds = wall.elapsed() / 1000.0;

    const QString backend = o.server.isEmpty() ? "SQLite file" : "PostgreSQL";
    int actions = 0;
    for (const auto& v : times) actions += int(v.size());
    std::printf("| classroom, %s, %d learners: %d rounds in %.0f s | %.0f actions/s | | |\n",
                qPrintable(backend), o.learners, int(done.size()), seconds, actions / seconds);
    bool slow = false;
    for (const char* a : {"register", "signin", "draw", "answer", "finish", "trainer"}) {
        const QVector<double>& v = times.value(a);
        if (v.isEmpty()) continue;
        const double p95 = percentile(v, 95);
        slow = slow || p95 >= kGoalMs;
        std::printf(
            "| classroom, %s, %s (p50 %.1f, p99 %.1f ms, %d times) | p95 %.1f ms | "
            "%.0f ms | %.2f |\n",
            qPrintable(backend), a, percentile(v, 50), percentile(v, 99), int(v.size()), p95,
            kGoalMs, p95 / kGoalMs);
    }

    Database db;
    if (o.server.isEmpty())
        db.open(o.file, Settings::kDefaultPassword);
    else
        db.openServer(o.check.isEmpty() ? o.server : o.check,
                      qEnvironmentVariable(o.check.isEmpty() ? "PGPASSWORD" : "CHECK_PGPASSWORD"));
    const QStringList faults = check(db, done, !o.server.isEmpty());
    std::printf("| classroom, %s: learners stopped by an error | %d | 0 | |\n", qPrintable(backend),
                failed);
    std::printf("| classroom, %s: rows lost, doubled or mixed | %d | 0 | |\n", qPrintable(backend),
                int(faults.size()));
    for (const QString& f : faults.mid(0, 20)) std::fprintf(stderr, "%s\n", qPrintable(f));
    return failed == 0 && faults.isEmpty() ? 0 : 1;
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
