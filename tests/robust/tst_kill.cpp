// The program killed in the middle of a write: a registration, an answer click, a mark
// update. Each round starts a writer, kills it at a random moment with SIGKILL, and checks
// that base.MDB opens, passes SQLite's integrity check, and holds every change whole or
// not at all, with nothing that was reported done missing.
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

    // Runs one writer until a random moment after it is ready, then SIGKILL; returns the
    // number of writes it reported done.
    int killWriter(const QString& mode, int round) {
        QProcess p;
        p.setProgram(QCoreApplication::applicationFilePath());
        p.setArguments(Writer::arguments(mode, dir_.path(), round));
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
        QThread::msleep(random_.bounded(5, 150));
        p.kill();  // SIGKILL
        p.waitForFinished(10000);
        out += p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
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
            const int reported = killWriter("register", r);
            QVERIFY(reported >= 0);
            done << reported;

            Database db;
            openDb(db);
            if (QTest::currentTestFailed()) return;
            const ResultSet rs = db.select(
                "SELECT Name, Surname, \"Group\", Login, Password FROM accounts ORDER BY ID");
            QHash<int, int> perRound;
            for (const auto& row : rs.rows) {
                const QString name = row.value(0).toString();
                QVERIFY2(name.startsWith("Имя "), qPrintable("a stray account " + name));
                const QStringList n = name.mid(4).split('.');
                QCOMPARE(n.size(), 2);
                const int round = n[0].toInt(), i = n[1].toInt();
                const QStringList want = Writer::accountFields(round, i);
                for (int c = 0; c < want.size(); ++c) QCOMPARE(row.value(c).toString(), want[c]);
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

    // Each statement of the grading is whole: the mark is one that was written, and the
    // progress went up once for every step done (or one more, in flight).
    void markUpdateKilled() {
        reset();
        qint64 progress = 1;
        qint64 mark = -1;  // none yet
        {
            Database db;
            db.open(file_, Settings::kDefaultPassword);
            db.exec(
                "INSERT INTO accounts (ID, Name, Surname, \"Group\", Login, Password, progress) "
                "VALUES (1, 'Иван', 'Петров', 'ИТ-11', 'ivan', 'x', 1)");
        }
        for (int r = 1; r <= kRounds; ++r) {
            const int reported = killWriter("grade", r);
            QVERIFY(reported >= 0);
            // Writes 1, 3, 5 … store the mark of step k, writes 2, 4, 6 … the progress.
            auto markAfter = [&](int writes) -> qint64 {
                return writes == 0 ? mark : 10 * Writer::rightAnswers(r, (writes - 1) / 2);
            };
            auto progressAfter = [&](int writes) { return progress + writes / 2; };

            Database db;
            openDb(db);
            if (QTest::currentTestFailed()) return;
            const ResultSet rs = db.select("SELECT g1, progress, Name, Login FROM accounts");
            QCOMPARE(rs.rows.size(), 1);
            const QVariant v = rs.rows[0].value(0);
            const qint64 g1 = v.isNull() || !v.isValid() ? -1 : v.toLongLong();
            const qint64 p = rs.rows[0].value(1).toLongLong();
            QCOMPARE(rs.rows[0].value(2).toString(), QString("Иван"));
            QCOMPARE(rs.rows[0].value(3).toString(), QString("ivan"));
            bool whole = false;
            for (int w : {reported, reported + 1})
                whole = whole || (g1 == markAfter(w) && p == progressAfter(w));
            QVERIFY2(whole, qPrintable(QString("round %1, %2 reported: g1 %3, progress %4")
                                           .arg(r)
                                           .arg(reported)
                                           .arg(g1)
                                           .arg(p)));
            mark = g1;
            progress = p;
        }
        QVERIFY2(hotJournals_ > 0, "no kill landed inside a write");
        qInfo("%d of %d kills left a journal to roll back", hotJournals_, kRounds);
    }
};

TRIVESTA_ROBUST_MAIN(KillTest)
#include "tst_kill.moc"
