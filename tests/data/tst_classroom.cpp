// The classroom server: what its schema guarantees, what a learners' computer may change,
// the test in progress private to each connection, and a link that drops mid-action.
#include <sys/stat.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <thread>

#include "CountSums.h"
#include "accounts/OwnPassword.h"
#include "accounts/Unit2.h"
#include "accounts/Unit3.h"
#include "admin/Unit10.h"
#include "admin/Unit11.h"
#include "app/Unit1.h"
#include "data/Accounts.h"
#include "data/AnswerCounts.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Errors.h"
#include "data/LoginKey.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "data/Values.h"
#include "support/PgServer.h"
#include "support/TestEnv.h"
#include "testing/Draw.h"
#include "testing/Grading.h"
#include "testing/Record.h"
#include "textbook/Unit7.h"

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

// A connection with the learners' computers' shared role.
Database& openRegistrar(const QString& database, Database& db) {
    db.openServer(PgServer::instance().learnerConninfo(database),
                  PgServer::instance().learnerPassword());
    return db;
}
Database& openRegistrar(const TestEnv& env, Database& db) {
    return openRegistrar(env.serverDb(), db);
}

// The temporary password given to `login` in a list the tools wrote.
QString listedPassword(const QString& list, const QString& login) {
    QFile f(list);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const QRegularExpression line("\tлогин: " + QRegularExpression::escape(login) +
                                  "\tпароль: (\\w{10})$");
    for (const QString& l : QString::fromUtf8(f.readAll()).split('\n')) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch()) return m.captured(1);
    }
    return QString();
}

// One of the program's tools run as the teacher runs it, with the owner's password unless
// `env` says otherwise; its exit code and what it said.
std::pair<int, QString> runTool(const QString& program, const QStringList& args,
                                const QList<std::pair<QString, QString>>& env = {}) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("PGPASSWORD", PgServer::instance().password());
    for (const auto& [name, value] : env) e.insert(name, value);
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// mkbase --upgrade on a classroom database, the new passwords into `list` when given.
std::pair<int, QString> upgradeServer(const QString& database, const QString& list = {}) {
    QStringList args{"--schema", kSource + "/data/schema-postgresql.sql", "--postgresql",
                     PgServer::instance().conninfo(database), "--upgrade"};
    if (!list.isEmpty()) args << "--passwords" << list;
    return runTool(TRIVESTA_MKBASE, args);
}

const QString kMigrate = QStringLiteral(TRIVESTA_BINARY_DIR "/tools/trivesta-migrate");

// A classroom database made from one of the fixture's schemas, as the owner.
QString serverFromFixture(const QString& schemaFile, const QString& rows) {
    const QString name = PgServer::instance().createEmptyDatabase();
    Database old;
    old.openServerForBuild(PgServer::instance().conninfo(name), PgServer::instance().password());
    QFile schema(kSource + "/tests/fixture/" + schemaFile);
    if (!schema.open(QIODevice::ReadOnly)) qFatal("no %s", qPrintable(schemaFile));
    old.execScript(QString::fromUtf8(schema.readAll()));
    old.execScript(rows);
    return name;
}

// A learner registered from a learners' computer and signed in with their own login.
qint64 signedIn(const TestEnv& env, Database& db, const QString& login, const QString& password) {
    openRegistrar(env, db);
    const qint64 id = Accounts::registerLearner(db, "Имя", "Фамилия", "ИТ-11", login, password,
                                                PasswordHash::make(password));
    try {
        if (id == 0 || !db.signInAs(Accounts::roleName(db, login), password))
            qFatal("no sign-in for %s", qPrintable(login));
    } catch (const DbError& e) {
        qFatal("sign-in of %s: %s", qPrintable(login), qPrintable(e.text()));
    }
    return id;
}

// What the teacher sees of the class: every row of the record and the bank.
using Snapshot = QList<QList<QVariantMap>>;
Snapshot snapshot(TestEnv& env) {
    Snapshot s;
    for (const char* t :
         {"accounts", "account_roles", "test", "commands", "meta", "attempts", "attempt_answers",
          "trainer_games", "answer_counts", "open_attempts", "open_answers"})
        s << env.rows(QString("SELECT * FROM %1 ORDER BY 1, 2").arg(t));
    s << env.rows("SELECT * FROM answers_to_count ORDER BY 1");
    s << env.rows(
        "SELECT rolname, rolcanlogin, rolconnlimit FROM pg_roles WHERE rolname LIKE 'tr%' "
        "ORDER BY 1");
    return s;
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

    // Registration from a learners' computer: through the server's function alone, with its
    // rules; every text argument stored as typed, never run.
    void registrationOnTheServer() {
        TestEnv env;
        Database reg;
        openRegistrar(env, reg);
        QVERIFY(reg.registrarOnly());
        const QString hostile = "x'); DROP TABLE accounts; --";
        const qint64 id =
            Accounts::registerLearner(reg, hostile, "Ro\"le", "$$; SELECT 1; $$",
                                      "O'Hara\"; DROP ROLE trivesta; --", "pass'word1", "h");
        QVERIFY(id > 0);
        const auto row = env.rows("SELECT * FROM accounts WHERE ID = :id", {{"id", id}});
        QCOMPARE(row.value(0)["Name"].toString(), hostile);
        QCOMPARE(row.value(0)["Group"].toString(), QString("$$; SELECT 1; $$"));
        // The same login in other letters is taken; the server says so with 0.
        QCOMPARE(Accounts::registerLearner(reg, "a", "b", "c", "o'hara\"; drop role trivesta; --",
                                           "password2", "h"),
                 0);
        QCOMPARE(failure([&] {
                     Accounts::registerLearner(reg, "a", "b", "c", "short", "1234567", "h");
                 }),
                 QString("Пароль должен быть не короче 8 знаков"));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts").toInt(), 1);
        // The learner's own login opens; the shared role's password or a wrong one does not.
        Database mine;
        openRegistrar(env, mine);
        const QString role = Accounts::roleName(mine, "O'HARA\"; DROP ROLE trivesta; --");
        QVERIFY(!mine.signInAs(role, PgServer::instance().learnerPassword()));
        QVERIFY(mine.registrarOnly());
        QVERIFY(mine.signInAs(role, "pass'word1"));
        QVERIFY(!mine.registrarOnly());
        QCOMPARE(mine.select("SELECT ID FROM accounts").rows, (QVector<QVector<QVariant>>{{id}}));

        // The teacher closes registration; then it is refused in plain words.
        env.sql("INSERT INTO meta (key, value) VALUES ('self_registration', 'off')");
        QCOMPARE(failure([&] {
                     Accounts::registerLearner(reg, "a", "b", "c", "closed", "password3", "h");
                 }),
                 QString("Регистрация закрыта: учётную запись выдаёт учитель"));
        env.sql("DELETE FROM meta WHERE key = 'self_registration'");
        // A flood from the shared role stops at the limit a minute (120 unless the teacher
        // set another).
        env.sql("INSERT INTO meta (key, value) VALUES ('registrations_per_minute', '30')");
        for (int i = 2; i <= 30; ++i)
            Accounts::registerLearner(reg, "a", "b", "c", QString("flood%1").arg(i), "password4",
                                      "h");
        QCOMPARE(failure([&] {
                     Accounts::registerLearner(reg, "a", "b", "c", "flood31", "password4", "h");
                 }),
                 QString("Слишком много регистраций за минуту: повторите через минуту"));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts").toInt(), 30);
    }

    // What a careful attacker tries, with the learners' computers' password and with a
    // learner's own: each refused, and the teacher's figures as they were.
    void attacksAreRefused_data() {
        QTest::addColumn<bool>("asLearner");
        QTest::addColumn<QString>("statement");
        const char* const both[] = {
            "SELECT pravilno FROM test WHERE false",
            "SELECT * FROM open_answers",
            "SELECT trivesta_answer(1, 'A')",
            "INSERT INTO temp_test (nomervopros, vopros_test) VALUES (1, 'x')",
            "DELETE FROM temp_test",
            "UPDATE temp_test SET pravilno = 'A'",
            "CREATE OR REPLACE VIEW public.temp_test AS SELECT 1 AS nomervopros",
            "UPDATE accounts SET g1 = 100",
            "UPDATE accounts SET exam = 40",
            "UPDATE accounts SET progress = 9",
            "UPDATE accounts SET commands_record = 999",
            "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) VALUES "
            "(trivesta_account(), '2026-01-01', 99, 0, 990)",
            "SELECT trivesta_game_finish(99, 0)",
            "SELECT * FROM meta",
            "SELECT value FROM meta WHERE key = 'admin_password_hash'",
            "SELECT * FROM account_roles",
            "SELECT * FROM registrations",
            "SELECT * FROM answer_counts",
            "SELECT * FROM answers_to_count",
            "DELETE FROM answers_to_count",
            "UPDATE answer_counts SET n = 0",
            "SELECT trivesta_uncount(ARRAY[1::bigint])",
            "UPDATE test SET pravilno = 'A'",
            "DELETE FROM test",
            "INSERT INTO commands (id, command) VALUES (99, 'rm')",
            "UPDATE meta SET value = 'x' WHERE key = 'admin_password_hash'",
            "DELETE FROM accounts",
            "INSERT INTO accounts (Login, Password) VALUES ('fake', 'x')",
            "UPDATE accounts SET Name = 'Взломщик'",
            "UPDATE accounts SET Surname = 'Взломщик'",
            "UPDATE accounts SET \"Group\" = 'Взлом'",
            "UPDATE accounts SET Login = 'stolen'",
            "UPDATE accounts SET Password = 'x'",
            "UPDATE accounts SET login_key = 'x'",
            "DELETE FROM attempts",
            "UPDATE attempts SET mark = 5",
            "UPDATE attempt_answers SET chosen = correct",
            "DELETE FROM trainer_games",
            "INSERT INTO attempts (account_id, test, right_count, total) VALUES (:other, 1, 10, "
            "10)",
            "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) VALUES "
            "(:other, '2026-01-01', 99, 0, 99)",
            "SELECT trivesta_set_password(:other, 'taken-over', false)",
            "SELECT trivesta_limit_role('trivesta')",
            "SELECT trivesta_count_answer()",
            "CREATE TABLE public.evil (a int)",
            "CREATE FUNCTION public.trivesta_role_name(t text, u text) RETURNS text LANGUAGE "
            "sql AS 'SELECT t'",
            "CREATE SCHEMA evil",
            "SET ROLE trivesta",
            "SET SESSION AUTHORIZATION trivesta",
            "ALTER ROLE trivesta_learners NOLOGIN",
            "GRANT trivesta_learners TO trivesta_learner",
            "DROP OWNED BY :otherRole",
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = :otherRole",
            "SELECT pg_read_file('postgresql.conf')",
            "COPY accounts TO STDOUT",
            "SELECT lo_import('/etc/passwd')",
        };
        for (const bool learner : {false, true})
            for (const char* sql : both)
                QTest::addRow("%s: %s", learner ? "learner" : "registrar", sql) << learner << sql;
        QTest::newRow("registrar: a temporary table")
            << false << "CREATE TEMP TABLE hog AS SELECT generate_series(1, 10)";
        QTest::newRow("registrar: the bank") << false << "SELECT pravilno FROM test WHERE false";
        QTest::newRow("registrar: a test in progress") << false << "SELECT * FROM temp_test";
        QTest::newRow("registrar: its own account")
            << false << "SELECT * FROM accounts WHERE false";
        QTest::newRow("registrar: a learner's password change")
            << false << "SELECT trivesta_change_password('12345678')";
    }
    void attacksAreRefused() {
        QFETCH(bool, asLearner);
        QFETCH(QString, statement);
        TestEnv env;
        Database other, attacker;
        const qint64 otherId = signedIn(env, other, "Другой", "other-password");
        // Another learner's test in progress and their session, which nobody else may see
        // or end.
        env.sql("UPDATE accounts SET progress = 1 WHERE ID = :id", {{"id", otherId}});
        other.select("SELECT * FROM trivesta_draw(1)");
        const QVariant otherSession = other.select("SELECT pg_backend_pid()").rows[0][0];
        if (asLearner)
            signedIn(env, attacker, "Взломщик", "attacker-pw");
        else
            openRegistrar(env, attacker);
        const Snapshot before = snapshot(env);
        const QVariantMap params = {
            {"other", otherId},
            {"otherRole", Accounts::roleName(attacker, "Другой")},
        };
        QVariantMap used;
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            if (statement.contains(":" + it.key())) used.insert(it.key(), it.value());
        // DROP OWNED and SET take no parameters: the role's name goes in as a quoted name.
        QString sql = statement;
        if (sql.startsWith("DROP OWNED")) {
            sql.replace(":otherRole", DataValues::quoted(used.take("otherRole").toString()));
        }
        const QString why = failure([&] { attacker.select(sql, used); });
        QVERIFY2(!why.isEmpty(), qPrintable("not refused: " + statement));
        QVERIFY2(!why.contains("синтаксическая") && !why.contains("syntax"), qPrintable(why));
        QCOMPARE(snapshot(env), before);
        QCOMPARE(other.select("SELECT count(*) FROM temp_test").rows[0][0].toInt(), 10);
        QCOMPARE(other.select("SELECT pg_backend_pid()").rows[0][0], otherSession);
    }

    // A signed-in learner sees and changes their own account and record alone, whatever
    // their session does to its search_path; the limits are their login's.
    void learnerSeesOnlyTheirOwn() {
        TestEnv env;
        Database mine, theirs;
        const qint64 me = signedIn(env, mine, "Мой", "my-password");
        const qint64 them = signedIn(env, theirs, "Чужой", "their-password");
        env.sql(
            "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) VALUES "
            "(:id, '2026-01-01', 1, 0, 1)",
            {{"id", them}});
        QCOMPARE(mine.select("SELECT ID FROM accounts").rows, (QVector<QVector<QVariant>>{{me}}));
        QCOMPARE(mine.select("SELECT count(*) FROM trainer_games").rows[0][0].toInt(), 0);
        // The introduction's first step is the one change of progress a learner may make.
        const QString progress = "UPDATE accounts SET progress = 1 WHERE ID = :id";
        QCOMPARE(mine.exec(progress, {{"id", them}}), 0);
        QCOMPARE(mine.exec(progress, {{"id", me}}), 1);

        // A table of its own named like the server's, first in its search_path, fools
        // none of the server's functions.
        mine.execScript(
            "SET search_path = pg_temp, public; CREATE TEMP TABLE account_roles (account_id "
            "bigint, role_name text, must_change boolean)");
        mine.exec("INSERT INTO account_roles VALUES (:them, current_user, false)",
                  {{"them", them}});
        QCOMPARE(mine.select("SELECT trivesta_account()").rows[0][0].toLongLong(), me);
        QCOMPARE(
            mine.exec("UPDATE public.accounts SET progress = 6 WHERE ID = :id", {{"id", them}}), 0);
        // A second session of the same learner cannot reach the first one's test.
        Database again;
        QVERIFY(
            openRegistrar(env, again).signInAs(Accounts::roleName(again, "Мой"), "my-password"));
        const QString schema =
            mine.select("SELECT nspname FROM pg_namespace WHERE oid = pg_my_temp_schema()")
                .rows[0][0]
                .toString();
        QVERIFY(!failure([&] {
                     again.select("SELECT * FROM " + schema + ".account_roles");
                 }).isEmpty());

        QCOMPARE(env.scalar("SELECT progress FROM accounts WHERE ID = :id", {{"id", them}}).toInt(),
                 0);
        QCOMPARE(env.scalar("SELECT progress FROM accounts WHERE ID = :id", {{"id", me}}).toInt(),
                 1);
        const QString limits = mine.select(
                                       "SELECT current_setting('statement_timeout') || ' ' || "
                                       "current_setting('idle_in_transaction_session_timeout')")
                                   .rows[0][0]
                                   .toString();
        QCOMPARE(limits, QString("15s 1min"));
        QCOMPARE(env.scalar("SELECT rolconnlimit FROM pg_roles WHERE rolname = :r",
                            {{"r", Accounts::roleName(mine, "Мой")}})
                     .toInt(),
                 4);
    }

    // Wrong passwords cost the guesser the server's delay each, and a reset by the teacher
    // leaves the old password useless.
    void guessingIsSlowAndResetsHold() {
        TestEnv env;
        Database mine;
        const qint64 id = signedIn(env, mine, "Гость", "right-password");
        Database guesser;
        openRegistrar(env, guesser);
        const QString role = Accounts::roleName(guesser, "Гость");
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 3; ++i) QVERIFY(!guesser.signInAs(role, QString("guess%1").arg(i)));
        QVERIFY2(t.elapsed() >= 3 * 200, qPrintable(QString::number(t.elapsed())));

        Database teacher;
        env.connect(teacher);
        Accounts::setServerPassword(teacher, id, "temporary-1", true);
        Database old, fresh;
        QVERIFY(!openRegistrar(env, old).signInAs(role, "right-password"));
        QVERIFY(openRegistrar(env, fresh).signInAs(role, "temporary-1"));
        QVERIFY(Accounts::mustChangePassword(fresh));
        QCOMPARE(failure([&] { Accounts::changeOwnPassword(fresh, "short"); }),
                 QString("Пароль должен быть не короче 8 знаков"));
        Accounts::changeOwnPassword(fresh, "my-own-password");
        QVERIFY(!Accounts::mustChangePassword(fresh));
        Database last;
        QVERIFY(openRegistrar(env, last).signInAs(role, "my-own-password"));
        // Deleting the account closes its login, even while it is signed in, and its open
        // sessions find no account of theirs.
        env.sql("DELETE FROM accounts WHERE ID = :id", {{"id", id}});
        QCOMPARE(env.scalar("SELECT count(*) FROM pg_roles WHERE rolname = :r AND rolcanlogin",
                            {{"r", role}})
                     .toInt(),
                 0);
        // (refused outright once the login is gone, or no row while a closed one is kept)
        QString left;
        const QString why = failure(
            [&] { left = last.select("SELECT count(*) FROM accounts").rows[0][0].toString(); });
        QVERIFY2(why.isEmpty() ? left == "0" : why.startsWith("Нет прав"), qPrintable(why + left));
        Database late;
        QVERIFY(!openRegistrar(env, late).signInAs(role, "my-own-password"));
        // The same login registered again gets a login anew.
        Database again;
        QVERIFY(Accounts::registerLearner(openRegistrar(env, again), "a", "b", "c", "гость",
                                          "new-password", "h") > 0);
        QVERIFY(again.signInAs(role, "new-password"));
        QCOMPARE(again.select("SELECT count(*) FROM accounts").rows[0][0].toInt(), 1);
    }

    // Any role may change its own password and its own session defaults, and nothing short of
    // a superuser forbids it: the shared role doing so would lock every learners' computer
    // out. The teacher's program puts both back when it starts; the teacher's tool gives the
    // role a new password, which is kept and put back in turn.
    void sharedRoleIsMended() {
        TestEnv env;
        struct Restore {
            const TestEnv& env;
            ~Restore() {
                Database owner;
                env.connect(owner);
                owner.exec("ALTER ROLE trivesta_learner PASSWORD 'learner-pw'");
            }
        } restore{env};
        auto attack = [&](const QString& password) {
            Database attacker;
            attacker.openServer(PgServer::instance().learnerConninfo(env.serverDb()), password);
            for (const QString& sql :
                 {QString("ALTER ROLE CURRENT_USER PASSWORD 'only-i-know'"),
                  QString("ALTER ROLE CURRENT_USER SET default_transaction_read_only = on"),
                  "ALTER ROLE CURRENT_USER IN DATABASE " + DataValues::quoted(env.serverDb()) +
                      " SET search_path = ''"}) {
                // What PostgreSQL lets every role do to itself.
                const QString why = failure([&] { attacker.exec(sql); });
                QVERIFY2(why.isEmpty(), qPrintable(sql + ": " + why));
            }
        };
        auto registers = [&](const QString& password, const QString& login) {
            Database reg;
            const QString refused = failure([&] {
                reg.openServer(PgServer::instance().learnerConninfo(env.serverDb()), password);
            });
            if (!refused.isEmpty()) return refused;
            // Registered, with the role's own limit back.
            const QString limit =
                reg.select("SELECT current_setting('statement_timeout')").rows[0][0].toString();
            const qint64 id =
                Accounts::registerLearner(reg, "a", "b", "c", login, "password1", "h");
            return limit + (id > 0 ? " registered" : " refused");
        };
        attack(PgServer::instance().learnerPassword());
        {
            QSettings st(Settings::fileName(), QSettings::IniFormat);
            st.setValue("database/user", "trivesta_learner");
            st.setValue("database/password", PgServer::instance().learnerPassword());
        }
        {
            // A learners' computer cannot start, and says who can mend it.
            TDM learners;
            const QString why = failure([&] { learners.DataModuleCreate(); });
            QVERIFY2(why.contains("password authentication failed") &&
                         why.contains("учитель восстанавливает его"),
                     qPrintable(why));
        }
        {
            QSettings st(Settings::fileName(), QSettings::IniFormat);
            st.setValue("database/user", "trivesta");
            st.setValue("database/password", PgServer::instance().password());
        }
        env.start();  // the teacher's program
        QCOMPARE(registers(PgServer::instance().learnerPassword(), "after-mend"),
                 QString("5s registered"));

        auto tool = [&](const QString& role, const QString& password) {
            return runTool(
                kMigrate,
                {"--to", PgServer::instance().conninfo(env.serverDb()), "--learner-role", role},
                {{"TRIVESTA_LEARNER_PASSWORD", password}});
        };
        // Never the teacher's own role.
        const auto [refused, why] = tool("trivesta", "x");
        QCOMPARE(refused, 1);
        QVERIFY2(why.contains("не общая роль"), qPrintable(why));
        QVERIFY(failure([&] { env.sql("SELECT 1"); }).isEmpty());
        const auto [code, out] = tool("trivesta_learner", "new-shared-pw");
        QVERIFY2(code == 0, qPrintable(out));
        QVERIFY(!failure([&] {
                     Database old;
                     openRegistrar(env, old);
                 }).isEmpty());
        // Struck again during the lesson: the teacher opening the administration mends it.
        attack("new-shared-pw");
        Password->Show();
        Password->sEdit1->setText("tomatogreen");
        click(Password->sButton1);
        QVERIFY(testredaktor->isVisible());
        QCOMPARE(registers("new-shared-pw", "after-tool"), QString("5s registered"));
        Database teacher;
        env.connect(teacher);
        // A role kept but dropped since, or the teacher's own, is left alone.
        env.sql(
            "INSERT INTO shared_roles VALUES ('gone', 'SCRAM-SHA-256$x'), ('trivesta', "
            "'SCRAM-SHA-256$y')");
        QCOMPARE(Accounts::mendSharedRoles(teacher), 1);
        QVERIFY(failure([&] {
                    Database again;
                    env.connect(again);
                }).isEmpty());
        // The kept verifier is the server's salted one, never the password; nobody but the
        // teacher reads it.
        const QString kept =
            env.scalar("SELECT verifier FROM shared_roles WHERE role_name = 'trivesta_learner'")
                .toString();
        QVERIFY2(kept.startsWith("SCRAM-SHA-256$4096:") && !kept.contains("new-shared-pw"),
                 qPrintable(kept));
        QCOMPARE(tool("trivesta_learner", PgServer::instance().learnerPassword()).first, 0);
        Database learner;
        signedIn(env, learner, "Ученик", "learner-pw-9");
        QVERIFY(!failure([&] { learner.select("SELECT * FROM shared_roles"); }).isEmpty());
        QVERIFY(!failure([&] { learner.select("SELECT trivesta_mend_shared_roles()"); }).isEmpty());
    }

    // A classroom database of the previous release upgrades in place: every account, mark
    // and record kept, the shared role cut down to registering, and each learner in on a
    // temporary password of their own.
    void upgradeOfPreviousRelease() {
        TestEnv env;
        // What that release's mkbase and its learners left in it.
        const QString name = serverFromFixture(
            "classroom-previous.sql",
            QString("INSERT INTO meta (key, value) VALUES ('admin_password_hash', '%1');")
                    .arg(PasswordHash::make("tomatogreen")) +
                "INSERT INTO test (id_test, vopros_test, a, b, pravilno, glava) VALUES "
                "(1, 'Вопрос?', 'да', 'нет', 'A', 1);"
                "INSERT INTO accounts (id, name, surname, \"Group\", login, password, progress, "
                "g1, login_key) VALUES (1, 'Анна', 'Иванова', 'ИТ-11', 'anna', 'h', 2, 5, "
                "'anna'), (2, 'Пётр', 'Петров', 'ИТ-12', 'Пётр', 'plain', 0, NULL, 'пётр');"
                "INSERT INTO attempts (id, account_id, test, right_count, total, mark) VALUES "
                "(1, 1, 1, 9, 10, 5);"
                "INSERT INTO attempt_answers (attempt_id, position, question_id, chosen, "
                "correct) VALUES (1, 1, 1, 'A', 'A');"
                "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) "
                "VALUES (1, '2026-01-01', 3, 1, 2);"
                "INSERT INTO account_keys VALUES (1, 'key');"
                "GRANT SELECT ON accounts, test, commands, meta, attempts, attempt_answers, "
                "trainer_games TO trivesta_learner;"
                "GRANT INSERT (name, surname, \"Group\", login, password, login_key) ON "
                "accounts TO trivesta_learner;"
                "GRANT UPDATE (password, progress, g1, exam, commands_record) ON accounts TO "
                "trivesta_learner;"
                "GRANT INSERT ON attempts, attempt_answers, trainer_games TO trivesta_learner;");
        Database teacher;
        teacher.openServer(PgServer::instance().conninfo(name), PgServer::instance().password());
        auto everything = [&] {
            QList<QVector<QVector<QVariant>>> all;
            for (const char* t :
                 {"accounts", "commands", "attempts", "attempt_answers", "trainer_games"})
                all << teacher.select(QString("SELECT * FROM %1 ORDER BY 1, 2").arg(t)).rows;
            all << teacher.select("SELECT * FROM meta WHERE key <> 'schema_version' ORDER BY 1")
                       .rows;
            // The counts as they were; the upgrade adds the discrimination's sums beside.
            all << teacher.select("SELECT question_id, chosen, correct, n FROM answer_counts").rows;
            // The bank as it was; the upgrade adds its own columns beside.
            all << teacher
                       .select(
                           "SELECT id_test, vopros_test, a, b, c, d, e, pravilno, glava, page "
                           "FROM test ORDER BY 1")
                       .rows;
            return all;
        };
        const auto before = everything();
        const QString list = env.folder() + "/upgrade.txt";
        const auto [code, out] = upgradeServer(name, list);
        QVERIFY2(code == 0, qPrintable(out));
        QVERIFY2(out.contains("только регистрировать может роль trivesta_learner"),
                 qPrintable(out));
        QVERIFY(failure([&] { teacher.select("SELECT 1"); }).isEmpty());
        QCOMPARE(everything(), before);
        QCOMPARE(keptSums(teacher), sumsFromAnswers(teacher));
        QCOMPARE(keptSums(teacher).value(1), (QVector<qint64>{1, 1, 9, 81, 9}));
        QVERIFY(teacher.select("SELECT to_regclass('account_keys')").rows[0][0].isNull());

        Database shared;
        openRegistrar(name, shared);
        QVERIFY(shared.registrarOnly());
        QVERIFY(!failure([&] { shared.select("SELECT * FROM accounts"); }).isEmpty());
        for (const auto& [login, id] : {std::pair{QString("anna"), 1}, {QString("Пётр"), 2}}) {
            const QString password = listedPassword(list, login);
            QVERIFY2(!password.isEmpty(), qPrintable(login));
            Database learner;
            QVERIFY(openRegistrar(name, learner)
                        .signInAs(Accounts::roleName(learner, login.toUpper()), password));
            QVERIFY(Accounts::mustChangePassword(learner));
            QCOMPARE(learner.select("SELECT ID FROM accounts").rows,
                     (QVector<QVector<QVariant>>{{qint64(id)}}));
        }
        const auto [again, said] = upgradeServer(name, env.folder() + "/again.txt");
        QCOMPARE(again, 0);
        QVERIFY2(said.contains("уже обновлена"), qPrintable(said));
        // The shared role's password is not known to the upgrade: the teacher is told how.
        QVERIFY2(out.contains("пароль роли trivesta_learner не запомнен"), qPrintable(out));
        QCOMPARE(teacher.select("SELECT count(*) FROM shared_roles").rows[0][0].toInt(), 0);
    }

    // A database of this release made before the shared role's password was kept gets the
    // table and the functions that keep it, and loses nothing.
    void upgradeKeepsTheSharedRole() {
        TestEnv env;
        const QString name = PgServer::instance().createEmptyDatabase();
        QFile file(kSource + "/data/schema-postgresql.sql");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString schema = QString::fromUtf8(file.readAll());
        const qsizetype shared =
            schema.indexOf("-- The learners' computers' shared role, kept as the teacher set it.");
        QVERIFY(shared > 0);
        Database teacher;
        teacher.openServerForBuild(PgServer::instance().conninfo(name),
                                   PgServer::instance().password());
        teacher.execScript(schema.left(shared));
        teacher.exec("GRANT trivesta_registrars TO trivesta_learner");
        teacher.exec(
            "INSERT INTO accounts (name, login, password, progress, g1) VALUES ('Анна', 'anna', "
            "'h', 2, 80)");
        const auto before = teacher.select("SELECT * FROM accounts").rows;
        const auto [code, out] = upgradeServer(name, env.folder() + "/p.txt");
        QVERIFY2(code == 0 && out.contains("обновлена") && !out.contains("уже обновлена"),
                 qPrintable(out));
        QVERIFY2(out.contains("пароль роли trivesta_learner не запомнен"), qPrintable(out));
        QCOMPARE(teacher.select("SELECT * FROM accounts").rows, before);
        QCOMPARE(Accounts::mendSharedRoles(teacher), 0);
        QVERIFY(!QFile::exists(env.folder() + "/p.txt"));
        const auto [again, said] = upgradeServer(name, env.folder() + "/p.txt");
        QCOMPARE(again, 0);
        QVERIFY2(said.contains("уже обновлена"), qPrintable(said));
    }

    // A database of this edition's first form, whose trigger counted every answer at each
    // finish, upgrades in place: the trigger goes, the counts are made again exact with the
    // discrimination's sums beside them, and nothing else changes; no passwords are given.
    void upgradeOfCountsKeptAtFinish() {
        TestEnv env;
        const QString name = serverFromFixture(
            "classroom-v5.sql",
            "INSERT INTO test (id_test, vopros_test, a, b, pravilno, glava) VALUES "
            "(1, 'Вопрос?', 'да', 'нет', 'A', 1), (2, 'Второй?', 'да', 'нет', 'B', 1);"
            "INSERT INTO accounts (id, name, surname, login, password, progress, g1) VALUES "
            "(1, 'Анна', 'Иванова', 'anna', 'h', 2, 60), (2, 'Пётр', 'Петров', 'petr', 'h', "
            "1, NULL);"
            "INSERT INTO account_roles VALUES (1, 'trv_anna', false);"
            "INSERT INTO attempts (id, account_id, test, right_count, total, mark) VALUES "
            "(1, 1, 1, 6, 10, 60), (2, 2, 1, 1, 10, NULL), (3, 1, 1, 2, 10, NULL);"
            "INSERT INTO attempt_answers (attempt_id, position, question_id, chosen, correct) "
            "VALUES (1, 1, 1, 'A', 'A'), (1, 2, 2, 'B', 'B'), (2, 1, 1, 'C', 'A'), "
            "(2, 2, 2, NULL, 'B'), (3, 1, 2, 'B', 'B'), (3, 2, 99, 'D', 'E');");
        Database teacher;
        teacher.openServer(PgServer::instance().conninfo(name), PgServer::instance().password());
        auto everything = [&] {
            QList<QVector<QVector<QVariant>>> all;
            for (const char* t : {"accounts", "account_roles", "test", "attempts",
                                  "attempt_answers", "trainer_games"})
                all << teacher.select(QString("SELECT * FROM %1 ORDER BY 1, 2").arg(t)).rows;
            all << teacher.select("SELECT * FROM meta WHERE key <> 'schema_version' ORDER BY 1")
                       .rows;
            all << teacher
                       .select(
                           "SELECT question_id, chosen, correct, n FROM answer_counts "
                           "ORDER BY 1, 2, 3")
                       .rows;
            return all;
        };
        const auto before = everything();
        QCOMPARE(before.last().size(), 5);  // the old trigger counted every answer
        const QString list = env.folder() + "/none.txt";
        const auto [code, out] = upgradeServer(name, list);
        QVERIFY2(code == 0, qPrintable(out));
        QVERIFY2(out.contains("обновлена"), qPrintable(out));
        QVERIFY(!QFile::exists(list));
        QVERIFY(failure([&] { teacher.select("SELECT 1"); }).isEmpty());
        QCOMPARE(everything(), before);
        QCOMPARE(keptSums(teacher), sumsFromAnswers(teacher));
        QCOMPARE(keptSums(teacher).value(2), (QVector<qint64>{3, 2, 9, 41, 8}));
        QCOMPARE(teacher.select("SELECT count(*) FROM answers_to_count").rows[0][0].toInt(), 0);
        QCOMPARE(teacher
                     .select("SELECT count(*) FROM pg_trigger WHERE tgrelid = "
                             "'attempt_answers'::regclass AND NOT tgisinternal")
                     .rows[0][0]
                     .toInt(),
                 0);
        QCOMPARE(teacher.select("SELECT value FROM meta WHERE key = 'schema_version'")
                     .rows[0][0]
                     .toString(),
                 QString("6"));
        // From now on an attempt waits to be counted, and the teacher's read has it at once.
        teacher.execScript(
            "INSERT INTO attempts (id, account_id, test, right_count, total) VALUES (4, 2, 1, "
            "1, 10); INSERT INTO attempt_answers (attempt_id, position, question_id, chosen, "
            "correct) VALUES (4, 1, 1, 'A', 'A')");
        QCOMPARE(teacher.select("SELECT count(*) FROM answers_to_count").rows[0][0].toInt(), 1);
        QCOMPARE(keptSums(teacher), sumsFromAnswers(teacher));
        const auto [again, said] = upgradeServer(name, list);
        QCOMPARE(again, 0);
        QVERIFY2(said.contains("уже обновлена"), qPrintable(said));
    }

    // A classroom database of the release before the open test's view (a session's own
    // temporary copy of it): the upgrade adds the view, and a test drawn before it carries on
    // after it from a new sign-in, its answers kept, with nothing else changed.
    void upgradeAddsTheOpenTestView() {
        TestEnv env;
        env.sql("DROP VIEW public.temp_test");
        Database before;
        const qint64 me = signedIn(env, before, "Старый", "old-password");
        QVERIFY(!before.serverKeepsTest());
        env.sql("UPDATE accounts SET progress = 1 WHERE ID = :id", {{"id", me}});
        Query q(&before, "q");
        Table temp(&before, "temp", "temp_test");
        QCOMPARE(Testing::drawQuestions(q, temp, false, 1, Testing::drawRandom()), 10);
        for (int i = 0; i < 3; ++i) {
            temp.MoveTo(i);
            temp.Edit();
            temp.FieldByName("vashotvet").SetAsString("B");
            temp.Post();
        }
        const Snapshot kept = snapshot(env);
        const auto [code, out] = upgradeServer(env.serverDb());
        QVERIFY2(code == 0 && out.contains("обновлена:"), qPrintable(out));
        QCOMPARE(snapshot(env), kept);
        // The session of before the upgrade keeps its own copy and works on.
        QCOMPARE(before.select("SELECT count(*) FROM temp_test WHERE vashotvet = 'B'")
                     .rows[0][0]
                     .toInt(),
                 3);
        Database after;
        QVERIFY(openRegistrar(env, after)
                    .signInAs(Accounts::roleName(after, "Старый"), "old-password"));
        QVERIFY(after.serverKeepsTest());
        Table shown(&after, "shown", "temp_test");
        shown.Open();
        QCOMPARE(shown.RecordCount(), 10);
        for (int i = 0; i < 10; ++i) {
            shown.MoveTo(i);
            QCOMPARE(shown.FieldByName("nomervopros").AsInteger(), i + 1);
            QCOMPARE(shown.FieldByName("vashotvet").AsString(), QString(i < 3 ? "B" : ""));
            QVERIFY(shown.FieldByName("pravilno").AsString().isEmpty());
            if (i >= 3) {
                shown.Edit();
                shown.FieldByName("vashotvet").SetAsString("A");
                shown.Post();
            }
        }
        QCOMPARE(env.scalar("SELECT count(*) FROM open_answers WHERE chosen IS NOT NULL").toInt(),
                 10);
        Testing::finishRight(after, shown);
        QCOMPARE(env.scalar("SELECT count(*) FROM attempt_answers").toInt(), 10);
        const auto [again, said] = upgradeServer(env.serverDb());
        QVERIFY2(again == 0 && said.contains("уже обновлена"), qPrintable(said));
    }

    // As README sets a classroom up: learners register and sign in through the windows of a
    // learners' computer, each then seeing and writing their own account alone; a wrong
    // password leaves the one signed in as it was.
    void learnersComputerRoad() {
        TestEnv env;
        {
            QSettings s(Settings::fileName(), QSettings::IniFormat);
            s.setValue("database/user", "trivesta_learner");
            s.setValue("database/password", PgServer::instance().learnerPassword());
        }
        env.start();
        Database& db = DM->ADOConnection_base;
        QVERIFY(db.registrarOnly());
        QVERIFY(!DM->accounts->Active());
        Main->Show();
        Registration->Show();
        const QStringList texts = {"Анна", "Иванова", "ИТ-11", "anna", "anna-password"};
        QLineEdit* edits[] = {Registration->sEdit1, Registration->sEdit2, Registration->sEdit3,
                              Registration->sEdit4, Registration->sEdit5};
        for (int i = 0; i < 5; ++i) edits[i]->setText(texts[i]);
        click(Registration->sButton1);
        QVERIFY2(env.boxes.isEmpty(), qPrintable(env.boxes.value(0).text));
        const int anna = env.scalar("SELECT ID FROM accounts WHERE Login = 'anna'").toInt();
        QCOMPARE(Authorization->current_user.user_id, anna);
        QVERIFY(!db.registrarOnly());
        QCOMPARE(Book->Label2->text(), QString("Здравствуйте, Анна Иванова!"));
        QCOMPARE(DM->accounts->RecordCount(), 1);
        // A password shorter than the server allows: said plainly, no account made.
        Registration->Show();
        for (int i = 0; i < 5; ++i) edits[i]->setText(texts[i] + "2");
        edits[4]->setText("short");
        click(Registration->sButton1);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].text, QString("Пароль должен быть не короче 8 знаков"));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts").toInt(), 1);
        env.boxes.clear();

        Database other;
        const int petr = int(signedIn(env, other, "Пётр", "petr-password"));
        Main->Show();
        Authorization->Show();
        Authorization->sEdit1->setText("ПЁТР");
        Authorization->sEdit2->setText("wrong-password");
        click(Authorization->sButton1);
        QCOMPARE(Authorization->current_user.user_id, anna);
        // The teacher gave him a temporary password: at sign-in he sets his own (a short one
        // is refused first).
        {
            Database teacher;
            env.connect(teacher);
            Accounts::setServerPassword(teacher, petr, "temporary-2", true);
        }
        const QStringList typed = {"short", "petr-own-password"};
        int asked = 0;
        std::function<void()> answer = [&] {
            auto* d = qobject_cast<TOwnPassword*>(QApplication::activeModalWidget());
            if (!d) return QTimer::singleShot(10, answer);
            d->edNew->setText(typed[asked]);
            d->edRepeat->setText(typed[asked]);
            ++asked;
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            if (asked < typed.size()) QTimer::singleShot(10, answer);
        };
        QTimer::singleShot(0, answer);
        Authorization->sEdit2->setText("temporary-2");
        click(Authorization->sButton1);
        QCOMPARE(Authorization->current_user.user_id, petr);
        QCOMPARE(asked, 2);
        QCOMPARE(env.boxes.size(), 2);
        QCOMPARE(env.boxes[0].text, QString("Пароль должен быть не короче 8 знаков"));
        QCOMPARE(env.boxes[1].text, QString("Пароль изменён"));
        env.boxes.clear();
        QVERIFY(!Accounts::mustChangePassword(db));
        Database own;
        QVERIFY(
            openRegistrar(env, own).signInAs(Accounts::roleName(own, "Пётр"), "petr-own-password"));
        QCOMPARE(DM->accounts->RecordCount(), 1);
        QCOMPARE(DM->accounts->FieldByName("ID").AsInteger(), petr);
        // The program's own progress step writes his row, and nobody else's.
        QCOMPARE(db.exec(Testing::progressStatement(petr)), 1);
        QCOMPARE(db.exec(Testing::progressStatement(anna)), 0);
        QVERIFY(env.boxes.isEmpty());
    }

    // On the teacher's computer (the owner's role): a registration gets its server login in
    // the same transaction, a reset is a temporary password the learner replaces, and the
    // server, not the stored hash, says whether a learner's password is right.
    void teachersComputerRoad() {
        TestEnv env;
        env.start();
        Database& db = DM->ADOConnection_base;
        QVERIFY(!db.learnersComputer());
        Main->Show();
        Registration->Show();
        QLineEdit* edits[] = {Registration->sEdit1, Registration->sEdit2, Registration->sEdit3,
                              Registration->sEdit4, Registration->sEdit5};
        const QStringList texts = {"Мария", "Орлова", "ИТ-11", "Мария", "short"};
        for (int i = 0; i < 5; ++i) edits[i]->setText(texts[i]);
        const int shown = DM->accounts->RecordCount();
        click(Registration->sButton1);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].text, QString("Пароль должен быть не короче 8 знаков"));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts WHERE Login = 'мария'").toInt(), 0);
        QCOMPARE(DM->accounts->RecordCount(), shown);
        env.boxes.clear();
        edits[4]->setText("maria-password");
        click(Registration->sButton1);
        QVERIFY2(env.boxes.isEmpty(), qPrintable(env.boxes.value(0).text));
        const qint64 maria =
            env.scalar("SELECT ID FROM accounts WHERE Login = 'мария'").toLongLong();
        QCOMPARE(DM->accounts->RecordCount(), shown + 1);
        // She signs in on a learners' computer with the password she chose.
        const QString role = Accounts::roleName(db, "МАРИЯ");
        {
            Database learner;
            QVERIFY(openRegistrar(env, learner).signInAs(role, "maria-password"));
            QVERIFY(!Accounts::mustChangePassword(learner));
        }

        // The teacher's reset: a temporary password, replaced at her next sign-in on a
        // learners' computer; then the teacher's computer no longer takes it either.
        Accounts::setServerPassword(db, maria, "temporary-3", true);
        env.sql("UPDATE accounts SET Password = :h WHERE ID = :id",
                {{"h", PasswordHash::make("temporary-3")}, {"id", maria}});
        {
            Database learner;
            QVERIFY(!openRegistrar(env, learner).signInAs(role, "maria-password"));
            QVERIFY(learner.signInAs(role, "temporary-3"));
            QVERIFY(Accounts::mustChangePassword(learner, maria));
            Accounts::changeOwnPassword(learner, maria, "maria-own-1", PasswordHash::make("x"));
        }
        auto signIn = [&](const QString& password) {
            Authorization->current_user.user_id = 0;
            Main->Show();
            Authorization->Show();
            Authorization->sEdit1->setText("мария");
            Authorization->sEdit2->setText(password);
            click(Authorization->sButton1);
            return Authorization->current_user.user_id;
        };
        QCOMPARE(signIn("temporary-3"), 0);
        QCOMPARE(signIn("x"), 0);
        QCOMPARE(signIn("maria-own-1"), int(maria));
        QVERIFY(env.boxes.isEmpty());

        // A temporary password used on the teacher's computer asks for her own there too.
        Accounts::setServerPassword(db, maria, "temporary-4", true);
        std::function<void()> answer = [&] {
            auto* d = qobject_cast<TOwnPassword*>(QApplication::activeModalWidget());
            if (!d) return QTimer::singleShot(10, answer);
            d->edNew->setText("maria-own-2");
            d->edRepeat->setText("maria-own-2");
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        };
        QTimer::singleShot(0, answer);
        QCOMPARE(signIn("temporary-4"), int(maria));
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].text, QString("Пароль изменён"));
        QVERIFY(!Accounts::mustChangePassword(db, maria));
        const QString hash =
            env.scalar("SELECT Password FROM accounts WHERE ID = :id", {{"id", maria}}).toString();
        QVERIFY(PasswordHash::verify(hash, "maria-own-2"));
        Database learner;
        QVERIFY(!openRegistrar(env, learner).signInAs(role, "temporary-4"));
        QVERIFY(learner.signInAs(role, "maria-own-2"));
    }

    // On a learner's own login the server draws under its access rule, keeps each answer
    // as given, and grades what it kept; nothing the learner's copy says counts, a test lost
    // with the link carries on, and one never finished is no attempt.
    void serverGradesTheTest() {
        TestEnv env;
        Database db;
        const qint64 me = signedIn(env, db, "Ученица", "learner-pw-1");
        QVERIFY(db.serverGrades());
        env.sql("UPDATE accounts SET progress = 1 WHERE ID = :id", {{"id", me}});
        QVERIFY(failure([&] {
                    db.select("SELECT * FROM trivesta_draw(2)");
                }).startsWith("Этот тест ещё не открыт"));
        QMap<qint64, QString> right;
        for (const QVariantMap& r : env.rows("SELECT id_test, pravilno FROM test"))
            right[r["id_test"].toLongLong()] = r["pravilno"].toString();

        Query q(&db, "q");
        Table temp(&db, "temp", "temp_test");
        QVector<qint64> ids;
        QCOMPARE(Testing::drawQuestions(q, temp, false, 1, Testing::drawRandom(), &ids), 10);
        QCOMPARE(db.select("SELECT count(*) FROM temp_test WHERE pravilno IS NOT NULL")
                     .rows[0][0]
                     .toInt(),
                 0);
        // Seven right, three wrong, written as the test panel writes them.
        for (int i = 0; i < 10; ++i) {
            temp.MoveTo(i);
            const QString ok = right.value(ids[temp.FieldByName("nomervopros").AsInteger() - 1]);
            temp.Edit();
            temp.FieldByName("vashotvet").SetAsString(i < 7 ? ok : (ok == "A" ? "B" : "A"));
            temp.Post();
        }
        // The server goes away and comes back: the test is there as it was, answers too.
        PgServer::instance().dropConnections(env.serverDb());
        QVERIFY(!failure([&] { db.select("SELECT 1"); }).isEmpty());
        QVERIFY(!failure([&] { env.sql("SELECT 1"); }).isEmpty());  // the teacher's too
        QCOMPARE(db.select("SELECT count(*) FROM temp_test WHERE vashotvet IS NOT NULL")
                     .rows[0][0]
                     .toInt(),
                 10);
        // The test shown here takes no right answers, and grading reads none from it.
        QVERIFY(!failure([&] { db.exec("UPDATE temp_test SET pravilno = vashotvet"); }).isEmpty());
        temp.Refresh();
        QCOMPARE(Testing::finishRight(db, temp), 7);
        const auto mine =
            env.rows("SELECT progress, g1 FROM accounts WHERE ID = :id", {{"id", me}});
        QCOMPARE(mine[0]["progress"].toInt(), 2);
        // The trainer's game counts only as the server timed it.
        const QString refused = "Результат тренажёра не принят";
        QVERIFY(failure([&] { Record::storeGame(db, q, int(me), 5, 1, 45); }).startsWith(refused));
        Record::startGame(db);
        QVERIFY(failure([&] { Record::storeGame(db, q, int(me), 5, 1, 45); }).startsWith(refused));
        Record::startGame(db);
        env.sql("UPDATE open_games SET started = now() - interval '31 seconds'");
        QVERIFY(
            failure([&] { Record::storeGame(db, q, int(me), 60, 1, 595); }).startsWith(refused));
        Record::startGame(db);
        env.sql("UPDATE open_games SET started = now() - interval '31 seconds'");
        QCOMPARE(Record::storeGame(db, q, int(me), 5, 1, 45), 1);
        QCOMPARE(
            env.scalar("SELECT commands_record FROM accounts WHERE ID = :id", {{"id", me}}).toInt(),
            45);
        QCOMPARE(env.scalar("SELECT count(*) FROM trainer_games").toInt(), 1);
        QCOMPARE(mine[0]["g1"].toInt(), 70);
        const auto attempt =
            env.rows("SELECT * FROM attempts WHERE account_id = :id", {{"id", me}});
        QCOMPARE(attempt.size(), 1);
        QCOMPARE(attempt[0]["right_count"].toInt(), 7);
        QCOMPARE(attempt[0]["mark"].toInt(), 70);
        QCOMPARE(env.scalar("SELECT count(*) FROM attempt_answers WHERE attempt_id = :a AND "
                            "chosen = correct",
                            {{"a", attempt[0]["id"]}})
                     .toInt(),
                 7);
        // The finish wrote no count: the attempt waits for the teacher's program, whose read
        // has it all the same; the learner's connection never folds.
        QCOMPARE(env.scalar("SELECT count(*) FROM answer_counts").toInt(), 0);
        QCOMPARE(env.scalar("SELECT attempt_id FROM answers_to_count"), attempt[0]["id"]);
        QCOMPARE(AnswerCounts::foldSome(db), AnswerCounts::Step::Done);
        QVERIFY(!AnswerCounts::fold(db));
        QCOMPARE(env.scalar("SELECT count(*) FROM answers_to_count").toInt(), 1);
        Database teacher;
        teacher.openServer(PgServer::instance().conninfo(env.serverDb()),
                           PgServer::instance().password());
        QCOMPARE(keptSums(teacher), sumsFromAnswers(teacher));
        QVERIFY(AnswerCounts::fold(teacher));
        QCOMPARE(env.scalar("SELECT count(*) FROM answers_to_count").toInt(), 0);
        QCOMPARE(env.scalar("SELECT sum(n) FROM answer_counts").toInt(), 10);
        QCOMPARE(keptSums(teacher), sumsFromAnswers(teacher));
        // The learner's review reads the right answers once the attempt is finished.
        QCOMPARE(db.select("SELECT count(*) FROM attempt_answers").rows[0][0].toInt(), 10);
        QVERIFY(failure([&] { Testing::finishRight(db, temp); }).startsWith("Нет начатого теста"));

        // A test lost with the link and never finished stays open, and is no attempt.
        QCOMPARE(Testing::drawQuestions(q, temp, false, 2, Testing::drawRandom()), 10);
        PgServer::instance().dropConnections(env.serverDb());
        QVERIFY(!failure([&] { db.select("SELECT 1"); }).isEmpty());
        QVERIFY(!failure([&] { env.sql("SELECT 1"); }).isEmpty());  // the teacher's too
        QCOMPARE(env.scalar("SELECT count(*) FROM attempts").toInt(), 1);
        QCOMPARE(env.scalar("SELECT count(*) FROM open_attempts").toInt(), 1);
        // Nobody else can answer or finish it.
        Database other;
        signedIn(env, other, "Другая", "learner-pw-2");
        QVERIFY(failure([&] {
                    other.select("SELECT trivesta_answer(1, 'A')");
                }).startsWith("Нет начатого теста"));
        QVERIFY(failure([&] {
                    other.select("SELECT * FROM trivesta_finish()");
                }).startsWith("Нет начатого теста"));
        QCOMPARE(env.scalar("SELECT count(*) FROM open_answers WHERE chosen IS NOT NULL").toInt(),
                 0);
    }

    // The teacher makes a class from a list, each learner with a temporary password, and
    // closes registration from the learners' computers.
    void classFromAList() {
        TestEnv env;
        auto tool = [&](const QStringList& args) {
            return runTool(
                kMigrate,
                QStringList{"--to", PgServer::instance().conninfo(env.serverDb())} + args);
        };
        auto write = [&](const QString& name, const QByteArray& text) {
            QFile f(env.folder() + "/" + name);
            f.open(QIODevice::WriteOnly);
            f.write(text);
            return f.fileName();
        };
        const QString bad = write("bad.csv", "Иванова;Анна;ИТ-11\nПетров Пётр\n");
        const auto [refused, why] = tool({"--class", bad, "--passwords", env.folder() + "/b.txt"});
        QCOMPARE(refused, 1);
        QVERIFY2(why.contains("строка 2: нужны фамилия, имя и группа"), qPrintable(why));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts").toInt(), 0);
        QVERIFY(!QFile::exists(env.folder() + "/b.txt"));

        const QString good =
            write("class.csv", "Иванова;Анна;ИТ-11\r\nИванова;Алла;ИТ-11\n\nПетров,Пётр,ИТ-12\n");
        const QString list = env.folder() + "/class.txt";
        const auto [code, out] = tool({"--class", good, "--passwords", list});
        QVERIFY2(code == 0, qPrintable(out));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts").toInt(), 3);
        for (const char* login : {"ИвановаА", "ИвановаА2", "ПетровП"}) {
            Database learner;
            QVERIFY2(openRegistrar(env, learner)
                         .signInAs(Accounts::roleName(learner, login), listedPassword(list, login)),
                     qPrintable(login));
            QVERIFY(Accounts::mustChangePassword(learner));
        }
        QCOMPARE(tool({"--registration", "off"}).first, 0);
        Database reg;
        QCOMPARE(failure([&] {
                     Accounts::registerLearner(openRegistrar(env, reg), "a", "b", "c", "new",
                                               "password1", "h");
                 }),
                 QString("Регистрация закрыта: учётную запись выдаёт учитель"));
        QCOMPARE(tool({"--registration", "on"}).first, 0);
        QVERIFY(Accounts::registerLearner(reg, "a", "b", "c", "new", "password1", "h") > 0);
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
        const QStringList build{"--schema",     kSource + "/data/schema-postgresql.sql",
                                "--seed",       kSource + "/tests/fixture",
                                "--postgresql", PgServer::instance().conninfo(env.serverDb())};
        auto mkbase = [&](const QStringList& extra) {
            return runTool(TRIVESTA_MKBASE, build + extra);
        };
        const auto [code, out] = mkbase({});
        QCOMPARE(code, 1);
        QVERIFY2(out.contains("--force"), qPrintable(out));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts WHERE Login = 'stays'").toInt(), 1);
        // The server's reason when the role's password is wrong.
        {
            const auto [wrong, said] =
                runTool(TRIVESTA_MKBASE, build + QStringList{"--force"}, {{"PGPASSWORD", "wrong"}});
            QCOMPARE(wrong, 1);
            QVERIFY(said.contains("password authentication failed"));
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
        auto migrate = [&](const QString& passwords) {
            return runTool(
                kMigrate,
                {"--settings", env.folder() + "/none.ini", "--from", env.dbFile(), "--to",
                 PgServer::instance().conninfo(env.serverDb()), "--passwords", passwords});
        };
        const QString list = env.folder() + "/passwords.txt";
        const auto [code, out] = migrate(list);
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
        // Every account got a temporary password, in a list only the teacher can read; with
        // it Анна signs in on her own login and is asked for a password of her own.
        struct stat st {};
        QCOMPARE(stat(QFile::encodeName(list).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QFile f(list);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        const QRegularExpressionMatch m =
            QRegularExpression("Анна \\(\\)\tлогин: Анна\tпароль: (\\w{10})").match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        Database annaDb;
        QVERIFY(
            openRegistrar(env, annaDb).signInAs(Accounts::roleName(annaDb, "анна"), m.captured(1)));
        QVERIFY(Accounts::mustChangePassword(annaDb));
        QCOMPARE(annaDb.select("SELECT g1 FROM accounts").rows[0][0].toInt(), 90);
        // A new account goes after the copied ids.
        QVERIFY(env.addAccount("новый", "pw", 0) > 7);

        const QString second = env.folder() + "/second.txt";
        const auto [again, why] = migrate(second);
        QCOMPARE(again, 1);
        QVERIFY2(why.contains("уже есть записи учеников"), qPrintable(why));
        QCOMPARE(env.scalar("SELECT count(*) FROM accounts").toInt(), 2);
        QVERIFY(!QFile::exists(second));
    }
};

TRIVESTA_TEST_MAIN(TestClassroom)
#include "tst_classroom.moc"
