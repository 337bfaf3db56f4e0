// "Вывод данных в MS Exel": the workbook the button writes, read back from the file.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "AdminTest.h"
#include "SheetReader.h"
#include "data/Unit6.h"

namespace {
// Typed here on their own, space by space, so that a slip in the program's copy shows.
const QStringList kHeaders = {
    QString(10, ' ') + "Фамилия" + QString(7, ' '),
    QString(7, ' ') + "Имя" + QString(8, ' '),
    QString(6, ' ') + "Группа" + QString(5, ' '),
    " Глава 1 ",
    " Глава 2 ",
    " Глава 3 ",
    " Глава 4 ",
    " Глава 5 ",
    " Глава 6 ",
    " Глава 7 ",
    " Глава 8 ",
    "  Экзамен  ",
    "  Тренажер  ",
};
// Runs in step with kHeaders: sheet column c is entry c - 1 in both lists. The tests use these
// indexes too, such as 7 for g5 and 12 for commands_record.
const QStringList kColumns = {
    "Surname", "Name", "Group",          "g1", "g2", "g3", "g4", "g5", "g6", "g7",
    "g8",      "exam", "commands_record"};

// What each data row of the sheet must hold: the account's columns as text, in the order
// the export reads them: "SELECT * FROM accounts ORDER BY ID".
QList<QStringList> expectedRows(TestEnv& env) {
    // A null becomes an empty string, which checkSheet() takes to mean that the sheet has no such
    // cell.
    QList<QStringList> out;
    for (const QVariantMap& r : env.rows("SELECT * FROM accounts ORDER BY ID")) {
        QStringList row;
        for (const QString& c : kColumns)
            row << (r.value(c).isNull() ? QString() : r.value(c).toString());
        out << row;
    }
    return out;
}

// A failed check returns from here to the test, which then runs on with the failure recorded.
void checkSheet(const QString& file, const QList<QStringList>& rows) {
    const SheetReader::Sheet sh = SheetReader::read(file);
    QVERIFY2(sh.ok, qPrintable(file));
    QCOMPARE(sh.name, QString("Оценки"));
    // The header is row 1, so with no accounts the last row is 1 and with three it is 4.
    QCOMPARE(sh.lastRow, 1 + int(rows.size()));
    for (int c = 1; c <= 13; ++c) {
        const QString ref = SheetReader::column(c) + "1";
        QCOMPARE(sh.text(ref).toUtf8(), kHeaders[c - 1].toUtf8());
        QVERIFY(sh.font(ref).bold);
        QCOMPARE(sh.font(ref).size, 12.0);
    }
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 1; c <= 13; ++c) {
            // rows counts from 0 and the data starts below the header, so rows[0] is sheet row 2.
            const QString ref = SheetReader::column(c) + QString::number(r + 2);
            const QString want = rows[r][c - 1];
            const auto cell = sh.at(ref);
            // An empty value must have no cell at all, not a cell with empty text; at() can tell
            // the two apart.
            if (want.isEmpty()) {
                QVERIFY2(!cell, qPrintable(ref + " should be empty"));
                continue;
            }
            QVERIFY2(cell, qPrintable(ref + " missing"));
            QCOMPARE(cell->value, want);
            // Whole numbers are numbers in the sheet, so it can sort and sum them.
            bool isInt = false;
            want.toLongLong(&isInt);
            // The first three columns are text even when they look like numbers: the group "007"
            // would lose its zeros as a number. From column 4 on, "80" and "-15" must be numeric
            // cells.
            QCOMPARE(cell->number, c >= 4 && isInt);
            QVERIFY(!sh.font(ref).bold);
        }
}

// TMPDIR pointed at a folder of the test's own while it runs.
struct OwnTemp {
    // The members are initialised before the constructor's body runs, so saved and had hold the
    // state from before TMPDIR is changed. The folder itself is deleted after the destructor's
    // body, when TMPDIR already points elsewhere.
    QTemporaryDir dir;
    QByteArray saved = qgetenv("TMPDIR");
    // Kept apart from the value, because a variable that was unset has to be removed again, not
    // set to an empty string.
    bool had = qEnvironmentVariableIsSet("TMPDIR");
    OwnTemp() { qputenv("TMPDIR", QFile::encodeName(dir.path())); }
    ~OwnTemp() {
        if (had)
            qputenv("TMPDIR", saved);
        else
            qunsetenv("TMPDIR");
    }
    // Must give the same name as the export, which puts the effective user's number in it.
    QString privateFolder() const { return dir.filePath(QString("trivesta-%1").arg(geteuid())); }
};

int modeOf(const QString& path) {
    struct stat st {};
    // lstat() does not follow a link, so a link put in place of the folder or file would show its
    // own mode. A failure gives -1, which equals no mode the tests expect.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

// A file that looks `days` old.
void makeFile(const QString& path, double days) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush();  // a later write would set the time again
    // The time is set through the open file, which setFileTime() requires. 1.5 days become 129600
    // seconds back from now.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(qint64(-days * 86400)),
                          QFileDevice::FileModificationTime));
}

// An xdg-open of the test's own on PATH, ending with `status`.
struct FakeOpener {
    QTemporaryDir bin;
    QByteArray path = qgetenv("PATH");
    explicit FakeOpener(int status) {
        QFile f(bin.filePath("xdg-open"));
        if (f.open(QIODevice::WriteOnly)) {
            // The script writes its first argument to "opened" and then exits with the given
            // status, so a test can see which file it was handed as well as steer the outcome.
            f.write(QString("#!/bin/sh\necho \"$1\" > '%1'\nexit %2\n")
                        .arg(bin.filePath("opened"))
                        .arg(status)
                        .toUtf8());
            // Closed before it can be run: the text has to be on disk, and Linux refuses to
            // execute a file that is still open for writing.
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ExeOwner);
        }
        // The test's folder comes first and so wins over an installed xdg-open; the rest of PATH
        // stays usable.
        qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    }
    ~FakeOpener() { qputenv("PATH", path); }
    // Empty until the script has run, which lets a test poll it. trimmed() takes off the newline
    // that echo adds.
    QString opened() const {
        QFile f(bin.filePath("opened"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
};

// By ID the rows come out as 10, 20, 30, so rows[0] is the second insert and rows[2] the first.
// Between them they have an empty group, a group with leading zeros, quotes and a hyphen in names,
// a negative record and marks that were not given.
void addThree(TestEnv& env) {
    // Keys out of insertion order: the sheet follows the database, not the insertion.
    env.sql(
        "INSERT INTO accounts (ID, Name, Surname, \"Group\", Login, Password, g1, g2, exam, "
        "commands_record) VALUES (30, 'Яна', 'Антонова', 'ИТ-11', 'yana', 'x', 80, 100, 35, -15)");
    env.sql(
        "INSERT INTO accounts (ID, Name, Surname, \"Group\", Login, Password, g1, g2, g3, g4, "
        "g5, g6, g7, g8, exam, commands_record) VALUES (10, 'Борис', 'Юрьев', '', 'boris', 'x', "
        "100, 90, 80, 70, 60, 50, 40, 30, 40, 12)");
    env.sql(
        "INSERT INTO accounts (ID, Name, Surname, \"Group\", Login, Password) "
        "VALUES (20, 'O''Neil \"Jr\"', 'Мамин-Сибиряк', '007', 'mamin', 'x')");
}
}  // namespace

// A test must have an OpenedWorkbooks in place before it clicks the export button, or the
// desktop's real opener would be called. openerExitStatus() goes without it on purpose and puts a
// FakeOpener on PATH instead.
class TestExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exportOfAccounts_data();
    void exportOfAccounts();
    void eachExportIsANewWorkbook();
    void marksWrittenDuringTheRunAreExported();
    void noSpreadsheetApplicationIsReported();
    void unwritableFolderIsReported();
    void exportIsPrivate();
    void oldExportsAreRemoved();
    void folderHeldByAnotherIsRefused();
    void openerExitStatus_data();
    void openerExitStatus();
};

void TestExport::exportOfAccounts_data() {
    QTest::addColumn<int>("accounts");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
}

void TestExport::exportOfAccounts() {
    QFETCH(int, accounts);
    TestEnv env;
    // The starting accounts are removed so that the row counts are exactly those of the test data.
    env.sql("DELETE FROM accounts");
    if (accounts == 1)
        env.sql(
            "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, g1, g2, "
            "commands_record) VALUES ('Иван', 'Петров', 'ИТ-11', 'ivan', 'x', 80, 100, -15)");
    if (accounts == 3) addThree(env);
    env.start();
    openAdministration();
    OpenedWorkbooks opened;
    click(testredaktor->sButton1);
    // The message may be evaluated even when the check passes, so boxes[0] is read only if there
    // is a box.
    QVERIFY2(env.boxes.isEmpty(), env.boxes.isEmpty() ? "" : qPrintable(env.boxes[0].text));
    QCOMPARE(opened.files.size(), 1);
    const QString file = opened.files[0];
    // The folder is named after the user inside the temporary folder, and the path is compared in
    // absolute form on both sides.
    QCOMPARE(
        QFileInfo(file).absolutePath(),
        QFileInfo(QDir::tempPath() + QString("/trivesta-%1").arg(geteuid())).absoluteFilePath());
    QVERIFY(QFileInfo(file).fileName().startsWith("Оценки-"));
    QVERIFY(file.endsWith(".xlsx"));

    const QList<QStringList> rows = expectedRows(env);
    QCOMPARE(rows.size(), accounts);
    if (accounts == 3) {
        QCOMPARE(rows[0][0], QString("Юрьев"));  // ID 10 first
        QCOMPARE(rows[2][12], QString("-15"));
    }
    checkSheet(file, rows);
    // The export query stays open on its end.
    QVERIFY(DM->ADOQexport->Active());
    QVERIFY(DM->ADOQexport->Eof());
    QCOMPARE(DM->ADOQexport->RecordCount(), accounts);
}

void TestExport::eachExportIsANewWorkbook() {
    TestEnv env;
    env.sql("DELETE FROM accounts");
    addThree(env);
    env.start();
    openAdministration();
    OpenedWorkbooks opened;
    click(testredaktor->sButton1);
    // No wait between the clicks, so both exports may fall within the same second and the names
    // must still differ.
    click(testredaktor->sButton1);
    QCOMPARE(opened.files.size(), 2);
    QVERIFY(opened.files[0] != opened.files[1]);
    for (const QString& f : opened.files) checkSheet(f, expectedRows(env));
}

void TestExport::marksWrittenDuringTheRunAreExported() {
    TestEnv env;
    env.sql("DELETE FROM accounts");
    addThree(env);
    env.start();
    openAdministration();
    // Written straight to the database after the window has opened, so the export has to query
    // again instead of using rows read earlier. ID 20 is rows[1], and its record of 0 must appear
    // as a number, not as an empty cell.
    env.sql("UPDATE accounts SET g5 = 75, exam = 38, commands_record = 0 WHERE ID = 20");
    OpenedWorkbooks opened;
    click(testredaktor->sButton1);
    QCOMPARE(opened.files.size(), 1);
    const QList<QStringList> rows = expectedRows(env);
    QCOMPARE(rows[1][7], QString("75"));
    QCOMPARE(rows[1][12], QString("0"));
    checkSheet(opened.files[0], rows);
}

void TestExport::noSpreadsheetApplicationIsReported() {
    TestEnv env;
    env.start();
    openAdministration();
    OpenedWorkbooks opened;
    // The opener reads result at the time of the call, so setting it after construction still
    // takes effect.
    opened.result = false;
    click(testredaktor->sButton1);
    QCOMPARE(opened.files.size(), 1);
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
    QVERIFY2(env.boxes[0].text.contains(opened.files[0]), qPrintable(env.boxes[0].text));
    // The workbook is there for the administrator to open by hand.
    checkSheet(opened.files[0], expectedRows(env));
}

void TestExport::unwritableFolderIsReported() {
    TestEnv env;
    env.start();
    openAdministration();
    QTemporaryDir dir;
    // A path inside an existing folder that is itself never created, so there is no place to write
    // the workbook.
    const QString gone = dir.filePath("removed");
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", gone.toUtf8());
    OpenedWorkbooks opened;
    click(testredaktor->sButton1);
    // Restored before the checks, because a failed one returns at once and would leave later tests
    // with the missing folder. A null value means the variable was not set.
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    QVERIFY(opened.files.isEmpty());
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
    QVERIFY2(env.boxes[0].text.contains(gone), qPrintable(env.boxes[0].text));
    // The export must not make the missing temporary folder on its own.
    QVERIFY(!QFileInfo::exists(gone));
}

// The workbook holds every learner's marks: a folder and a file of the user's alone, even
// where the folder was left open by hand.
void TestExport::exportIsPrivate() {
    OwnTemp tmp;
    TestEnv env;
    env.start();
    openAdministration();
    QVERIFY(QDir().mkdir(tmp.privateFolder()));
    // chmod() is not subject to the umask, so the folder is 0755 whatever the environment. The
    // export has to narrow it to 0700 even though it already exists.
    QVERIFY(chmod(QFile::encodeName(tmp.privateFolder()).constData(), 0755) == 0);
    OpenedWorkbooks opened;
    click(testredaktor->sButton1);
    QVERIFY2(env.boxes.isEmpty(), env.boxes.isEmpty() ? "" : qPrintable(env.boxes[0].text));
    QCOMPARE(opened.files.size(), 1);
    QCOMPARE(QFileInfo(opened.files[0]).absolutePath(), tmp.privateFolder());
    QCOMPARE(modeOf(tmp.privateFolder()), 0700);
    QCOMPARE(modeOf(opened.files[0]), 0600);
    checkSheet(opened.files[0], expectedRows(env));
}

void TestExport::oldExportsAreRemoved() {
    OwnTemp tmp;
    TestEnv env;
    env.start();
    openAdministration();
    const QString own = tmp.privateFolder();
    QVERIFY(QDir().mkpath(own));
    const QString old = own + "/Оценки-20240101-100000-1.xlsx";
    const QString recent = own + "/Оценки-20240102-100000-1.xlsx";
    const QString other = own + "/заметки.xlsx";
    const QString legacy =
        tmp.dir.filePath("Оценки-20230101-100000-2.xlsx");  // an earlier release's
    const QString stranger = tmp.dir.filePath("Оценки.xlsx");
    // The two dated exports lie on either side of the age limit: 1.5 days goes, half a day stays.
    // The others test the name: "заметки.xlsx" is old but not an export, "Оценки.xlsx" has no time
    // stamp in its name, and the dated one directly in the temporary folder must go as well.
    makeFile(old, 1.5);
    makeFile(recent, 0.5);
    makeFile(other, 30);
    makeFile(legacy, 400);
    makeFile(stranger, 400);
    OpenedWorkbooks opened;
    // The clearing is part of an export, so one click is enough to set it off.
    click(testredaktor->sButton1);
    QVERIFY2(env.boxes.isEmpty(), env.boxes.isEmpty() ? "" : qPrintable(env.boxes[0].text));
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(!QFileInfo::exists(legacy));
    QVERIFY(QFileInfo::exists(recent));
    QVERIFY(QFileInfo::exists(other));
    QVERIFY(QFileInfo::exists(stranger));
    // value(0) gives an empty string when nothing was opened, so the check fails instead of
    // reading past the list.
    QVERIFY(QFileInfo::exists(opened.files.value(0)));
}

// In the shared temporary folder another user may have taken the name first.
void TestExport::folderHeldByAnotherIsRefused() {
    OwnTemp tmp;
    QTemporaryDir elsewhere;
    // The link points to a folder that would accept the file, so the export must refuse because
    // the name is a link, not because writing fails.
    QVERIFY(QFile::link(elsewhere.path(), tmp.privateFolder()));
    TestEnv env;
    env.start();
    openAdministration();
    OpenedWorkbooks opened;
    click(testredaktor->sButton1);
    QVERIFY(opened.files.isEmpty());
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
    QVERIFY2(env.boxes[0].text.contains(tmp.privateFolder()), qPrintable(env.boxes[0].text));
    // Nothing may have been written through the link.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

// The desktop's opener is waited for: one that fails (nothing can open an .xlsx) gives a
// box naming the file, which stays for opening by hand.
void TestExport::openerExitStatus_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("opened") << 0;
    QTest::newRow("no application") << 3;
    QTest::newRow("failed") << 4;
}

void TestExport::openerExitStatus() {
    QFETCH(int, status);
    // Both helpers change the environment, and do so before the click. The workbook lands in the
    // folder of tmp and is deleted with it, so it needs no removal of its own.
    OwnTemp tmp;
    FakeOpener xdg(status);
    TestEnv env;
    env.start();
    openAdministration();
    click(testredaktor->sButton1);
    // The opener is a process of its own, so its note is polled for instead of expected right
    // after the click.
    QTRY_VERIFY(!xdg.opened().isEmpty());
    const QString file = xdg.opened();
    QCOMPARE(QFileInfo(file).absolutePath(), tmp.privateFolder());
    if (status == 0) {
        QTest::qWait(300);  // time for a box that must not come
        QVERIFY2(env.boxes.isEmpty(), env.boxes.isEmpty() ? "" : qPrintable(env.boxes[0].text));
    } else {
        // The box comes after the opener has ended, later than its note, and so is waited for too.
        QTRY_COMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
        QVERIFY2(env.boxes[0].text.contains(file), qPrintable(env.boxes[0].text));
        QVERIFY2(env.boxes[0].text.contains("не найдено приложение"),
                 qPrintable(env.boxes[0].text));
    }
    // The workbook must be whole and still there for each status, including the failures.
    checkSheet(file, expectedRows(env));
}

TRIVESTA_TEST_MAIN(TestExport)
#include "tst_export.moc"
