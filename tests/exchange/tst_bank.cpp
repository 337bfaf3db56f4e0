// The bank side of the exchange: duplicates, a set stored all or nothing, export by chapter,
// and trivesta-bank from the command line, with the round trip of the delivered bank.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "data/Database.h"
#include "data/Settings.h"
#include "exchange/Exchange.h"
#include "exchange/Store.h"

using namespace Exchange;

// Tests the bank functions on a throwaway SQLite bank and drives the trivesta-bank program as a
// child process. init() puts a fresh copy of the fixture bank at db_ before every test function
// and every data row, so rows written by one test don't reach the next. The temporary folder dir_
// is shared by the whole class, and whatever else is written there stays until it is removed or
// overwritten. Tests that call the library work on an open Database; command-line tests go through
// run() and judge the exit code, the two output streams and the rows count() or bankRows() finds
// afterwards.
Q_DECLARE_METATYPE(Exchange::Format)

namespace {

// What one run of the program left behind. The code is -1 when the process didn't start or
// crashed, so it can't be mistaken for the exit codes 0, 1 and 2 that the tests expect.
struct Run {
    int code;
    QString out, err;
};

// The rows of `test` as text, in a stable order, for comparing two banks.
QStringList bankRows(const QString& file, bool withPage = true) {
    Database db;
    db.open(file, Settings::kDefaultPassword);
    QStringList out;
    // The id gives the order inside a chapter but is not selected, so two banks with the same
    // questions under different ids still compare equal.
    const ResultSet rs = db.select(
        "SELECT glava, pravilno, page, vopros_test, a, b, c, d, e FROM test ORDER BY glava, "
        "id_test");
    for (const auto& row : rs.rows) {
        QStringList cells;
        // Column 2 is the page. A dash stands in for it when the format can't carry pages, and
        // NULL is spelled out because toString() would make it look like an empty text.
        for (int i = 0; i < row.size(); ++i)
            cells << (i == 2 && !withPage ? QString("-")
                      : row[i].isNull()   ? QString("NULL")
                                          : row[i].toString());
        out << cells.join('|');
    }
    return out;
}

// QVERIFY returns from this helper, not from the test that called it, so after a failed open the
// caller still runs on. The file is flushed and closed when f goes out of scope, before the child
// process reads it.
void writeFile(const QString& file, const QByteArray& data) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

}  // namespace

class TestBank : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString db_;  // a fresh copy of the fixture bank for each test

    // The settings path is appended to every command, so the program reads trivesta.ini in the
    // temporary folder and not the user's own. That file is absent except in the wrong password
    // row of refusals().
    Run run(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(TRIVESTA_BINARY_DIR "/tools/trivesta-bank"),
                QStringList(args) << "--settings" << dir_.filePath("trivesta.ini"));
        // Without a started process there is no exit code to read; the text in err is what a
        // failing QVERIFY2 prints.
        if (!p.waitForStarted()) return {-1, {}, "did not start"};
        p.waitForFinished(60000);
        // After a crash exitCode() means nothing, so it is read for a normal exit and replaced by
        // -1 otherwise.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // The condition is pasted into the SQL as it stands, and the default "1" is true for every
    // row. The bank is opened with the default password, apart from any Database the test itself
    // holds.
    int count(const QString& where = "1") {
        Database db;
        db.open(db_, Settings::kDefaultPassword);
        return db.select("SELECT count(*) FROM test WHERE " + where).rows[0][0].toInt();
    }
    // The delivered bank, built from the seed as the program's own base.MDB is, with pages
    // on some questions so that they have something to carry.
    QString deliveredBank(const QString& name) {
        // An empty string is returned when mkbase fails, can't start or takes over a minute;
        // roundTrip() checks for it before using the path.
        QString out = dir_.filePath(name);
        QProcess p;
        const QString schema = QStringLiteral(TRIVESTA_SOURCE_DIR "/data/schema.sql");
        const QString seed = QStringLiteral(TRIVESTA_SOURCE_DIR "/data/seed");
        p.start(QStringLiteral(TRIVESTA_BINARY_DIR "/tools/mkbase"),
                {"--schema", schema, "--seed", seed, "--out", out, "--force"});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
        Database db;
        db.open(out, Settings::kDefaultPassword);
        // Every third id gets a page made from its chapter and id: id 12 in chapter 3 gets 3 * 10
        // + 12 % 7 = 35. The values vary, so a page that lands on the wrong question shows up in
        // the comparison.
        db.exec("UPDATE test SET page = glava * 10 + id_test % 7 WHERE id_test % 3 = 0");
        return out;
    }

private Q_SLOTS:
    void init() {
        db_ = dir_.filePath("base.MDB");
        // QFile::copy doesn't overwrite, so the bank of the previous test has to go first.
        QFile::remove(db_);
        QVERIFY(QFile::copy(TRIVESTA_FIXTURE_DB, db_));
        // The copy takes over the permissions of the fixture, which may be read-only, and the
        // tests write to it.
        QFile(db_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    void duplicates() {
        Database db;
        db.open(db_, Settings::kDefaultPassword);
        // Builds a question with options a and b, right letter A and no page; just the line, text
        // and chapter differ between the cases.
        auto q = [](int line, const QString& text, int chapter) {
            return Question{line, text, {"a", "b", "", "", ""}, "A", chapter, {}};
        };
        const QStringList got =
            findDuplicates(db, {q(1, "Вопрос 3.07", 3), q(3, "Вопрос 3.07", 4), q(5, "Новый", 3),
                                q(9, "Новый", 3), q(12, "Новый", 3), q(14, "вопрос 3.07", 3)});
        // The answer runs parallel to the input, one entry per question, with an empty string for
        // no duplicate.
        QCOMPARE(got,
                 (QStringList{"такой вопрос уже есть в главе 3", "", "",
                              "повторяет вопрос из строки 5", "повторяет вопрос из строки 5", ""}));
    }

    void storeAllOrNothing() {
        // Read after the refused store, past a macro the analyser does not follow.
        const int before = count();
        Database db;
        db.open(db_, Settings::kDefaultPassword);
        // The first question has a gap at option C and a page; the second has all five options and
        // no page. The checks at the end read both back.
        QVector<Question> set = {
            {4, "Первый", {"a", "b", "", "d", ""}, "D", 2, 21},
            {9, "Второй", {"a", "b", "c", "d", "e"}, "A", 9, {}},
        };
        // Enough rows for several statements; a right letter the schema refuses (longer
        // than 5) comes last, after the others have gone in.
        for (int i = 0; i < 35; ++i)
            set << Question{
                20 + i, QString("Пакетный вопрос %1").arg(i), {"x", "y", "", "", ""}, "B", 5, i};
        // The good set is kept apart so that it can be stored once the bad one has been refused.
        QVector<Question> bad = set;
        bad << Question{99, "Третий", {"a", "b", "", "", ""}, "ABCDEF", 2, {}};
        bool refused = false;
        try {
            store(db, bad);
        } catch (const DbError&) {
            refused = true;
        }
        QVERIFY(refused);
        // The 37 good questions ahead of the bad one must be gone too, not just the one the schema
        // turned down.
        QCOMPARE(count(), before);
        // Storing on the same connection also shows that the refusal left no half-open transaction
        // behind.
        store(db, set);
        // Two questions written out by hand and 35 from the loop.
        QCOMPARE(count(), before + 37);
        // Each question of the loop has its own number as page, so the pages listed by id come out
        // as 0 to 34 exactly when the rows went in in the order given, across statements as well.
        QCOMPARE(
            db.select("SELECT group_concat(page) FROM (SELECT page FROM test WHERE "
                      "vopros_test LIKE 'Пакетный вопрос %' ORDER BY id_test)")
                .rows[0][0]
                .toString(),
            QString("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,"
                    "28,29,30,31,32,33,34"));
        const ResultSet rs = db.select(
            "SELECT vopros_test, a, b, c, d, e, pravilno, glava, page FROM test "
            "WHERE vopros_test IN ('Первый', 'Второй') ORDER BY id_test");
        QCOMPARE(rs.rows.size(), 2);
        QCOMPARE(rs.rows[0][3].toString(), QString(""));  // a missing option stays empty
        // A NULL turns into an empty string as well, so the comparison above can't tell the two
        // apart.
        QVERIFY(!rs.rows[0][3].isNull());
        QCOMPARE(rs.rows[0][6].toString(), QString("D"));
        QCOMPARE(rs.rows[0][8].toLongLong(), 21);
        // A question without a page is stored as NULL, not as 0, which would be a page number.
        QVERIFY(rs.rows[1][8].isNull());
        QCOMPARE(rs.rows[1][7].toLongLong(), 9);
    }

    void loadByChapter() {
        Database db;
        db.open(db_, Settings::kDefaultPassword);
        const QVector<Question> three = loadBank(db, 3);
        QCOMPARE(three.size(), count("glava = 3"));
        // value() gives an empty question when the list is too short, so the test fails here
        // instead of reading past the end.
        QCOMPARE(three.value(6).text, QString("Вопрос 3.07"));
        for (const Question& q : three) QCOMPARE(q.chapter, 3);
        const QVector<Question> all = loadBank(db);
        QCOMPARE(all.size(), count());
        // Without a chapter the whole bank comes back with chapters in rising order; equal
        // neighbours are allowed.
        for (int i = 1; i < all.size(); ++i) QVERIFY(all[i - 1].chapter <= all[i].chapter);
    }

    // Export, then import into an empty bank: the same questions, options, answers,
    // chapters and pages. Aiken holds neither chapters nor pages: one file per chapter,
    // imported with that chapter, and the pages are lost.
    void roundTrip_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("aiken") << "aiken";
        QTest::newRow("gift") << "gift";
        QTest::newRow("moodle xml") << "moodlexml";
    }
    void roundTrip() {
        QFETCH(QString, format);
        const QString source = deliveredBank("delivered.MDB");
        QVERIFY(!source.isEmpty());
        // init() has already put the fixture there, and the copy needs a free name. Emptying a
        // copy of the source gives the import a bank with the same schema and no rows.
        QFile::remove(db_);
        QVERIFY(QFile::copy(source, db_));
        {
            // The block closes the connection before the program opens the same file.
            Database db;
            db.open(db_, Settings::kDefaultPassword);
            db.exec("DELETE FROM test");
        }
        const QString file = dir_.filePath("bank." + format);
        const bool aiken = format == "aiken";
        // Aiken makes one pass per chapter, from 1 to kExamChapter, over the same file name. The
        // other formats make a single pass with 0, which adds no --chapter. An export of a chapter
        // without questions exits with 1, so the delivered bank must have some in each.
        for (int chapter = aiken ? 1 : 0; chapter <= (aiken ? kExamChapter : 0); ++chapter) {
            QStringList chosen;
            if (aiken) chosen << "--chapter" << QString::number(chapter);
            Run out =
                run(QStringList{"export", "--format", format, "--db", source} << chosen << file);
            QVERIFY2(out.code == 0, qPrintable(out.err));
            Run in = run(QStringList{"import", "--format", format, "--db", db_} << chosen << file);
            QVERIFY2(in.code == 0, qPrintable(in.err + in.out));
            // The exit code alone isn't enough: skipped duplicates also end in 0, yet would leave
            // questions out.
            QVERIFY2(in.out.contains("с ошибками 0, повторов 0"), qPrintable(in.out));
        }
        const QStringList want = bankRows(source, !aiken), got = bankRows(db_, !aiken);
        // Two empty lists would compare equal, so the size is checked before the contents.
        QVERIFY(got.size() >= 200);  // the whole delivered bank
        QCOMPARE(got, want);
        if (aiken) QCOMPARE(count("page IS NOT NULL"), 0);
    }

    // Exit 0 only when everything asked was done; a refused file stores nothing.
    void importOutcomes() {
        const int before = count();
        const QString file = dir_.filePath("mixed.gift");
        writeFile(file,
                  "$CATEGORY: Глава 2\n\nХороший {=a ~b}\n\nПлохой {=a =b ~c}\n\n"
                  "Вопрос 3.07 {=a ~b}\n");
        // A dry run reports and exits as the real import does, but leaves the bank alone.
        Run r = run({"import", "--format", "gift", "--db", db_, "--dry-run", file});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("mixed.gift:5: правильных ответов 2"), qPrintable(r.err));
        QVERIFY2(r.out.contains("Пробный запуск: в банк было бы добавлено вопросов: 2"),
                 qPrintable(r.out));
        QCOMPARE(count(), before);

        r = run({"import", "--format", "gift", "--db", db_, file});
        QCOMPARE(r.code, 1);  // a question was left out
        QCOMPARE(count(), before + 2);
        // Again: both good ones are duplicates now, skipped, and nothing is wrong with that.
        writeFile(file, "$CATEGORY: Глава 2\n\nХороший {=a ~b}\n");
        r = run({"import", "--format", "gift", "--db", db_, file});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("mixed.gift:3: повтор: такой вопрос уже есть в главе 2 — пропущен"),
                 qPrintable(r.out));
        QCOMPARE(count(), before + 2);
        // Asked to keep duplicates, the import adds a second row with the same text to chapter 2.
        r = run({"import", "--format", "gift", "--db", db_, "--with-duplicates", file});
        QCOMPARE(r.code, 0);
        QCOMPARE(count("vopros_test = 'Хороший'"), 2);

        // A chosen chapter for a file with categories.
        r = run({"import", "--format", "gift", "--db", db_, "--chapter", "9", file});
        // The chosen chapter beats the category, and as chapter 9 doesn't hold this question yet,
        // it is added without --with-duplicates.
        QCOMPARE(r.code, 0);
        QCOMPARE(count("vopros_test = 'Хороший' AND glava = 9"), 1);
    }

    // A CP1251 file is found out by itself; UTF-8 asked for on it is refused, nothing stored.
    void encodingOnTheCommandLine() {
        const int before = count();
        const QString file = dir_.filePath("old.txt");
        QStringEncoder cp1251("windows-1251");
        writeFile(file,
                  cp1251(QString("Что делает ls?\nA. Список файлов\nB. Удаляет\nANSWER: A\n")));
        Run r = run({"import", "--format", "aiken", "--db", db_, "--chapter", "3", "--encoding",
                     "utf8", file});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("не в кодировке UTF-8"), qPrintable(r.err));
        QCOMPARE(count(), before);
        r = run({"import", "--format", "aiken", "--db", db_, "--chapter", "3", file});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("(Aiken, CP1251)"), qPrintable(r.out));
        // Comparing Cyrillic text in the bank shows that the bytes were decoded as CP1251, not
        // merely accepted.
        QCOMPARE(count("vopros_test = 'Что делает ls?' AND glava = 3 AND a = 'Список файлов'"), 1);
    }

    // Some arguments here, such as --file-missing, are not meant for the program: refusals() takes
    // them out and sets up the situation they name. In these rows exit code 2 marks a command line
    // that makes no sense, and 1 a sensible request that couldn't be carried out.
    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QByteArray bomb =
            "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY a \"aaaa\">]>\n"
            "<quiz>&a;</quiz>\n";
        QTest::newRow("xml bomb") << QStringList{"import", "--format", "moodlexml"} << bomb << 1
                                  << "DTD";
        QTest::newRow("missing file") << QStringList{"import", "--format", "gift", "--file-missing"}
                                      << QByteArray() << 1 << "не найден";
        QTest::newRow("unknown format") << QStringList{"import", "--format", "csv"}
                                        << QByteArray("x") << 2 << "неизвестный формат";
        QTest::newRow("chapter 10") << QStringList{"import", "--format", "gift", "--chapter", "10"}
                                    << QByteArray("x") << 2 << "от 1 до 9";
        QTest::newRow("no action")
            << QStringList{"--format", "gift"} << QByteArray("x") << 2 << "Использование";
        // The question itself is good, so the password is the one thing left that can stop the
        // import.
        QTest::newRow("wrong password")
            << QStringList{"import", "--format", "gift", "--wrong-password"}
            << QByteArray("$CATEGORY: 1\n\nQ {=a ~b}\n") << 1 << "Ничего не добавлено";
        QTest::newRow("empty chapter export")
            << QStringList{"export", "--format", "gift", "--chapter", "9", "--empty-exam"}
            << QByteArray() << 1 << "в главе 9 нет вопросов";
        QTest::newRow("export to a missing folder")
            << QStringList{"export", "--format", "gift", "--to-missing-folder"} << QByteArray() << 1
            << "не удалось записать файл";
    }
    // Asked for, the usage is an answer, not a mistake: on stdout, exit status 0.
    void help() {
        for (const char* flag : {"--help", "-h"}) {
            const Run r = run({flag});
            QCOMPARE(r.code, 0);
            QVERIFY2(r.out.contains("Использование"), qPrintable(r.out));
            QVERIFY(r.err.isEmpty());
        }
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        QFETCH(QString, message);
        const int before = count();
        QString path = dir_.filePath("input.txt");
        // The file is written for every row; two of the switches below then point the path
        // elsewhere.
        writeFile(path, file);
        // removeAll() returns how many entries it took out, so one call both tests for the switch
        // and hides it from the program.
        if (args.removeAll("--file-missing")) path = dir_.filePath("nothing-here.gift");
        if (args.removeAll("--to-missing-folder")) path = dir_.filePath("no/such/folder/out.gift");
        if (args.removeAll("--wrong-password"))
            writeFile(dir_.filePath("trivesta.ini"), "[database]\npassword=не тот\n");
        if (args.removeAll("--empty-exam")) {
            Database db;
            db.open(db_, Settings::kDefaultPassword);
            db.exec("DELETE FROM test WHERE glava = 9");
        }
        const Run r = run(args << "--db" << db_ << path);
        // init() doesn't clear this file, and a failed check below would return early, so it is
        // removed before any check. Left in place, it would give the wrong password to later runs.
        QFile::remove(dir_.filePath("trivesta.ini"));
        QCOMPARE(r.code, code);
        // The usage text and the error messages may come on either stream, so both are searched.
        QVERIFY2((r.err + r.out).contains(message), qPrintable(r.err + r.out));
        if (!args.contains("--empty-exam") && args.value(0) == "import") QCOMPARE(count(), before);
    }
};

QTEST_GUILESS_MAIN(TestBank)
#include "tst_bank.moc"
