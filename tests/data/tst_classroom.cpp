// The classroom server: what its schema guarantees, what a learners' computer may change,
// the test in progress private to each connection, and a link that drops mid-action.
#include <QFile>
#include <QProcess>
#include <thread>

#include "data/Database.h"
#include "data/Errors.h"
#include "data/LoginKey.h"
#include "support/PgServer.h"
#include "support/TestEnv.h"

namespace {

const QString kSource = QStringLiteral(TRIVESTA_SOURCE_DIR);

QString failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const DbError& e) {
        return e.text();
    }
    return QString();
}

}  // namespace

class TestClassroom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (!QFile::exists(
                qEnvironmentVariable("TRIVESTA_PG_BINDIR", "/usr/lib/postgresql/15/bin") +
                "/initdb"))
            QSKIP("PostgreSQL 15 is not installed");
        qputenv("TRIVESTA_TEST_BACKEND", "postgresql");
    }

    // Logins compare without regard to case in both alphabets, and one login is one account
    // whichever computer registers it.
    void loginsAreCaseBlindAndUnique() {
        TestEnv env;
        const int id = env.addAccount("ИВАНОВ", "pw", 0);
        QCOMPARE(env.scalar("SELECT ID FROM accounts WHERE Login = :l", {{"l", "иванов"}}).toInt(),
                 id);
        QCOMPARE(env.scalar("SELECT count(*) FROM commands WHERE command = 'LS'").toInt(),
                 env.scalar("SELECT count(*) FROM commands WHERE command = 'ls'").toInt());
        Database other;
        env.connect(other);
        const QString why = failure([&] {
            other.exec("INSERT INTO accounts (Login, Password, login_key) VALUES (:l, 'x', :k)",
                       {{"l", "Иванов"}, {"k", LoginKey::fold("Иванов") + "-other"}});
        });
        QCOMPARE(why, QString("Такой логин уже занят"));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts WHERE Login = 'иванов'").toInt(), 1);
    }

    // Two computers registering one login at the same moment: the second waits for the
    // first and is told the login is taken.
    void simultaneousRegistrationsMakeOneAccount() {
        TestEnv env;
        Database first, second;
        env.connect(first);
        env.connect(second);
        const QString insert =
            "INSERT INTO accounts (Login, Password, login_key) VALUES (:l, 'h', :k)";
        Transaction tr(first);
        first.exec(insert, {{"l", "Сидоров"}, {"k", LoginKey::fold("Сидоров")}});
        QString why;
        std::thread other([&] {
            why = failure([&] {
                Transaction t2(second);
                second.exec(insert, {{"l", "СИДОРОВ"}, {"k", LoginKey::fold("СИДОРОВ")}});
                t2.commit();
            });
        });
        QTest::qWait(300);  // the other insert is now waiting on the first's row
        tr.commit();
        other.join();
        QCOMPARE(why, QString("Такой логин уже занят"));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts WHERE Login = 'сидоров'").toInt(), 1);
    }

    // Values the file refuses are refused here in the same words, and nothing is stored.
    void refusedValues_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("long name")
            << "Name" << QString(101, QChar(0x0416)) << "Поле «Имя» длиннее 100 знаков";
        QTest::newRow("long hash")
            << "Password" << QString(256, 'x') << "Поле «Пароль» длиннее 255 знаков";
        // libpq would send only what comes before the NUL.
        QTest::newRow("NUL in a name") << "Surname" << QString("Пе") + QChar(0) + "тров"
                                       << "Недопустимый знак (NUL) в поле «Фамилия»";
        QTest::newRow("text in a mark") << "g1"
                                        << "пять"
                                        << "Поле «Глава 1»: нужно целое число";
    }
    void refusedValues() {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, message);
        TestEnv env;
        const int id = env.addAccount("petrov", "pw", 1);
        const auto before = env.rows("SELECT * FROM accounts");
        const QString why = failure([&] {
            env.sql(QString("UPDATE accounts SET \"%1\" = :v WHERE ID = :id").arg(column),
                    {{"v", value}, {"id", id}});
        });
        QVERIFY2(why.startsWith(message.left(message.indexOf("»") + 1)), qPrintable(why));
        QCOMPARE(env.rows("SELECT * FROM accounts"), before);
    }

    // A learners' computer connects with a role that reads everything but may change only
    // the account it proved, and never the bank, the commands or the administrator's hash.
    void learnersRoleChangesOnlyItsOwnAccount() {
        TestEnv env;
        const int mine = env.addAccount("mine", "my-pw", 1);
        const int theirs = env.addAccount("theirs", "their-pw", 1);
        Database learner;
        learner.openServer(PgServer::instance().learnerConninfo(env.serverDb()),
                           PgServer::instance().learnerPassword());
        const QString denied = "Нет прав на изменение таблицы";
        const QStringList forbidden = {
            "UPDATE test SET pravilno = 'A'",
            "DELETE FROM test",
            "INSERT INTO commands (id, command) VALUES (99, 'rm')",
            "UPDATE meta SET value = 'x' WHERE key = 'admin_password_hash'",
            "DELETE FROM accounts",
            "UPDATE accounts SET Login = 'stolen'",
            "SELECT * FROM account_keys",
        };
        for (const QString& sql : forbidden)
            QVERIFY2(failure([&] { learner.exec(sql); }).startsWith(denied), qPrintable(sql));

        // Before any sign-in no account is its own; a wrong password proves nothing.
        const QString progress = "UPDATE accounts SET progress = 5 WHERE ID = :id";
        QCOMPARE(learner.exec(progress, {{"id", mine}}), 0);
        QCOMPARE(failure([&] { learner.claimAccount(mine, "mine", "my-pw"); }), QString());
        // The first proof set the key; another password for the same account is refused.
        Database intruder;
        intruder.openServer(PgServer::instance().learnerConninfo(env.serverDb()),
                            PgServer::instance().learnerPassword());
        QVERIFY(failure([&] {
                    intruder.claimAccount(mine, "mine", "guess");
                }).startsWith("Сервер базы данных не подтвердил"));
        QCOMPARE(intruder.exec(progress, {{"id", mine}}), 0);

        QCOMPARE(learner.exec(progress, {{"id", mine}}), 1);
        QCOMPARE(learner.exec(progress, {{"id", theirs}}), 0);
        learner.exec(
            "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) "
            "VALUES (:id, '2026-01-01', 1, 0, 1)",
            {{"id", mine}});
        QVERIFY(failure([&] {
                    learner.exec(
                        "INSERT INTO attempts (account_id, test, right_count, total) "
                        "VALUES (:id, 1, 10, 10)",
                        {{"id", theirs}});
                }).startsWith(denied));
        QCOMPARE(env.scalar("SELECT progress FROM accounts WHERE ID = :id", {{"id", mine}}).toInt(),
                 5);
        QCOMPARE(
            env.scalar("SELECT progress FROM accounts WHERE ID = :id", {{"id", theirs}}).toInt(),
            1);
        QCOMPARE(env.scalar("SELECT count(*) FROM attempts").toInt(), 0);
        QCOMPARE(env.scalar("SELECT count(*) FROM trainer_games").toInt(), 1);

        // The proof outlives a dropped link: the connection proves it again on reconnecting.
        PgServer::instance().dropConnections(env.serverDb());
        QVERIFY(failure([&] {
                    learner.exec(progress, {{"id", mine}});
                }).startsWith("Нет связи с сервером базы данных"));
        QCOMPARE(learner.exec(progress, {{"id", mine}}), 1);
        QCOMPARE(learner.exec(progress, {{"id", theirs}}), 0);

        // A password the teacher sets anew drops the old proof. (The teacher's connection
        // was dropped too, and says so once.)
        QVERIFY(failure([&] { env.sql("SELECT 1"); }).startsWith("Нет связи"));
        env.sql("UPDATE accounts SET Password = 'new' WHERE ID = :id", {{"id", mine}});
        Database next;
        next.openServer(PgServer::instance().learnerConninfo(env.serverDb()),
                        PgServer::instance().learnerPassword());
        next.claimAccount(mine, "mine", "another");
        QCOMPARE(next.exec(progress, {{"id", mine}}), 1);
    }

    // Each connection's test in progress is its own.
    void testInProgressIsPrivate() {
        TestEnv env;
        Database a, b;
        env.connect(a);
        env.connect(b);
        a.exec("INSERT INTO temp_test (nomervopros, vopros_test, pravilno) VALUES (1, 'A?', 'A')");
        QCOMPARE(a.select("SELECT count(*) FROM temp_test").rows[0][0].toInt(), 1);
        QCOMPARE(b.select("SELECT count(*) FROM temp_test").rows[0][0].toInt(), 0);
        // A reconnected connection starts with an empty test of its own, not someone else's.
        PgServer::instance().dropConnections(env.serverDb());
        QVERIFY(!failure([&] { b.select("SELECT 1"); }).isEmpty());
        QCOMPARE(b.select("SELECT count(*) FROM temp_test").rows[0][0].toInt(), 0);
    }

    // A write cut off with the link leaves nothing half-done and says so; the next action
    // reconnects.
    void linkLostInsideTransaction() {
        TestEnv env;
        const int id = env.addAccount("petrov", "pw", 3);
        Database db;
        env.connect(db);
        const QString why = failure([&] {
            Transaction tr(db);
            db.exec("UPDATE accounts SET g3 = 5 WHERE ID = :id", {{"id", id}});
            PgServer::instance().dropConnections(env.serverDb());
            db.exec("UPDATE accounts SET progress = 4 WHERE ID = :id", {{"id", id}});
            tr.commit();
        });
        QVERIFY2(why.startsWith("Нет связи с сервером базы данных"), qPrintable(why));
        QVERIFY(failure([&] { env.sql("SELECT 1"); }).startsWith("Нет связи"));
        QVERIFY(env.scalar("SELECT g3 FROM accounts WHERE ID = :id", {{"id", id}}).isNull());
        QCOMPARE(db.exec("UPDATE accounts SET g3 = 4 WHERE ID = :id", {{"id", id}}), 1);

        // The server gone altogether: the same words, and back once it is.
        PgServer::instance().stop();
        const QString down = failure([&] { db.select("SELECT 1"); });
        PgServer::instance().start();
        QVERIFY2(down.startsWith("Нет связи с сервером базы данных"), qPrintable(down));
        QCOMPARE(db.select("SELECT g3 FROM accounts WHERE ID = :id", {{"id", id}}).rows[0][0],
                 QVariant(qint64(4)));
    }

    // mkbase leaves a server database holding the program's tables alone unless forced.
    void mkbaseRefusesToOverwrite() {
        TestEnv env;
        env.addAccount("stays", "pw", 4);
        auto mkbase = [&](const QStringList& extra) {
            QProcess p;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert("PGPASSWORD", PgServer::instance().password());
            p.setProcessEnvironment(e);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(TRIVESTA_MKBASE,
                    QStringList{"--schema", kSource + "/data/schema-postgresql.sql", "--seed",
                                kSource + "/tests/fixture", "--postgresql",
                                PgServer::instance().conninfo(env.serverDb())} +
                        extra);
            p.waitForFinished(60000);
            return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAll()));
        };
        const auto [code, out] = mkbase({});
        QCOMPARE(code, 1);
        QVERIFY2(out.contains("--force"), qPrintable(out));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts WHERE Login = 'stays'").toInt(), 1);
        // The server's reason when the role's password is wrong.
        {
            QProcess p;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert("PGPASSWORD", "wrong");
            p.setProcessEnvironment(e);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(TRIVESTA_MKBASE, {"--schema", kSource + "/data/schema-postgresql.sql", "--seed",
                                      kSource + "/tests/fixture", "--postgresql",
                                      PgServer::instance().conninfo(env.serverDb()), "--force"});
            p.waitForFinished(60000);
            QCOMPARE(p.exitCode(), 1);
            QVERIFY(QString::fromUtf8(p.readAll()).contains("password authentication failed"));
        }
        QVERIFY(failure([&] { env.sql("SELECT 1"); }).isEmpty());
        const auto [forced, log] = mkbase({"--force"});
        QVERIFY2(forced == 0, qPrintable(log));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts").toInt(), 0);
    }

    // A school's base.MDB goes over whole, in one transaction, with its counts; a server
    // database that already has learners is refused and keeps what it had.
    void migrateCopiesAFile() {
        TestEnv env;
        {
            Database file;
            file.open(env.dbFile(), "tomatogreen");
            file.exec(
                "INSERT INTO accounts (ID, Name, Login, Password, progress, g1, login_key) "
                "VALUES (7, 'Анна', 'Анна', 'h', 2, 90, 'анна')");
            file.exec(
                "INSERT INTO attempts (id, account_id, test, right_count, total, mark) "
                "VALUES (3, 7, 1, 9, 10, 5)");
            file.exec(
                "INSERT INTO attempt_answers (attempt_id, position, vopros_test, chosen, "
                "correct) VALUES (3, 1, 'Вопрос?', 'A', 'A')");
            file.exec(
                "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) "
                "VALUES (7, '2026-01-01', 3, 1, 2)");
            file.exec("DELETE FROM test WHERE glava = 8");
        }
        const int fileQuestions = [&] {
            Database file;
            file.open(env.dbFile(), "tomatogreen");
            return file.select("SELECT count(*) FROM test").rows[0][0].toInt();
        }();
        auto migrate = [&] {
            QProcess p;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert("PGPASSWORD", PgServer::instance().password());
            p.setProcessEnvironment(e);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(TRIVESTA_BINARY_DIR "/tools/trivesta-migrate",
                    {"--settings", env.folder() + "/none.ini", "--from", env.dbFile(), "--to",
                     PgServer::instance().conninfo(env.serverDb())});
            p.waitForFinished(60000);
            return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAll()));
        };
        const auto [code, out] = migrate();
        QVERIFY2(code == 0, qPrintable(out));
        QVERIFY2(out.contains("accounts 1, test " + QString::number(fileQuestions)),
                 qPrintable(out));
        QVERIFY2(out.contains("attempts 1, attempt_answers 1, trainer_games 1"), qPrintable(out));
        QCOMPARE(env.scalar("SELECT count(*) FROM test").toInt(), fileQuestions);
        const auto anna = env.rows("SELECT * FROM accounts WHERE Login = 'АННА'");
        QCOMPARE(anna.size(), 1);
        QCOMPARE(anna[0]["ID"].toInt(), 7);
        QCOMPARE(anna[0]["g1"].toInt(), 90);
        QCOMPARE(env.scalar("SELECT chosen FROM attempt_answers a JOIN attempts t ON t.id = "
                            "a.attempt_id WHERE t.account_id = 7")
                     .toString(),
                 QString("A"));
        // A new account goes after the copied ids.
        QVERIFY(env.addAccount("новый", "pw", 0) > 7);

        const auto [again, why] = migrate();
        QCOMPARE(again, 1);
        QVERIFY2(why.contains("уже есть записи учеников"), qPrintable(why));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts").toInt(), 2);
    }
};

TRIVESTA_TEST_MAIN(TestClassroom)
#include "tst_classroom.moc"
