// Two copies of the program on one base.MDB: both write, neither corrupts the file; a write
// that meets a lock held by another copy waits briefly and then fails with a clear error
// box, never silently, and the same write goes through once the lock is gone.
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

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
    // account of both is there, whole.
    void twoCopiesWriteTogether() {
        QTemporaryDir dir;
        const QString file = dir.filePath("base.MDB");
        QVERIFY(QFile::copy(TRIVESTA_FIXTURE_DB, file));
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        constexpr int kEach = 60;  // each registration hashes its password
        QProcess a, b;
        for (auto [p, round] : {std::pair{&a, 1}, std::pair{&b, 2}}) {
            p->setProgram(QCoreApplication::applicationFilePath());
            p->setArguments(Writer::arguments("register", dir.path(), round, kEach));
            p->start();
        }
        for (QProcess* p : {&a, &b}) {
            QVERIFY(p->waitForFinished(60000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            QVERIFY2(p->exitCode() == 0 && err.isEmpty(), qPrintable("a copy failed: " + err));
            QCOMPARE(Writer::reported(p->readAllStandardOutput()), kEach);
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
