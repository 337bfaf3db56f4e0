// "Вывод данных в MS Exel": the workbook the button writes, read back from the file.
#include <QDir>
#include <QFileInfo>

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
const QStringList kColumns = {
    "Surname", "Name", "Group",          "g1", "g2", "g3", "g4", "g5", "g6", "g7",
    "g8",      "exam", "commands_record"};

// What each data row of the sheet must hold: the account's columns as text, in the order
// the export reads them: "SELECT * FROM accounts ORDER BY ID".
QList<QStringList> expectedRows(TestEnv& env) {
    QList<QStringList> out;
    for (const QVariantMap& r : env.rows("SELECT * FROM accounts ORDER BY ID")) {
        QStringList row;
        for (const QString& c : kColumns)
            row << (r.value(c).isNull() ? QString() : r.value(c).toString());
        out << row;
    }
    return out;
}

void checkSheet(const QString& file, const QList<QStringList>& rows) {
    const SheetReader::Sheet sh = SheetReader::read(file);
    QVERIFY2(sh.ok, qPrintable(file));
    QCOMPARE(sh.name, QString("Оценки"));
    QCOMPARE(sh.lastRow, 1 + int(rows.size()));
    for (int c = 1; c <= 13; ++c) {
        const QString ref = SheetReader::column(c) + "1";
        QCOMPARE(sh.text(ref).toUtf8(), kHeaders[c - 1].toUtf8());
        QVERIFY(sh.font(ref).bold);
        QCOMPARE(sh.font(ref).size, 12.0);
    }
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 1; c <= 13; ++c) {
            const QString ref = SheetReader::column(c) + QString::number(r + 2);
            const QString want = rows[r][c - 1];
            const auto cell = sh.at(ref);
            if (want.isEmpty()) {
                QVERIFY2(!cell, qPrintable(ref + " should be empty"));
                continue;
            }
            QVERIFY2(cell, qPrintable(ref + " missing"));
            QCOMPARE(cell->value, want);
            // Whole numbers are numbers in the sheet, so it can sort and sum them.
            bool isInt = false;
            want.toLongLong(&isInt);
            QCOMPARE(cell->number, c >= 4 && isInt);
            QVERIFY(!sh.font(ref).bold);
        }
}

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

class TestExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exportOfAccounts_data();
    void exportOfAccounts();
    void eachExportIsANewWorkbook();
    void marksWrittenDuringTheRunAreExported();
    void noSpreadsheetApplicationIsReported();
    void unwritableFolderIsReported();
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
    QVERIFY2(env.boxes.isEmpty(), env.boxes.isEmpty() ? "" : qPrintable(env.boxes[0].text));
    QCOMPARE(opened.files.size(), 1);
    const QString file = opened.files[0];
    QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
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
    const QString gone = dir.filePath("removed");
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", gone.toUtf8());
    OpenedWorkbooks opened;
    click(testredaktor->sButton1);
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    QVERIFY(opened.files.isEmpty());
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
    QVERIFY2(env.boxes[0].text.contains(gone), qPrintable(env.boxes[0].text));
    QVERIFY(!QFileInfo::exists(gone));
}

TRIVESTA_TEST_MAIN(TestExport)
#include "tst_export.moc"
