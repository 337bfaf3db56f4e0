// The marks sheet's cells and the workbook file, without any window.
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "SheetReader.h"
#include "admin/MarksSheet.h"
#include "admin/Workbook.h"
#include "data/Errors.h"

using MarksSheet::Cell;
// Checks how the text of a mark becomes a typed cell, and how such cells survive a trip through an
// .xlsx file. The table-driven test feeds single strings to MarksSheet::cellOf. The file tests
// build their rows with the same function, hand them to Workbook::write and read the result with
// SheetReader, so a change in cellOf can fail both kinds. Each test that touches files makes its
// own temporary folder, so no state passes between tests. The macro lets Cell::Kind serve as a
// QTest column type.
Q_DECLARE_METATYPE(Cell::Kind)

class TestWorkbook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cellOf_data();
    void cellOf();
    void writtenSheetReadsBack();
    void widthsFollowHeadersOnly();
    void unwritableFileIsReportedAndLeavesNothing();
    void reservedNamesAreFresh();
    void reserveInMissingFolderIsReported();
};

// The rule behind the rows: text becomes a number only if it is the plain spelling of a whole
// number of at most 15 digits, so the number prints back as the same characters. Other non-empty
// text stays text.
void TestWorkbook::cellOf_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Cell::Kind>("kind");
    QTest::addColumn<double>("number");
    QTest::newRow("empty") << "" << Cell::Kind::Empty << 0.0;
    QTest::newRow("mark") << "80" << Cell::Kind::Number << 80.0;
    QTest::newRow("zero") << "0" << Cell::Kind::Number << 0.0;
    QTest::newRow("negative score") << "-15" << Cell::Kind::Number << -15.0;
    QTest::newRow("15 digits") << "999999999999999" << Cell::Kind::Number << 999999999999999.0;
    // Spreadsheets keep 15 significant digits, so as a number this value would lose its last
    // digit.
    QTest::newRow("16 digits stay exact as text") << "1234567890123456" << Cell::Kind::Text << 0.0;
    QTest::newRow("leading zero") << "007" << Cell::Kind::Text << 0.0;
    QTest::newRow("minus zero") << "-0" << Cell::Kind::Text << 0.0;
    QTest::newRow("plus sign") << "+5" << Cell::Kind::Text << 0.0;
    QTest::newRow("fraction") << "1.5" << Cell::Kind::Text << 0.0;
    QTest::newRow("space before") << " 5" << Cell::Kind::Text << 0.0;
    QTest::newRow("space after") << "5 " << Cell::Kind::Text << 0.0;
    QTest::newRow("group") << "ИТ-11" << Cell::Kind::Text << 0.0;
    // These are Unicode digits too, so a test with QChar::isDigit() alone would wrongly accept
    // them.
    QTest::newRow("non-Latin digits") << "١٢" << Cell::Kind::Text << 0.0;
    // Nothing is trimmed: only a string of length zero gives an empty cell.
    QTest::newRow("spaces only") << "  " << Cell::Kind::Text << 0.0;
}

void TestWorkbook::cellOf() {
    QFETCH(QString, text);
    QFETCH(Cell::Kind, kind);
    QFETCH(double, number);
    const Cell c = MarksSheet::cellOf(text);
    QCOMPARE(c.kind, kind);
    QCOMPARE(c.text, text);
    // In rows of other kinds the 0.0 is only a filler for the column.
    if (kind == Cell::Kind::Number) QCOMPARE(c.number, number);
}

void TestWorkbook::writtenSheetReadsBack() {
    QTemporaryDir dir;
    const QString file = dir.filePath("marks.xlsx");
    const QStringList& headers = MarksSheet::headers();
    MarksSheet::Rows rows;
    QVector<Cell> a, b;
    // Thirteen values, one per header, so position gives the column: "80" is fourth and is looked
    // up below as D2, "-15" is thirteenth, M2.
    for (const char* v :
         {"Петров", "Иван", "ИТ-11", "80", "100", "", "", "", "", "", "", "35", "-15"})
        a << MarksSheet::cellOf(QString::fromUtf8(v));
    // Quotes, angle brackets and the ampersand have a meaning in the XML inside the file; the name
    // comes back intact only if they are escaped.
    for (const char* v : {"O'Brien \"<&>\"", "Ann", "007", "", "", "", "", "", "", "", "", "", ""})
        b << MarksSheet::cellOf(QString::fromUtf8(v));
    rows << a << b;

    Workbook::write(file, headers, rows);
    const SheetReader::Sheet sh = SheetReader::read(file);
    QVERIFY(sh.ok);
    QCOMPARE(sh.name, QString("Оценки"));
    // The header row and two data rows.
    QCOMPARE(sh.lastRow, 3);
    // Sheet columns count from 1 and the header list from 0, hence c - 1.
    for (int c = 1; c <= 13; ++c) {
        const QString ref = SheetReader::column(c) + "1";
        QCOMPARE(sh.text(ref), headers[c - 1]);
        QVERIFY2(sh.font(ref).bold, qPrintable(ref));
        QCOMPARE(sh.font(ref).size, 12.0);
    }
    QVERIFY(!sh.font("A2").bold);

    QCOMPARE(sh.text("A2"), QString("Петров"));
    QVERIFY(!sh.cells["A2"].number);
    QCOMPARE(sh.text("D2"), QString("80"));
    QVERIFY(sh.cells["D2"].number);
    QCOMPARE(sh.text("M2"), QString("-15"));
    QVERIFY(sh.cells["M2"].number);
    QVERIFY(!sh.at("F2"));  // an empty value is an empty cell
    QCOMPARE(sh.text("A3"), QString("O'Brien \"<&>\""));
    QCOMPARE(sh.text("C3"), QString("007"));
    QVERIFY(!sh.cells["C3"].number);
    QVERIFY(!sh.at("M3"));
}

void TestWorkbook::widthsFollowHeadersOnly() {
    QTemporaryDir dir;
    const QString file = dir.filePath("w.xlsx");
    QVector<Cell> row;
    for (int c = 0; c < 13; ++c) row << MarksSheet::cellOf(QString(60, QChar(u'Щ')));
    Workbook::write(file, MarksSheet::headers(), {row});
    const SheetReader::Sheet sh = SheetReader::read(file);
    QVERIFY(sh.ok);
    QCOMPARE(sh.widths.size(), 13);
    const QStringList& h = MarksSheet::headers();
    for (int c = 1; c <= 13; ++c) {
        // Fitted to the header: at least one unit per visible letter, and nowhere near
        // the 60-letter data below it.
        const double w = sh.widths.value(c);
        const int letters = QString(h[c - 1]).remove(' ').size();
        QVERIFY2(w >= letters && w < 30, qPrintable(QString("column %1: %2").arg(c).arg(w)));
    }
    // The longest header gets the widest column, the chapters all the same.
    QVERIFY(sh.widths[1] > sh.widths[13]);
    QVERIFY(sh.widths[13] > sh.widths[4]);
    QCOMPARE(sh.widths[4], sh.widths[11]);
}

void TestWorkbook::unwritableFileIsReportedAndLeavesNothing() {
    QTemporaryDir dir;
    const QString file = dir.filePath("no-such-folder/marks.xlsx");
    try {
        Workbook::write(file, MarksSheet::headers(), {});
        // Reached only if write() returns normally; QFAIL then ends the test.
        QFAIL("no error");
    } catch (const AppError& e) {
        QVERIFY2(e.text().contains(file), qPrintable(e.text()));
        QVERIFY(e.text().startsWith("Не удалось записать"));
    }
    QVERIFY(!QFile::exists(file));
}

void TestWorkbook::reservedNamesAreFresh() {
    QTemporaryDir dir;
    const QDateTime t(QDate(2025, 3, 9), QTime(14, 5, 7));
    const QString a = Workbook::reserveFile(dir.path(), t);
    // The same second as the first call, so only the number at the end can tell the names apart;
    // the first file already holds 1.
    const QString b = Workbook::reserveFile(dir.path(), t);
    QCOMPARE(QFileInfo(a).fileName(), QString("Оценки-20250309-140507-1.xlsx"));
    QCOMPARE(QFileInfo(b).fileName(), QString("Оценки-20250309-140507-2.xlsx"));
    QVERIFY(QFile::exists(a) && QFile::exists(b));
    // A reserved file is really written over, not appended to.
    Workbook::write(a, MarksSheet::headers(), {});
    QVERIFY(SheetReader::read(a).ok);
}

void TestWorkbook::reserveInMissingFolderIsReported() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("gone");
    try {
        Workbook::reserveFile(folder);
        QFAIL("no error");
    } catch (const AppError& e) {
        QVERIFY2(e.text().contains(folder), qPrintable(e.text()));
    }
}

// Creates no GUI application, so code run from here must not need widgets or font metrics.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
