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
#include "data/Database.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "textbook/Unit7.h"
#include "ui/Application.h"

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
    }

    // A full disk: the write is refused with the reason, the file keeps everything it held
    // and stays intact, and once there is room the same registration goes through.
    void fullDisk() {
        FullDisk disk;
        if (!disk.ok())
            QSKIP("mounting a small file system needs root; the full-disk case is not run");
        TestEnv env;
        TDM::setDatabaseFolderForTests(disk.folder());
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

        disk.makeRoom();
        const QList<Msg::Box> again = registerAs(env, "olga");
        QVERIFY2(again.isEmpty(), qPrintable(boxesText(again)));
        QCOMPARE(count(disk.file(), "SELECT count(*) FROM accounts WHERE Login = 'olga'"), 1);
        QCOMPARE(integrity(disk.file()), QString("ok"));
    }
};

TRIVESTA_ROBUST_MAIN(NoWriteTest)
#include "tst_nowrite.moc"
