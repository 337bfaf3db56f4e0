// The program killed in the middle of a write: a registration, an answer click, grading.
// Each round starts a writer that runs the program's own handlers, kills it at a random
// moment with SIGKILL, and checks that base.MDB opens, passes SQLite's integrity check, and
// holds every change whole or not at all, with nothing that was reported done missing.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "Writer.h"
#include "data/Database.h"
#include "ui/Application.h"

namespace {

constexpr int kRounds = 25;

struct Account {
    QString name, surname, group, login, password;
};

}  // namespace

class KillTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString file_;
    quint32 seed_ = 0;
    QRandomGenerator random_;
    int hotJournals_ = 0;

    // Opens the file the way the program does; a failure here is what the test is about.
    void openDb(Database& db) {
        try {
            db.open(file_, Settings::kDefaultPassword);
        } catch (const AppError& e) {
            QFAIL(qPrintable("base.MDB does not open after the kill: " + e.text()));
        }
        QCOMPARE(db.select("PRAGMA integrity_check").rows.value(0).value(0).toString(),
                 QString("ok"));
    }

    // Runs one writer until a random moment after it is ready (or, given a `marker`, just
    // after it reports the first to third one: the start of a short write), then SIGKILL;
    // returns the number of writes it reported done.
    int killWriter(const QString& mode, int round, const QByteArray& marker = {}, int count = 0) {
        QProcess p;
        p.setProgram(QCoreApplication::applicationFilePath());
        p.setArguments(Writer::arguments(mode, dir_.path(), round, count));
        p.start();
        if (!p.waitForStarted(10000)) {
            QTest::qFail("the writer did not start", __FILE__, __LINE__);
            return -1;
        }
        QByteArray out;
        while (!out.contains("ready\n")) {
            if (!p.waitForReadyRead(20000)) {
                QTest::qFail(qPrintable("the writer never got ready: " + p.readAllStandardError()),
                             __FILE__, __LINE__);
                return -1;
            }
            out += p.readAllStandardOutput();
        }
        if (!marker.isEmpty()) {
            // Hashing a password or drawing a test takes most of the time; the write is short.
            const int marks = random_.bounded(1, 4);
            while (out.count(marker + "\n") < marks) {
                if (!p.waitForReadyRead(20000)) break;
                out += p.readAllStandardOutput();
            }
            QThread::usleep(random_.bounded(0, 4000));
        } else {
            QThread::msleep(random_.bounded(5, 150));
        }
        p.kill();  // SIGKILL
        p.waitForFinished(10000);
        out += p.readAllStandardOutput();
        QByteArray err;
        // The offscreen platform's notices of what it cannot do to a window are no failure
        // of the writer.
        for (const QByteArray& line : p.readAllStandardError().split('\n'))
            if (!line.isEmpty() && !line.startsWith("This plugin does not support "))
                err += line + '\n';
        if (!err.isEmpty()) {
            QTest::qFail(qPrintable("the writer failed: " + QString::fromUtf8(err)), __FILE__,
                         __LINE__);
            return -1;
        }
        if (QFile::exists(file_ + "-journal")) ++hotJournals_;
        return Writer::reported(out.mid(out.indexOf("ready\n") + 6));
    }

    void reset() {
        QFile::remove(file_);
        QFile::remove(file_ + "-journal");
        QVERIFY(QFile::copy(TRIVESTA_FIXTURE_DB, file_));
        QFile(file_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        hotJournals_ = 0;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        file_ = dir_.filePath("base.MDB");
        Settings::setFileForTests(dir_.filePath("settings.ini"));
        seed_ = QRandomGenerator::global()->generate();
        random_.seed(seed_);
        qInfo("kill moments drawn with seed %u", seed_);
    }

    // Every registration is in the file with all five of its fields, or not at all; the
    // rounds' accounts are numbered without gaps, and none that was reported is missing.
    void registrationKilled() {
        reset();
        QVector<int> done;
        for (int r = 1; r <= kRounds; ++r) {
            const int reported = killWriter("register", r, "posting");
            QVERIFY(reported >= 0);
            done << reported;

            Database db;
            openDb(db);
            if (QTest::currentTestFailed()) return;
            const ResultSet rs = db.select(
                "SELECT Name, Surname, \"Group\", Login, Password, progress FROM accounts "
                "ORDER BY ID");
            QHash<int, int> perRound;
            for (const auto& row : rs.rows) {
                const QString name = row.value(0).toString();
                QVERIFY2(name.startsWith("Имя "), qPrintable("a stray account " + name));
                const QStringList n = name.mid(4).split('.');
                QCOMPARE(n.size(), 2);
                const int round = n[0].toInt(), i = n[1].toInt();
                const QStringList want = Writer::accountFields(round, i);
                for (int c = 0; c < 4; ++c) QCOMPARE(row.value(c).toString(), want[c]);
                QCOMPARE(row.value(5).toInt(), 0);
                // The password is there as the hash of what was typed (checked for the
                // newest accounts only: each check costs a hash).
                if (round == r) QVERIFY(PasswordHash::verify(row.value(4).toString(), want[4]));
                QCOMPARE(i, ++perRound[round]);  // 1, 2, 3 … without gaps
            }
            for (int k = 1; k <= r; ++k) {
                const int stored = perRound.value(k);
                // The one in flight may have been committed before its report.
                QVERIFY2(stored == done[k - 1] || stored == done[k - 1] + 1,
                         qPrintable(QString("round %1: %2 stored, %3 reported")
                                        .arg(k)
                                        .arg(stored)
                                        .arg(done[k - 1])));
            }
        }
        QVERIFY2(hotJournals_ > 0, "no kill landed inside a write");
        qInfo("%d of %d kills left a journal to roll back", hotJournals_, kRounds);
    }

    // The test in progress lives in the program's own connection: a killed program leaves
    // no part of it in the file, so nobody else ever finds a half-answered test, and the
    // file stays whole.
    void answerClickKilled() {
        reset();
        for (int r = 1; r <= kRounds; ++r) {
            const int reported = killWriter("answer", r);
            QVERIFY(reported >= 0);
            Database db;
            openDb(db);
            if (QTest::currentTestFailed()) return;
            QCOMPARE(db.select("SELECT count(*) FROM main.sqlite_master WHERE name = 'temp_test'")
                         .rows.value(0)
                         .value(0)
                         .toInt(),
                     0);
            QCOMPARE(db.select("SELECT count(*) FROM temp_test").rows.value(0).value(0).toInt(), 0);
        }
    }

    // Grading stores the mark, opens the next chapter and records the attempt together:
    // after any kill, chapter c has its mark exactly when progress has passed it, every
    // grading reported done is there, and there is one attempt for each stored grading.
    void markUpdateKilled() {
        reset();
        {
            Database db;
            db.open(file_, Settings::kDefaultPassword);
            db.exec(
                "INSERT INTO accounts (ID, Name, Surname, \"Group\", Login, Password, progress) "
                "VALUES (1, 'Иван', 'Петров', 'ИТ-11', 'ivan', 'x', 1)");
        }
        qint64 before = 1;  // progress when the round starts
        qint64 storedInAll = 0;
        for (int r = 1; r <= kRounds; ++r) {
            // At most six gradings a round, so a round goes round the chapters at most once.
            const int reported = killWriter("grade", r, "grading", 6);
            QVERIFY(reported >= 0);

            Database db;
            openDb(db);
            if (QTest::currentTestFailed()) return;
            const ResultSet rs = db.select(
                "SELECT progress, g1, g2, g3, g4, g5, g6, g7, g8, Name, Login FROM accounts");
            QCOMPARE(rs.rows.size(), 1);
            const auto& row = rs.rows[0];
            const qint64 p = row.value(0).toLongLong();
            QVERIFY2(p >= 1 && p <= 9, qPrintable(QString("progress %1").arg(p)));
            for (int c = 1; c <= 8; ++c) {
                const QVariant g = row.value(c);
                const bool marked = g.isValid() && !g.isNull();
                QVERIFY2(marked == (c < p),
                         qPrintable(QString("round %1: chapter %2 %3 a mark at progress %4")
                                        .arg(r)
                                        .arg(c)
                                        .arg(marked ? "has" : "lacks")
                                        .arg(p)));
                if (marked) QCOMPARE(g.toLongLong(), qint64(100));
            }
            QCOMPARE(row.value(9).toString(), QString("Иван"));
            QCOMPARE(row.value(10).toString(), QString("ivan"));
            // The gradings stored in this round: the steps from `before` to `p` through the
            // states 1 … 9, less the restart from 9 to 1 when the round passed it.
            const qint64 stored = (p - before + 9) % 9 - (p < before ? 1 : 0);
            QVERIFY2(
                stored == reported || stored == reported + 1,
                qPrintable(
                    QString("round %1: %2 stored, %3 reported").arg(r).arg(stored).arg(reported)));
            before = p;
            // The record lands with the mark: one passed attempt, ten answers, per grading.
            storedInAll += stored;
            const ResultSet rec = db.select(
                "SELECT count(*), count(mark), coalesce(min(mark), 100), coalesce(max(mark), 100), "
                "(SELECT count(*) FROM attempt_answers) FROM attempts");
            const auto& c = rec.rows.value(0);
            QVERIFY2(c.value(0).toLongLong() == storedInAll,
                     qPrintable(QString("round %1: %2 attempts for %3 gradings")
                                    .arg(r)
                                    .arg(c.value(0).toLongLong())
                                    .arg(storedInAll)));
            QCOMPARE(c.value(1).toLongLong(), storedInAll);
            QCOMPARE(c.value(2).toLongLong(), qint64(100));
            QCOMPARE(c.value(3).toLongLong(), qint64(100));
            QCOMPARE(c.value(4).toLongLong(), storedInAll * 10);
        }
        QVERIFY2(hotJournals_ > 0, "no kill landed inside a write");
        qInfo("%d of %d kills left a journal to roll back", hotJournals_, kRounds);
    }
};

TRIVESTA_ROBUST_MAIN(KillTest)
#include "tst_kill.moc"
