// An exported workbook read by a real spreadsheet application: LibreOffice, headless,
// turns it into CSV and every cell is compared.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include "AdminTest.h"

namespace {
// One CSV line into fields: commas, double quotes around a field, "" inside one.
QStringList csvFields(const QString& line) {
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cur += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                cur += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            out << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out << cur;
    return out;
}
}  // namespace

class TestLibreOffice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void calcReadsTheExport();
};

void TestLibreOffice::calcReadsTheExport() {
    const QString soffice = QStandardPaths::findExecutable("soffice");
    QVERIFY2(!soffice.isEmpty(), "LibreOffice (soffice) is not installed: .ci/run installs it");

    TestEnv env;
    env.sql("DELETE FROM accounts");
    env.sql(
        "INSERT INTO accounts (ID, Name, Surname, \"Group\", Login, Password, g1, g2, exam, "
        "commands_record) VALUES (3, 'Яна', 'Антонова', 'ИТ-11', 'yana', 'x', 80, 100, 35, -15)");
    env.sql(
        "INSERT INTO accounts (ID, Name, Surname, \"Group\", Login, Password, g1, g2, g3, g4, "
        "g5, g6, g7, g8, exam, commands_record) VALUES (1, 'Борис', 'Юрьев', 'ПИ-21', 'boris', "
        "'x', 100, 90, 80, 70, 60, 50, 40, 30, 40, 12)");
    env.sql(
        "INSERT INTO accounts (ID, Name, Surname, \"Group\", Login, Password) "
        "VALUES (2, 'Олег, мл.', 'Сидоров \"О\"', '', 'oleg', 'x')");
    env.start();
    openAdministration();
    OpenedWorkbooks opened;
    click(testredaktor->sButton1);
    QCOMPARE(opened.files.size(), 1);
    QVERIFY(env.boxes.isEmpty());

    QTemporaryDir out, profile;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice,
            {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
             "--headless", "--norestore", "--convert-to",
             "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", out.path(), opened.files[0]});
    QVERIFY(p.waitForStarted());
    QVERIFY2(p.waitForFinished(120000), "LibreOffice did not finish");
    const QString log = QString::fromUtf8(p.readAll());
    QCOMPARE(p.exitCode(), 0);

    QFile csv(QDir(out.path()).filePath(QFileInfo(opened.files[0]).completeBaseName() + ".csv"));
    QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(log));
    QStringList lines = QString::fromUtf8(csv.readAll()).split('\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith('\r')) l.chop(1);

    const QList<QStringList> want = {
        {"          Фамилия       ", "       Имя        ", "      Группа     ", " Глава 1 ",
         " Глава 2 ", " Глава 3 ", " Глава 4 ", " Глава 5 ", " Глава 6 ", " Глава 7 ", " Глава 8 ",
         "  Экзамен  ", "  Тренажер  "},
        {"Юрьев", "Борис", "ПИ-21", "100", "90", "80", "70", "60", "50", "40", "30", "40", "12"},
        {"Сидоров \"О\"", "Олег, мл.", "", "", "", "", "", "", "", "", "", "", ""},
        {"Антонова", "Яна", "ИТ-11", "80", "100", "", "", "", "", "", "", "35", "-15"},
    };
    QCOMPARE(lines.size(), want.size());
    for (int r = 0; r < want.size(); ++r) QCOMPARE(csvFields(lines[r]), want[r]);
}

TRIVESTA_TEST_MAIN(TestLibreOffice)
#include "tst_libreoffice.moc"
