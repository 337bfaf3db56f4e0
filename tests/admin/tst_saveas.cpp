// "Сохранить…" (save as): the whole workbook, or the marks alone as CSV a gradebook imports, into
// a file the teacher chooses; a failed save leaves the file that was there.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AdminTest.h"
#include "SheetReader.h"
#include "data/Unit6.h"

namespace {

void addLearners(TestEnv& env) {
    const int a = env.addAccount("ivanov", "pw", 3, "Иван", "Иванов", "ИТ-11");
    env.sql("UPDATE accounts SET g1 = 80, g2 = 100, commands_record = -15 WHERE ID = :id",
            {{"id", a}});
    // Texts a spreadsheet would take for a formula, or split at the separator.
    env.addAccount("hack", "pw", 1, "=HYPERLINK(\"http://x\")", "Смит; мл.", "-ИТ");
}

}  // namespace

class TestSaveAs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void csvForAGradebook() {
        TestEnv env;
        env.sql("DELETE FROM accounts");
        addLearners(env);
        env.start();
        openAdministration();
        QTemporaryDir dir;
        testredaktor->askSaveFile = [&](QString& filter) {
            filter = "CSV для электронного журнала: только оценки (*.csv)";
            return dir.filePath("журнал");  // no suffix: the type chosen gives it
        };
        click(testredaktor->sButton11);
        QFile f(dir.filePath("журнал.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        QVERIFY(data.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(data.mid(3)).split("\r\n");
        QCOMPARE(lines.value(0), QString("Фамилия;Имя;Группа;Глава 1;Глава 2;Глава 3;Глава 4;Глава "
                                         "5;Глава 6;Глава 7;Глава 8;Экзамен;Тренажер"));
        QCOMPARE(lines.value(1), QString("Иванов;Иван;ИТ-11;80;100;;;;;;;;-15"));
        QCOMPARE(lines.value(2),
                 QString("\"Смит; мл.\";\"'=HYPERLINK(\"\"http://x\"\")\";'-ИТ;;;;;;;;;;"));
        QCOMPARE(lines.value(3), QString());
        QCOMPARE(lines.size(), 4);
        QCOMPARE(env.boxes.size(), 1);
        QVERIFY(env.boxes[0].text.startsWith("Оценки сохранены в файл"));
        QVERIFY(!QFile::exists(dir.filePath("журнал.csv.part")));
    }

    void workbookIntoAChosenFile() {
        TestEnv env;
        addLearners(env);
        env.start();
        openAdministration();
        QTemporaryDir dir;
        const QString file = dir.filePath("Оценки 9А.xlsx");
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("старый файл");
        old.close();
        testredaktor->askSaveFile = [&](QString&) { return file; };
        click(testredaktor->sButton11);
        QCOMPARE(SheetReader::sheetNames(file), (QStringList{"Оценки", "Вопросы", "Попытки"}));
        QCOMPARE(env.boxes.size(), 1);
        // Cancelled: nothing written, nothing said.
        testredaktor->askSaveFile = [](QString&) { return QString(); };
        click(testredaktor->sButton11);
        QCOMPARE(env.boxes.size(), 1);
    }

    void failedSaveKeepsTheOldFile() {
        TestEnv env;
        addLearners(env);
        env.start();
        openAdministration();
        QTemporaryDir dir;
        // A folder in the way of the part file: the write fails before the old file is touched.
        const QString file = dir.filePath("оценки.csv");
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("старый");
        old.close();
        QVERIFY(QDir(dir.path()).mkdir("оценки.csv.part"));
        testredaktor->askSaveFile = [&](QString&) { return file; };
        click(testredaktor->sButton11);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
        QVERIFY2(env.boxes[0].text.contains("Не удалось сохранить оценки в файл"),
                 qPrintable(env.boxes[0].text));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("старый"));
    }
};

TRIVESTA_TEST_MAIN(TestSaveAs)
#include "tst_saveas.moc"
