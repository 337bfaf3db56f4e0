// The builder of base.MDB, the password tool and the settings they share with the program.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "data/AdminPassword.h"
#include "data/Database.h"
#include "data/Migration.h"
#include "data/Settings.h"

// Runs the command-line tools mkbase, trivesta-migrate and trivesta-passwd as real processes, then
// checks their exit codes, their messages and the files they leave behind. The static helpers
// start a tool, write its input files and read results back, opening the database through the
// program's own Database class, so the tools and the program have to agree on format and password.
// Other tests call Settings and PasswordHash directly in this process. The settings path set
// through Settings::setFileForTests is state shared by the tests: one that redirects it goes back
// to the normal lookup with an empty QString at its end. A tool process does not see that
// redirection and is given its settings file with --settings.
class TestTools : public QObject {
    Q_OBJECT

    struct Run {
        // The value is -1 when the tool did not start or crashed, which matches none of the exit
        // codes 0, 1 and 2 that the tests expect.
        int code;
        QString out, err;
    };

    // Runs one tool to its end and collects both output streams as UTF-8, since the messages
    // compared are Russian. The input is written in one go, so a tool that prompts finds its
    // answers already waiting.
    static Run run(const QString& tool, const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        p.start(QStringLiteral(TRIVESTA_BINARY_DIR "/tools/") + tool, args);
        if (!p.waitForStarted()) return {-1, {}, "did not start"};
        p.write(input);
        // Closing the channel gives the tool end of input, so one that asks for more lines than it
        // was given gets an end instead of waiting.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // Returns only the permission bits, for example 0600, with the file type masked off. A failing
    // stat gives -1, which equals no mode.
    static int modeOf(const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    static QString schema() { return QStringLiteral(TRIVESTA_SOURCE_DIR "/data/schema.sql"); }
    static QString fixtureSeed() { return QStringLiteral(TRIVESTA_SOURCE_DIR "/tests/fixture"); }
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    static QByteArray bytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole file. QVERIFY returns from the function it stands in, which is why this
    // one is void; after a failure the calling test still goes on to its next line.
    static void write(const QString& file, const QByteArray& text) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Opens the file anew on each call and gives the first column of the first row, so it sees
    // what a tool process has just written. With no rows the QVariant is invalid and turns into 0
    // or an empty string. A wrong password surfaces as the DbError thrown by open.
    static QVariant scalar(const QString& db, const QString& sql,
                           const QString& password = Settings::kDefaultPassword) {
        Database d;
        d.open(db, password);
        ResultSet rs = d.select(sql);
        return rs.rows.isEmpty() ? QVariant() : rs.rows.first().value(0);
    }

private Q_SLOTS:
    void buildsFromSeed() {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so this also requires mkbase to create the parent
        // directory of its output.
        const QString out = dir.filePath("sub/base.MDB");
        Run r = run("mkbase", {"--schema", schema(), "--seed", fixtureSeed(), "--out", out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(!r.err.contains("предупреждение"),
                 qPrintable(r.err));  // the fixture meets every minimum
        QCOMPARE(scalar(out, "SELECT count(*) FROM test").toInt(), 102);
        QCOMPARE(scalar(out, "SELECT count(*) FROM test WHERE glava = 3").toInt(), 12);
        // Five distinct values mean that each of the answers A to E is the right one somewhere in
        // the fixture.
        QCOMPARE(scalar(out, "SELECT count(DISTINCT pravilno) FROM test").toInt(), 5);
        // OFFSET 6 skips six rows, so this is the seventh question of chapter 3, "3.07". It shows
        // that id_test follows the order of the seed.
        QCOMPARE(
            scalar(out,
                   "SELECT vopros_test FROM test WHERE glava = 3 ORDER BY id_test LIMIT 1 OFFSET 6")
                .toString(),
            QString("Вопрос 3.07"));
        // A count of 19 in a range of 19 ids leaves no gap, given that mkbase refuses a repeated
        // id (see "command twice" below).
        QCOMPARE(scalar(out, "SELECT count(*) FROM commands WHERE id BETWEEN 1 AND 19").toInt(),
                 19);
        QCOMPARE(scalar(out, "SELECT command FROM commands WHERE id = 3").toString(),
                 QString("cd .."));
        QCOMPARE(scalar(out, "SELECT count(*) FROM accounts").toInt(), 0);
        // The file holds a salted verifier, never the password itself.
        QVERIFY(!bytes(out).contains(Settings::kDefaultPassword));
        // The ".building" file must be gone after a successful build; malformedSeed asks the same
        // of a failed one.
        QVERIFY(!QFile::exists(out + ".building"));
        // The current schema, the default administrator password's hash, and a file only
        // its owner reads.
        QCOMPARE(scalar(out, "SELECT value FROM meta WHERE key = 'schema_version'").toString(),
                 QString::number(Migration::kCurrentVersion));
        // The hash is salted, so it cannot be compared with a fixed string and has to go through
        // verify.
        QVERIFY(PasswordHash::verify(
            scalar(out, "SELECT value FROM meta WHERE key = 'admin_password_hash'").toString(),
            "tomatogreen"));
        QCOMPARE(modeOf(out), 0600);
    }

    // A password given with --password replaces the default rather than joining it: the file opens
    // with the one and throws with the other. The Cyrillic letters also check that the argument
    // keeps its encoding on the way to the tool.
    void ownPassword() {
        QTemporaryDir dir;
        const QString out = dir.filePath("base.MDB");
        QCOMPARE(run("mkbase", {"--schema", schema(), "--seed", fixtureSeed(), "--out", out,
                                "--password", "Кот-42"})
                     .code,
                 0);
        QCOMPARE(scalar(out, "SELECT count(*) FROM commands", "Кот-42").toInt(), 19);
        Database d;
        QVERIFY_THROWS_EXCEPTION(DbError, d.open(out, Settings::kDefaultPassword));
    }

    void keepsExistingDatabase() {
        QTemporaryDir dir;
        const QString out = dir.filePath("base.MDB");
        QCOMPARE(run("mkbase", {"--schema", schema(), "--seed", fixtureSeed(), "--out", out}).code,
                 0);
        {
            // The block destroys the Database before the bytes are read below, so the snapshot is
            // taken with no connection of this test open. The added account is the mark that tells
            // the old file from a rebuilt one.
            Database d;
            d.open(out, Settings::kDefaultPassword);
            d.exec("INSERT INTO accounts (Login) VALUES ('anna')");
        }
        const QByteArray before = bytes(out);
        Run keep = run("mkbase", {"--schema", schema(), "--seed", fixtureSeed(), "--out", out,
                                  "--if-missing"});
        QCOMPARE(keep.code, 0);
        QVERIFY2(keep.out.contains("оставлен"), qPrintable(keep.out));
        // Equal bytes are a stronger check than counting the account: the file was not rewritten
        // at all.
        QCOMPARE(bytes(out), before);
        // Without a flag an existing file is an error, and stays as it was.
        Run refuse = run("mkbase", {"--schema", schema(), "--seed", fixtureSeed(), "--out", out});
        QCOMPARE(refuse.code, 1);
        QVERIFY2(refuse.err.contains("--force"), qPrintable(refuse.err));
        QCOMPARE(bytes(out), before);
        // --force builds it afresh, with the mode the old file had.
        QVERIFY(::chmod(QFile::encodeName(out).constData(), 0660) == 0);
        QCOMPARE(
            run("mkbase", {"--schema", schema(), "--seed", fixtureSeed(), "--out", out, "--force"})
                .code,
            0);
        // The account "anna" is gone, so the file was really built again and not just left in
        // place.
        QCOMPARE(scalar(out, "SELECT count(*) FROM accounts").toInt(), 0);
        // A new file gets 0600, as buildsFromSeed shows, so 0660 can only have come from the file
        // that was replaced.
        QCOMPARE(modeOf(out), 0660);
    }

    // The package's upgrade step: a file of the first release is brought up to date once.
    void migrateTool() {
        QTemporaryDir dir;
        const QString db = dir.filePath("base.MDB");
        QVERIFY(QFile::copy(TRIVESTA_SOURCE_DIR "/tests/fixture/base-v1.MDB", db));
        // QFile::copy carries the permissions of the source along, so a read-only fixture would
        // give a copy that the tool could not write.
        QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The settings file named here does not exist, which keeps the run independent of any
        // settings on the machine.
        const QStringList args = {"--settings", dir.filePath("none.ini"), "--db", db};
        Run first = run("trivesta-migrate", args);
        QVERIFY2(first.code == 0, qPrintable(first.err));
        QVERIFY2(first.out.contains(
                     QString("обновлён с версии 1 до %1").arg(Migration::kCurrentVersion)) &&
                     first.out.contains("«ИВАНОВ»"),
                 qPrintable(first.out));
        // The suffix is the version the file had before the upgrade, here 1.
        QVERIFY(QFile::exists(db + ".bak-1"));
        // A second run on the upgraded file must succeed and report no change, so the step can be
        // repeated without harm.
        Run second = run("trivesta-migrate", args);
        QCOMPARE(second.code, 0);
        QVERIFY2(second.out.contains("ничего не изменено"), qPrintable(second.out));
        Run missing = run("trivesta-migrate", {"--db", dir.filePath("nosuch.MDB")});
        QCOMPARE(missing.code, 1);
        QVERIFY2(missing.err.contains("Не найден файл базы данных"), qPrintable(missing.err));
    }

    // Builds a small seed that uses the freedoms of the format: comments, blank lines, a continued
    // question, CRLF line ends, optional keys and several files. Ids run on across the files in
    // name order, so a.questions gives questions 1 and 2, and b.questions gives 3 and 4.
    void seedFormat() {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("seed"));
        write(dir.filePath("seed/a.questions"),
              "# comment\n\nglava: 2\nq: Первая строка\n  вторая строка\n# a comment inside\na: "
              "A1\nb: B1\nc: C1\nd: D1\n"
              "e: E1\nok: E\n\n\nglava: 9\r\nq: Q2\r\na: 1\r\nb: 2\r\nc: 3\r\nd: 4\r\ne: 5\r\nok: "
              "A\r\n");
        // Page 12 has no file in the content folder made below and is still accepted, because it
        // names no place. Page 13 names one after the #, so 13.html has to contain that id.
        write(dir.filePath("seed/b.questions"),
              "glava: 1\nq: Третий\na: a\nb: b\nc: c\nd: d\ne: e\nok: C\npage: 12\n\n"
              "glava: 1\nkind: output\nq: Четвёртый\na: a\nb: b\nc: c\nd: d\ne: e\nok: D\n"
              "page: 13#kernel-version\n");
        // Only command 1 is given, which leads to the warning about id 2 checked below.
        write(dir.filePath("seed/commands.tsv"),
              "# id\tcommand\tdiscription\taccept\n1\tls -l\tПодробный список\tflags=la\n");
        QDir().mkpath(dir.filePath("content"));
        write(dir.filePath("content/13.html"),
              "<h2 id=\"kernel-version\">uname</h2><p id='other'>…</p>");
        const QString out = dir.filePath("base.MDB");
        Run r = run("mkbase", {"--schema", schema(), "--seed", dir.filePath("seed"), "--content",
                               dir.filePath("content"), "--out", out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Short banks are built, with a warning that names what falls short.
        QVERIFY2(r.err.contains("нет команды с id 2"), qPrintable(r.err));
        // The inner SELECT fixes the order in which group_concat joins the texts. The continued
        // line loses its indent and is joined with a line break, and the comment inside the record
        // leaves no trace.
        QCOMPARE(scalar(out,
                        "SELECT group_concat(vopros_test, '|') FROM (SELECT vopros_test FROM test "
                        "ORDER BY id_test)")
                     .toString(),
                 QString("Первая строка\nвторая строка|Q2|Третий|Четвёртый"));
        // Question 2 is the CRLF record with "ok: A" and "glava: 9". A carriage return kept in
        // either value would spoil "A9".
        QCOMPARE(scalar(out, "SELECT pravilno || glava FROM test WHERE id_test = 2").toString(),
                 QString("A9"));
        // The teaching page is optional: absent stays NULL; so is the place on it.
        QCOMPARE(scalar(out, "SELECT count(page) || ':' || sum(page) FROM test").toString(),
                 QString("2:25"));
        // quote() makes empty values visible: an empty string shows as '' and a NULL would show as
        // the word NULL. Questions 1 to 3 therefore hold empty strings, the third even though it
        // has a page, and only the fourth has a place.
        QCOMPARE(scalar(out,
                        "SELECT group_concat(quote(anchor), '|') FROM (SELECT anchor FROM test "
                        "ORDER BY id_test)")
                     .toString(),
                 QString("''|''|''|'kernel-version'"));
        QCOMPARE(scalar(out, "SELECT discription || '|' || accept FROM commands WHERE id = 1")
                     .toString(),
                 QString("Подробный список|flags=la"));
    }

    // Each row puts one fault into an otherwise valid seed file and names the start of the
    // expected message, as file:line:. A fault in a key line itself, such as an unknown or
    // repeated key, is reported at that line; a bad or missing value is reported at the first line
    // of its question.
    void malformedSeed_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("where");
        const QByteArray good = "glava: 1\nq: Q\na: a\nb: b\nc: c\nd: d\ne: e\nok: B\n";
        QTest::newRow("no ok") << "x.questions"
                               << good + "\nglava: 1\nq: Q\na: a\nb: b\nc: c\nd: d\ne: e\n"
                               << "x.questions:10:";
        QTest::newRow("lower-case letter")
            << "x.questions" << QByteArray(good).replace("ok: B", "ok: b") << "x.questions:1:";
        // This letter looks like the Latin B but is a different character, so an eye check of the
        // seed file would not find it.
        QTest::newRow("Cyrillic В")
            << "x.questions" << QByteArray(good).replace("ok: B", "ok: В") << "x.questions:1:";
        QTest::newRow("glava not a number")
            << "x.questions" << QByteArray(good).replace("glava: 1", "glava: one")
            << "x.questions:1:";
        // Chapter 10 is refused, while seedFormat builds a question of chapter 9.
        QTest::newRow("glava out of range")
            << "x.questions" << QByteArray(good).replace("glava: 1", "glava: 10")
            << "x.questions:1:";
        QTest::newRow("page not a number")
            << "x.questions" << QByteArray(good).replace("ok: B", "ok: B\npage: первая")
            << "x.questions:1:";
        QTest::newRow("page not in the map")
            << "x.questions" << QByteArray(good).replace("ok: B", "ok: B\npage: 19")
            << "x.questions:1: страницы 19 нет в оглавлении";
        QTest::newRow("page of a test")
            << "x.questions" << QByteArray(good).replace("ok: B", "ok: B\npage: 18")
            << "x.questions:1: страницы 18 нет в оглавлении";
        QTest::newRow("place not on the page")
            << "x.questions" << QByteArray(good).replace("ok: B", "ok: B\npage: 13#other-one")
            << "x.questions:1: на странице 13 нет элемента с id «other-one»";
        // The id "known" does exist, but on page 13. The row proves that a place is looked up on
        // its own page and not among the ids of all pages.
        QTest::newRow("place on another page")
            << "x.questions" << QByteArray(good).replace("ok: B", "ok: B\npage: 12#known")
            << "x.questions:1: на странице 12 нет элемента с id «known»";
        QTest::newRow("empty place")
            << "x.questions" << QByteArray(good).replace("ok: B", "ok: B\npage: 13#")
            << "x.questions:1: после # нужен id";
        QTest::newRow("unknown kind")
            << "x.questions" << QByteArray(good).replace("ok: B", "ok: B\nkind: remember")
            << "x.questions:1: kind должно быть apply, output или recall";
        QTest::newRow("unknown key")
            << "x.questions" << QByteArray(good).replace("e: e", "f: e") << "x.questions:7:";
        QTest::newRow("repeated key")
            << "x.questions" << QByteArray(good).replace("e: e", "a: e") << "x.questions:7:";
        // An indented line continues the value before it; as the first line of the file it has
        // nothing to continue.
        QTest::newRow("stray continuation") << "x.questions"
                                            << "  orphan\n" + good << "x.questions:1:";
        // The answer is 2001 characters long. The search text "a: a" occurs only in the answer
        // line, since "glava: 1" does not contain it.
        QTest::newRow("too long") << "x.questions"
                                  << QByteArray(good).replace("a: a", "a: " + QByteArray(2001, 'a'))
                                  << "x.questions:1:";
        QTest::newRow("command without tabs")
            << "commands.tsv" << QByteArray("1\tls\tСписок\n2 pwd Путь\n") << "commands.tsv:2:";
        QTest::newRow("command id")
            << "commands.tsv" << QByteArray("x\tls\tСписок\n") << "commands.tsv:1:";
        QTest::newRow("command twice")
            << "commands.tsv" << QByteArray("1\tls\tА\n1\tpwd\tБ\n") << "commands.tsv:2:";
    }
    // Qt Test calls this once for each row of malformedSeed_data. The seed folder holds just the
    // one bad file, so the message can come from nowhere else, and a refused seed must leave
    // neither a database nor a ".building" file.
    void malformedSeed() {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, where);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("seed"));
        write(dir.filePath("seed/" + file), text);
        QDir().mkpath(dir.filePath("content"));
        // Only page 13 has an id; page 12 exists without one. The rows about places depend on this
        // difference.
        write(dir.filePath("content/13.html"), "<h2 id=\"known\">…</h2>");
        write(dir.filePath("content/12.html"), "<p>no ids here</p>");
        const QString out = dir.filePath("base.MDB");
        Run r = run("mkbase", {"--schema", schema(), "--seed", dir.filePath("seed"), "--content",
                               dir.filePath("content"), "--out", out});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(where), qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
        QVERIFY(!QFile::exists(out + ".building"));
    }

    // Tells two kinds of failure apart by exit code: 2 for a command line that makes no sense,
    // with options missing or contradicting each other, and 1 for a valid one whose work fails,
    // here because the seed folder does not exist.
    void badArguments() {
        QTemporaryDir dir;
        QCOMPARE(run("mkbase", {"--schema", schema()}).code, 2);
        QCOMPARE(run("mkbase", {"--schema", schema(), "--seed", fixtureSeed(), "--out",
                                dir.filePath("b"), "--force", "--if-missing"})
                     .code,
                 2);
        Run r = run("mkbase", {"--schema", schema(), "--seed", dir.filePath("none"), "--out",
                               dir.filePath("b")});
        QCOMPARE(r.code, 1);
        QVERIFY(!QFile::exists(dir.filePath("b")));
    }

    void settingsDefaults() {
        QTemporaryDir dir;
        Settings::setFileForTests(dir.filePath("t.ini"));
        QCOMPARE(Settings::fileName(), dir.filePath("t.ini"));
        QCOMPARE(Settings::databasePassword(), QString("tomatogreen"));
        // With no settings file yet, the password falls back to the default and the hash to an
        // empty string.
        QCOMPARE(Settings::configuredAdminHash(), QString());
        Settings::setDatabasePassword("db-2");
        QCOMPARE(Settings::databasePassword(), QString("db-2"));
        // The database password sits in a file that only its owner reads.
        QCOMPARE(QFile::permissions(dir.filePath("t.ini")) & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        // An older release's administrator hash is read back for the upgrade; a value that
        // is no hash is none.
        const QString h = PasswordHash::make("старый");
        {
            // QSettings may hold changes back in memory; its destructor at the end of the block
            // writes them out, so the file is complete before Settings reads it.
            QSettings ini(dir.filePath("t.ini"), QSettings::IniFormat);
            ini.setValue("admin/password_hash", h);  // as the older release wrote it
        }
        QCOMPARE(Settings::configuredAdminHash(), h);
        write(dir.filePath("t.ini"), "[admin]\npassword_hash=plain\n");
        QCOMPARE(Settings::configuredAdminHash(), QString());
        // A settings file that is there but unreadable stops everything, with its name.
        QFile::setPermissions(dir.filePath("t.ini"), QFile::Permissions());
        // Root may read a file whatever its permission bits say, so the check is passed over
        // there.
        if (QFileInfo(dir.filePath("t.ini")).isReadable()) {
            qInfo("running as root: an unreadable file cannot be made here");
        } else {
            // A plain try block is used because the message must be examined too: it has to name
            // the file. QFAIL is reached only if nothing was thrown.
            try {
                Settings::databasePassword();
                QFAIL("an unreadable settings file was taken for defaults");
            } catch (const AppError& e) {
                QVERIFY2(e.text().contains("t.ini") && e.text().contains("недоступен"),
                         qPrintable(e.text()));
            }
        }
        QFile::setPermissions(dir.filePath("t.ini"), QFile::ReadOwner | QFile::WriteOwner);
        // An empty name ends the redirection, and the per-user path is used again.
        Settings::setFileForTests(QString());
        QVERIFY(Settings::fileName().endsWith("/Trivesta/trivesta.ini"));
    }

    // A settings file beside the program serves every user of the machine and keeps the
    // permissions its installer gave it.
    void machineWideSettings() {
        // No redirection may be active here, since this test is about the normal lookup.
        Settings::setFileForTests(QString());
        const QString machine = Settings::machineFileName();
        QCOMPARE(machine, QCoreApplication::applicationDirPath() + "/trivesta.ini");
        QFile::remove(machine);  // left by an earlier run that crashed
        // An empty file is enough: its mere presence beside the program makes Settings choose it
        // over the per-user one.
        write(machine, "");
        QFile::setPermissions(
            machine, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QCOMPARE(Settings::fileName(), machine);
        Settings::setDatabasePassword("Школа-7");
        // The results are collected first and checked after the file is removed. A failing QVERIFY
        // returns at once, and a file left beside the test program would be picked up as the
        // settings of later tests.
        const bool shared = (QFile::permissions(machine) & QFile::ReadOther) != 0;
        const QString read = Settings::databasePassword();
        QFile::remove(machine);
        QVERIFY(shared);
        QCOMPARE(read, QString("Школа-7"));
        QVERIFY(Settings::fileName().endsWith("/Trivesta/trivesta.ini"));
    }

    void passwordHashes() {
        const QString h = PasswordHash::make("секрет");
        QVERIFY(PasswordHash::looksLikeHash(h));
        QVERIFY(PasswordHash::verify(h, "секрет"));
        QVERIFY(!PasswordHash::verify(h, "Секрет"));
        // The same password gives a different hash each time, so two hashes must never be compared
        // to see whether the passwords agree.
        QVERIFY(h != PasswordHash::make("секрет"));  // salted
        QVERIFY(!PasswordHash::verify("", "секрет"));
        // The start looks like a hash but the rest cannot be parsed; that counts as a wrong
        // password.
        QVERIFY(!PasswordHash::verify("$argon2id$broken", "секрет"));
        QVERIFY(!PasswordHash::looksLikeHash("секрет"));
    }

    // The administrator password lives in the database: the tool writes its hash there,
    // exactly and case-sensitively, and nothing of it in the settings.
    void passwdAdmin() {
        QTemporaryDir dir;
        const QString ini = dir.filePath("t.ini"), db = dir.filePath("base.MDB");
        // The tool changes the file it is given, so it works on a copy of the fixture.
        QVERIFY(QFile::copy(TRIVESTA_FIXTURE_DB, db));
        QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        Settings::setFileForTests(ini);
        // Opens the database again for each question, so the answer reflects what the tool has
        // written meanwhile. The database password comes from the redirected settings, which is
        // the default as long as the ini file does not exist.
        auto check = [&](const QString& typed) {
            Database d;
            d.open(db, Settings::databasePassword());
            return AdminPassword::check(d, typed);
        };
        QVERIFY(check("tomatogreen"));  // every new database starts with the default
        QVERIFY(!check("Tomatogreen"));
        QVERIFY(!check("tomatogreen "));
        QVERIFY(!check(""));
        // The tool reads the new password and its repetition from standard input, one per line,
        // and must not echo either of them.
        Run r =
            run("trivesta-passwd", {"admin", "--settings", ini, "--db", db}, "Новый-1\nНовый-1\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(!(r.out + r.err).contains("Новый-1"));
        QVERIFY(check("Новый-1"));
        QVERIFY(!check("новый-1"));
        QVERIFY(!check("tomatogreen"));
        // Both outcomes are right: the tool may leave the settings file uncreated, or the file may
        // exist without a hash in it.
        QVERIFY(!QFile::exists(ini) || !bytes(ini).contains("password_hash"));
        QVERIFY(!bytes(db).contains("Новый-1"));
        // A mismatch or an empty password changes nothing.
        QCOMPARE(run("trivesta-passwd", {"admin", "--settings", ini, "--db", db}, "a\nb\n").code,
                 1);
        // The two empty lines agree with each other, so this is refused for being empty and not as
        // a mismatch. In the next run the input ends before the repetition.
        QCOMPARE(run("trivesta-passwd", {"admin", "--settings", ini, "--db", db}, "\n\n").code, 1);
        QCOMPARE(
            run("trivesta-passwd", {"admin", "--settings", ini, "--db", db}, "only-once\n").code,
            1);
        QVERIFY(check("Новый-1"));
        // A value in meta that is no hash opens nothing (it is never compared in clear).
        {
            Database d;
            d.open(db, Settings::databasePassword());
            d.exec("UPDATE meta SET value = 'plain' WHERE key = 'admin_password_hash'");
            QVERIFY(!AdminPassword::check(d, "plain"));
        }
        Settings::setFileForTests(QString());
    }

    // Changing the database password touches two places that must stay in step: the file itself
    // and the password stored in the settings. The test checks both, then puts them out of step on
    // purpose.
    void passwdDatabase() {
        QTemporaryDir dir;
        const QString ini = dir.filePath("t.ini"), db = dir.filePath("base.MDB");
        QVERIFY(QFile::copy(TRIVESTA_FIXTURE_DB, db));
        QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        Run r = run("trivesta-passwd", {"database", "--settings", ini, "--db", db},
                    "green-2\ngreen-2\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(!(r.out + r.err).contains("green-2"));
        Settings::setFileForTests(ini);
        QCOMPARE(Settings::databasePassword(), QString("green-2"));
        QCOMPARE(scalar(db, "SELECT count(*) FROM test", "green-2").toInt(), 102);
        Database d;
        QVERIFY_THROWS_EXCEPTION(DbError, d.open(db, Settings::kDefaultPassword));
        // With the setting out of step with the file, nothing is changed.
        Settings::setDatabasePassword("wrong");
        const QByteArray before = bytes(db);
        // The settings now say "wrong" while the file still opens with "green-2". The tool takes
        // the current password from the settings, so it fails before changing anything, and the
        // bytes stay equal.
        r = run("trivesta-passwd", {"database", "--settings", ini, "--db", db}, "x\nx\n");
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("Неверный пароль базы данных"), qPrintable(r.err));
        QCOMPARE(bytes(db), before);
        Settings::setFileForTests(QString());
    }
};

// Supplies main with a QCoreApplication and no GUI, which applicationDirPath in
// machineWideSettings needs, so the tests run without a display.
QTEST_GUILESS_MAIN(TestTools)
#include "tst_tools.moc"
