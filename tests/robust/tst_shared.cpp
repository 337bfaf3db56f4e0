// Two copies of the program on one base.MDB: both write, neither corrupts the file; a write
// that meets a lock held by another copy waits briefly and then fails with a clear error
// box, never silently, and the same write goes through once the lock is gone.
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "Driving.h"
#include "Writer.h"
#include "data/Database.h"
#include "ui/Application.h"

namespace {

// A third connection holding the file as a copy in the middle of its own write would.
class LockHolder {
public:
    LockHolder(const QString& file, const char* begin) {
        sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        ok_ = sqlite3_exec(db_, begin, nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db_, "UPDATE meta SET value = value WHERE key = 'password_verifier'",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~LockHolder() { release(); }
    bool ok() const { return ok_; }
    void release() {
        if (!db_) return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

const QString kBusy = "База данных занята другой копией программы, повторите действие позже";

}  // namespace

class SharedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two copies registering at the same time through their registration windows: every
    // account of both is there, whole. The copies go in step, each registration of one
    // started with the other's, so every write meets the other copy's and waits for it;
    // how the system schedules them decides nothing.
    void twoCopiesWriteTogether() {
        QTemporaryDir dir;
        const QString file = dir.filePath("base.MDB");
        QVERIFY(QFile::copy(TRIVESTA_FIXTURE_DB, file));
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        constexpr int kEach = 60;  // each registration hashes its password
        QProcess a, b;
        for (auto [p, round] : {std::pair{&a, 1}, std::pair{&b, 2}}) {
            p->setProgram(QCoreApplication::applicationFilePath());
            p->setArguments(Writer::arguments("register-in-step", dir.path(), round, kEach));
            p->start();
        }
        QByteArray out[2];
        for (int i = 1; i <= kEach; ++i) {
            for (QProcess* p : {&a, &b}) p->write("go\n");
            int k = 0;
            for (QProcess* p : {&a, &b}) {
                QElapsedTimer t;
                t.start();
                while (Writer::reported(out[k]) < i) {
                    QVERIFY2(p->state() != QProcess::NotRunning && t.elapsed() < 30000,
                             qPrintable(QString("a copy stopped at %1: ").arg(i) +
                                        p->readAllStandardError()));
                    p->waitForReadyRead(100);
                    out[k] += p->readAllStandardOutput();
                }
                ++k;
            }
        }
        int k = 0;
        for (QProcess* p : {&a, &b}) {
            QVERIFY(p->waitForFinished(60000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            QVERIFY2(p->exitCode() == 0 && !err.contains("error:"),
                     qPrintable("a copy failed: " + err));
            out[k] += p->readAllStandardOutput();
            QCOMPARE(Writer::reported(out[k++]), kEach);
        }

        Settings::setFileForTests(dir.filePath("settings.ini"));
        Database db;
        db.open(file, Settings::kDefaultPassword);
        QCOMPARE(db.select("PRAGMA integrity_check").rows.value(0).value(0).toString(),
                 QString("ok"));
        for (int round : {1, 2}) {
            for (int i = 1; i <= kEach; ++i) {
                const QStringList f = Writer::accountFields(round, i);
                const ResultSet rs = db.select(
                    "SELECT Password FROM accounts WHERE Name = :n AND Surname = :s AND "
                    "\"Group\" = :g AND Login = :l",
                    {{"n", f[0]}, {"s", f[1]}, {"g", f[2]}, {"l", f[3]}});
                QCOMPARE(rs.rows.size(), 1);
                // Each check costs a hash: the first and last of each copy are enough.
                if (i == 1 || i == kEach)
                    QVERIFY(PasswordHash::verify(rs.rows[0].value(0).toString(), f[4]));
            }
        }
        QCOMPARE(db.select("SELECT count(*) FROM accounts").rows.value(0).value(0).toInt(),
                 2 * kEach);
    }

    // Two copies, each with a learner taking the chapter 1 test: both draw before either
    // answers, then they answer in turn. Each grades its own ten answers.
    void twoCopiesTakeTestsTogether() {
        QTemporaryDir dir;
        const QString file = dir.filePath("base.MDB");
        QVERIFY(QFile::copy(TRIVESTA_FIXTURE_DB, file));
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        Settings::setFileForTests(dir.filePath("settings.ini"));
        qint64 ids[2] = {};
        {
            Database db;
            db.open(file, Settings::kDefaultPassword);
            for (int i = 0; i < 2; ++i) {
                db.exec(
                    "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress) "
                    "VALUES ('Имя', 'Фамилия', 'Г', :l, 'x', 1)",
                    {{"l", QString("copy-%1").arg(i)}});
                ids[i] = db.select("SELECT ID FROM accounts WHERE Login = :l",
                                   {{"l", QString("copy-%1").arg(i)}})
                             .rows.value(0)
                             .value(0)
                             .toLongLong();
            }
        }
        const int right[2] = {7, 9};
        QProcess copies[2];
        for (int i = 0; i < 2; ++i) {
            copies[i].setProgram(QCoreApplication::applicationFilePath());
            copies[i].setArguments(Writer::arguments("test", dir.path(), int(ids[i]), right[i]));
            copies[i].start();
        }
        for (QProcess& p : copies) {
            QElapsedTimer t;
            t.start();
            QByteArray out;
            while (!out.contains("drawn\n")) {
                QVERIFY2(p.state() != QProcess::NotRunning && t.elapsed() < 60000,
                         qPrintable("a copy did not draw: " + p.readAllStandardError()));
                p.waitForReadyRead(100);
                out += p.readAllStandardOutput();
            }
        }
        for (QProcess& p : copies) p.write("go\n");
        for (QProcess& p : copies) {
            QVERIFY(p.waitForFinished(60000));
            const QString err = QString::fromUtf8(p.readAllStandardError());
            QVERIFY2(p.exitCode() == 0 && !err.contains("error:"),
                     qPrintable("a copy failed: " + err));
        }

        Database db;
        db.open(file, Settings::kDefaultPassword);
        for (int i = 0; i < 2; ++i) {
            const ResultSet rs =
                db.select("SELECT g1, progress FROM accounts WHERE ID = :id", {{"id", ids[i]}});
            QCOMPARE(rs.rows.value(0).value(0).toInt(), right[i] * 10);
            QCOMPARE(rs.rows.value(0).value(1).toInt(), 2);
        }
        // Nothing of either test is left in the file: each was its copy's own.
        QCOMPARE(db.select("SELECT count(*) FROM temp_test").rows.value(0).value(0).toInt(), 0);
    }

    // Another copy in the middle of a write: a write here waits for it rather than failing
    // at once, and goes through when the other is done within the busy timeout.
    void writeWaitsForAnotherCopy_data() {
        QTest::addColumn<QByteArray>("begin");
        QTest::newRow("another copy writing") << QByteArray("BEGIN IMMEDIATE");
        QTest::newRow("another copy committing") << QByteArray("BEGIN EXCLUSIVE");
    }
    void writeWaitsForAnotherCopy() {
        QFETCH(QByteArray, begin);
        TestEnv env;
        env.start();
        LockHolder other(env.dbFile(), begin.constData());
        QVERIFY(other.ok());
        std::thread done([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            other.release();
        });
        QElapsedTimer t;
        t.start();
        const QList<Msg::Box> boxes = registerAs(env, "olga");
        const qint64 waited = t.elapsed();
        done.join();
        QVERIFY2(boxes.isEmpty(), qPrintable(boxesText(boxes)));
        QVERIFY2(waited >= 600, qPrintable(QString("done after %1 ms").arg(waited)));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts WHERE Login = 'olga'").toInt(), 1);
    }

    // Two copies registering the same logins at the same moments: each login gives exactly
    // one account, and the copy that comes second is told it is taken (no error, no second
    // account, nothing half-made).
    void sameLoginsAtOnce() {
        QTemporaryDir dir;
        const QString file = dir.filePath("base.MDB");
        QVERIFY(QFile::copy(TRIVESTA_FIXTURE_DB, file));
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        constexpr int kEach = 30;
        QProcess a, b;
        for (QProcess* p : {&a, &b}) {
            p->setProgram(QCoreApplication::applicationFilePath());
            p->setArguments(Writer::arguments("register", dir.path(), 3, kEach));  // one round
            p->start();
        }
        for (QProcess* p : {&a, &b}) {
            QVERIFY(p->waitForFinished(60000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            // The help window shown for a taken login warns offscreen; only errors count.
            QVERIFY2(p->exitCode() == 0 && !err.contains("error:"),
                     qPrintable("a copy failed: " + err));
            QCOMPARE(Writer::reported(p->readAllStandardOutput()), kEach);
        }
        Settings::setFileForTests(dir.filePath("settings.ini"));
        Database db;
        db.open(file, Settings::kDefaultPassword);
        const ResultSet rs =
            db.select("SELECT Login, count(*) FROM accounts GROUP BY login_key ORDER BY min(ID)");
        QCOMPARE(rs.rows.size(), kEach);
        for (int i = 1; i <= kEach; ++i) {
            QCOMPARE(rs.rows[i - 1].value(0).toString(), Writer::accountFields(3, i)[3]);
            QCOMPARE(rs.rows[i - 1].value(1).toInt(), 1);
        }
        QCOMPARE(db.select("SELECT count(*) FROM accounts").rows.value(0).value(0).toInt(), kEach);
    }

    // Another copy writing (it holds the write lock) or committing (it holds the file
    // alone): the registration waits about the busy timeout, then says so in an error box;
    // nothing is written, and once the other copy is done the same click registers.
    void writeMeetingLockFailsClearly_data() {
        QTest::addColumn<QByteArray>("begin");
        QTest::newRow("another copy writing") << QByteArray("BEGIN IMMEDIATE");
        QTest::newRow("another copy committing") << QByteArray("BEGIN EXCLUSIVE");
    }
    void writeMeetingLockFailsClearly() {
        QFETCH(QByteArray, begin);
        TestEnv env;
        env.start();
        const int accounts = env.scalar("SELECT count(*) FROM accounts").toInt();

        LockHolder other(env.dbFile(), begin.constData());
        QVERIFY(other.ok());
        QElapsedTimer t;
        t.start();
        const QList<Msg::Box> boxes = registerAs(env, "olga");
        const qint64 waited = t.elapsed();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, Msg::Kind::Error);
        QCOMPARE(boxes[0].caption, QString("Тривеста"));
        QCOMPARE(boxes[0].text, kBusy);
        QVERIFY2(waited >= 1800 && waited < 10000,
                 qPrintable(QString("failed after %1 ms").arg(waited)));
        QVERIFY(Registration->isVisible());  // the window keeps what was typed
        QCOMPARE(Registration->sEdit4->text(), QString("olga"));

        other.release();
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts").toInt(), accounts);
        const QList<Msg::Box> again = registerAs(env, "olga");
        QVERIFY2(again.isEmpty(), qPrintable(boxesText(again)));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts WHERE Login = 'olga'").toInt(), 1);
        QCOMPARE(env.scalar("PRAGMA integrity_check").toString(), QString("ok"));
    }
};

TRIVESTA_ROBUST_MAIN(SharedTest)
#include "tst_shared.moc"
