// base.MDB that cannot be written: a read-only file, and a full disk. The program starts and
// reads as usual; the first write shows a clear error box, and nothing that was in the
// file is lost or changed.
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "Disks.h"
#include "Driving.h"
#include "Writer.h"
#include "accounts/Unit2.h"
#include "admin/Unit10.h"
#include "admin/Unit11.h"
#include "app/Unit1.h"
#include "data/Database.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "support/Driving.h"
#include "textbook/Unit7.h"
#include "trainer/Unit8.h"
#include "ui/Application.h"
#include "ui/Guard.h"
#include "ui/Session.h"
#include "widgets/DBControls.h"

namespace {

int count(const QString& file, const QString& sql) {
    Database db;
    db.open(file, Settings::kDefaultPassword);
    return db.select(sql).rows.value(0).value(0).toInt();
}

QString integrity(const QString& file) {
    Database db;
    db.open(file, Settings::kDefaultPassword);
    return db.select("PRAGMA integrity_check").rows.value(0).value(0).toString();
}

// The writes of a learner and an administrator that must each be refused with `expected`
// (a read-only or full database): a chapter 2 test drawn, answered and graded, a trainer
// game played to its end, a question edited in the bank and saved. Every box shown has the
// expected text, and nothing of the file changes.
void refusedEverywhere(TestEnv& env, const QString& file, const QString& expected) {
    const QByteArray before = digest(file);
    auto errors = [&](qsizetype from) {
        QStringList texts;
        for (qsizetype i = from; i < env.boxes.size(); ++i)
            if (env.boxes[i].kind == Msg::Kind::Error) texts << env.boxes[i].text;
        return texts;
    };

    // Grading (the draw may be refused already; then nothing is graded either).
    qsizetype from = env.boxes.size();
    CurrentUser& user = Session::current().user;
    user.glava = 2;
    exam_mode = false;
    click(Book->sButton5);
    if (errors(from).isEmpty()) {
        for (int i = 0; i < DM->ADOTtemp_test->RecordCount(); ++i) {
            DM->ADOTtemp_test->MoveTo(i);
            const QString right = DM->ADOTtemp_test->FieldByName("pravilno").AsString();
            Guard::run([&] { Book->answer(right); });  // as the answer's click handler runs
        }
        click(Book->sButton1);
    }
    QVERIFY2(!errors(from).isEmpty(),
             qPrintable("grading was not refused: " + boxesText(env.boxes)));
    for (const QString& t : errors(from)) QCOMPARE(t, expected);
    QCOMPARE(user.progress, 2);

    // The trainer's score at the end of a game.
    from = env.boxes.size();
    Trenazher->Show();
    click(Trenazher->sButton1);
    // The timer's ticks, run as its guarded handler runs them.
    for (int i = 0; i < 1800 && Trenazher->Timer1->isActive(); ++i)
        Guard::run([] { Trenazher->Timer1Timer(); });
    QCOMPARE(errors(from), QStringList{expected});
    Trenazher->hide();

    // A question of the bank edited and saved from the administration window.
    from = env.boxes.size();
    Main->Show();
    click(Main->sButton4);
    Password->sEdit1->setText("tomatogreen");
    click(Password->sButton1);
    QVERIFY(testredaktor->isVisible());
    typeInto(testredaktor->sDBMemo1, "Изменённый вопрос");
    click(testredaktor->sDBNavigator1->button(TDBNavigator::Post));
    QCOMPARE(errors(from), QStringList{expected});
    testredaktor->hide();

    QCOMPARE(digest(file), before);
    QCOMPARE(count(file, "SELECT count(*) FROM test WHERE vopros_test = 'Изменённый вопрос'"), 0);
    QCOMPARE(count(file, "SELECT progress FROM accounts WHERE Login = 'ivan'"), 2);
    QCOMPARE(count(file, "SELECT count(g2) FROM accounts WHERE Login = 'ivan'"), 0);
    QCOMPARE(count(file, "SELECT count(commands_record) FROM accounts WHERE Login = 'ivan'"), 0);
}

}  // namespace

class NoWriteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Read-only: start-up, sign-in and reading work; the first write (a registration) is
    // refused with the reason and the file, and the file is unchanged.
    void readOnlyFile() {
        TestEnv env;
        env.addAccount("ivan", "секрет", 2);
        const QByteArray before = digest(env.dbFile());
        ReadOnly ro(env.dbFile());
        if (!ro.ok()) QSKIP("this machine cannot make a file read-only for this user");

        env.start();
        QVERIFY2(env.boxes.isEmpty(), qPrintable(boxesText(env.boxes)));
        QVERIFY(DM->accounts->Active());

        Authorization->sEdit1->setText("ivan");
        Authorization->sEdit2->setText("секрет");
        click(Authorization->sButton1);
        QVERIFY2(env.boxes.isEmpty(), qPrintable(boxesText(env.boxes)));
        QVERIFY(Book->isVisible());  // signed in, the textbook open

        const QList<Msg::Box> boxes = registerAs(env, "olga");
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, Msg::Kind::Error);
        QCOMPARE(boxes[0].caption, QString("Тривеста"));
        QCOMPARE(boxes[0].text,
                 "База данных открыта только для чтения: изменения не сохраняются (" +
                     env.dbFile() + ")");
        QVERIFY(Registration->isVisible());
        QCOMPARE(DM->accounts->RecordCount(), 1);  // the refused row is not left pending
        QCOMPARE(digest(env.dbFile()), before);
        QVERIFY(!QFile::exists(env.dbFile() + "-journal"));
        QCOMPARE(count(env.dbFile(), "SELECT count(*) FROM accounts WHERE Login = 'ivan'"), 1);

        refusedEverywhere(env, env.dbFile(),
                          "База данных открыта только для чтения: изменения не сохраняются (" +
                              env.dbFile() + ")");
    }

    // A crash left a journal beside a file that is now read-only: the program cannot roll
    // the write back, so it cannot read the file at all, and says so and what to do.
    void hotJournalBesideReadOnlyFile() {
        QTemporaryDir live, copy;
        const QString file = live.filePath("base.MDB"), copied = copy.filePath("base.MDB");
        QVERIFY(QFile::copy(TRIVESTA_FIXTURE_DB, file));
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        {
            // The file and its journal as a crash in the middle of this write leaves them.
            Database db;
            db.open(file, Settings::kDefaultPassword);
            db.exec("PRAGMA cache_size = 10");  // changed pages reach the file before commit
            db.exec("BEGIN IMMEDIATE");
            db.exec("UPDATE test SET vopros_test = vopros_test || ' (изменён)'");
            for (int i = 0; i < 300; ++i)
                db.exec("INSERT INTO commands (command, discription) VALUES (:c, :d)",
                        {{"c", QString(150, 'x')}, {"d", QString(900, 'y')}});
            QVERIFY(QFile::exists(file + "-journal"));
            QVERIFY(QFile::copy(file, copied));
            QVERIFY(QFile::copy(file + "-journal", copied + "-journal"));
            db.exec("ROLLBACK");
        }
        QFile(copied).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        ReadOnly ro(copied);
        if (!ro.ok()) QSKIP("this machine cannot make a file read-only for this user");
        Settings::setFileForTests(copy.filePath("settings.ini"));
        Database db;
        try {
            db.open(copied, Settings::kDefaultPassword);
            QFAIL("a file whose write cannot be rolled back was opened");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains("не читается") && e.text().contains("журнал") &&
                         e.text().contains("Разрешите запись"),
                     qPrintable(e.text()));
            QVERIFY2(!e.text().contains("только для чтения: изменения"), qPrintable(e.text()));
        }
    }

    // A full disk: the write is refused with the reason, the file keeps everything it held
    // and stays intact, and once there is room the same registration goes through.
    void fullDisk() {
        FullDisk disk;
        if (!disk.ok())
            QSKIP("mounting a small file system needs root; the full-disk case is not run");
        TestEnv env;
        TDM::setDatabaseFolderForTests(disk.folder());
        {
            Database db;  // a learner of chapter 2, written while there is still room
            disk.makeRoom();
            db.open(disk.file(), Settings::kDefaultPassword);
            db.exec(
                "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress) "
                "VALUES ('Иван', 'Петров', 'ИТ-11', 'ivan', :pw, 2)",
                {{"pw", PasswordHash::make("секрет")}});
        }
        disk.fill();
        const QByteArray before = digest(disk.file());
        const int accounts = count(disk.file(), "SELECT count(*) FROM accounts");
        const int questions = count(disk.file(), "SELECT count(*) FROM test");

        env.start();
        QVERIFY2(env.boxes.isEmpty(), qPrintable(boxesText(env.boxes)));
        const QList<Msg::Box> boxes = registerAs(env, "olga");
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, Msg::Kind::Error);
        QCOMPARE(boxes[0].caption, QString("Тривеста"));
        QCOMPARE(boxes[0].text, "Нет места на диске для базы данных: изменения не сохранены (" +
                                    disk.file() + ")");
        QCOMPARE(digest(disk.file()), before);
        QCOMPARE(integrity(disk.file()), QString("ok"));
        QCOMPARE(count(disk.file(), "SELECT count(*) FROM accounts"), accounts);
        QCOMPARE(count(disk.file(), "SELECT count(*) FROM test"), questions);

        // Signed in, the learner's and the administrator's writes are refused the same way.
        Authorization->sEdit1->setText("ivan");
        Authorization->sEdit2->setText("секрет");
        click(Authorization->sButton1);
        refusedEverywhere(
            env, disk.file(),
            "Нет места на диске для базы данных: изменения не сохранены (" + disk.file() + ")");

        disk.makeRoom();
        const QList<Msg::Box> again = registerAs(env, "olga");
        QVERIFY2(again.isEmpty(), qPrintable(boxesText(again)));
        QCOMPARE(count(disk.file(), "SELECT count(*) FROM accounts WHERE Login = 'olga'"), 1);
        QCOMPARE(integrity(disk.file()), QString("ok"));
    }
};

TRIVESTA_ROBUST_MAIN(NoWriteTest)
#include "tst_nowrite.moc"
