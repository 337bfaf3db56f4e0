// The data module: its named components, the create handler and how it fails.
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTest>

#include "DataFixture.h"
#include "data/Unit6.h"

// Exercises the data module against throwaway copies of the fixture database: its component
// wiring, the connection string built from the settings, what DataModuleCreate opens and how it
// fails. Most tests make a Folder first and a TDM second, then call DataModuleCreate and inspect
// the datasets. That order matters, because Folder points static overrides in TDM and Settings at
// its own directory, and these are shared by the whole process. The module is destroyed before the
// Folder, so it is gone by the time the overrides are cleared and the directory is deleted.
class TestDataModule : public QObject {
    Q_OBJECT

    // A folder holding base.MDB (a copy of the fixture) and a settings file of its own.
    struct Folder {
        // Members are destroyed after the destructor body, so the directory still exists while the
        // overrides are being cleared.
        QTemporaryDir dir;
        Folder() {
            QFile::copy(TRIVESTA_FIXTURE_DB, db());
            // QFile::copy carries the permissions over too, so a read-only fixture would give a
            // copy that the tests could not change.
            QFile(db()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            TDM::setDatabaseFolderForTests(dir.path());
            Settings::setFileForTests(dir.filePath("trivesta.ini"));
        }
        // An empty path removes the override. Without this, the next test would inherit the path
        // of a directory that no longer exists.
        ~Folder() {
            TDM::setDatabaseFolderForTests(QString());
            Settings::setFileForTests(QString());
        }
        QString db() const { return dir.filePath("base.MDB"); }
        // Runs one statement over a connection of its own, so a test can prepare the file before
        // the module has connected. It opens with the default password and ignores whatever the
        // settings hold.
        void sql(const QString& s) {
            Database raw;
            raw.open(db(), Settings::kDefaultPassword);
            raw.exec(s);
        }
    };

    // The order of this list decides the order of the names in openOnes(), and the tests compare
    // that result as an ordered list. Moving an entry can break those comparisons, and a dataset
    // left out would go unnoticed when it is open.
    static QList<Dataset*> datasets(TDM& dm) {
        return {dm.accounts, dm.ADOTable1, dm.seach,     dm.ADOtest,   dm.ADOTtemp_test,
                dm.ADOQtest, dm.ADOQuery1, dm.ADOQuery2, dm.ADOQuery3, dm.ADOQexport};
    }
    static QStringList openOnes(TDM& dm) {
        QStringList open;
        for (Dataset* ds : datasets(dm))
            if (ds->Active()) open << ds->objectName();
        return open;
    }

private Q_SLOTS:
    // The server's connection string from the settings, TLS included.
    void serverConnectionString_data() {
        // An empty sslmode or rootcert means that the key is not written at all, so the first row
        // shows what applies without any TLS setting.
        QTest::addColumn<QString>("sslmode");
        QTest::addColumn<QString>("rootcert");  // "ca" for a file that exists
        QTest::addColumn<QString>("expected");  // "!" + the start of the message when refused
        QTest::newRow("default") << ""
                                 << ""
                                 << "host='db' sslmode=prefer";
        QTest::newRow("verify-full with the class's CA")
            << "verify-full"
            << "ca"
            << "host='db' sslmode=verify-full sslrootcert='%1'";
        // In the expected texts %1 becomes the path of the CA file and %2 that of the settings
        // file. Both are known only once the test has its Folder.
        QTest::newRow("no such CA file") << "verify-full"
                                         << "/nonexistent/ca.crt"
                                         << "!В файле настроек %2 database/sslrootcert";
        QTest::newRow("unknown mode") << "maybe"
                                      << ""
                                      << "!В файле настроек %2 неизвестный";
    }
    void serverConnectionString() {
        QFETCH(QString, sslmode);
        QFETCH(QString, rootcert);
        QFETCH(QString, expected);
        Folder f;
        const QString ca = f.dir.filePath("ca.crt");
        // Creates an empty file and closes it again as the temporary goes away. The "ca" row needs
        // the file to exist, not to hold a certificate.
        QFile(ca).open(QIODevice::WriteOnly);
        QSettings s(f.dir.filePath("trivesta.ini"), QSettings::IniFormat);
        s.setValue("database/host", "db");
        if (!sslmode.isEmpty()) s.setValue("database/sslmode", sslmode);
        if (!rootcert.isEmpty())
            s.setValue("database/sslrootcert", rootcert == "ca" ? ca : rootcert);
        // Writes the values to disk now, since Settings reads the file through its own access and
        // not through this object.
        s.sync();
        expected.replace("%1", ca).replace("%2", f.dir.filePath("trivesta.ini"));
        try {
            const QString info = Settings::serverConnInfo();
            // A row that expects a refusal fails here if nothing is thrown, because a connection
            // string never equals a text starting with "!".
            QCOMPARE(info, expected);
        } catch (const AppError& e) {
            // The reverse case: an error in a row that expects a string fails on the missing "!".
            // Only the start of the message is compared, so its remaining wording may change
            // freely.
            QVERIFY2(expected.startsWith('!') && e.text().startsWith(expected.mid(1)),
                     qPrintable(e.text()));
        }
    }

    // Needs neither a Folder nor DataModuleCreate: the constructor alone must set DM, create the
    // components and give them their names.
    void components() {
        TDM dm;
        QCOMPARE(DM, &dm);
        // Every component is reachable under its name, each data source over its dataset.
        const QList<QPair<const char*, Dataset*>> sources = {
            {"DSaccounts", dm.accounts},       {"DataSource1", dm.ADOTable1},
            {"DataSource2", dm.seach},         {"DStest", dm.ADOtest},
            {"DStemp_test", dm.ADOTtemp_test}, {"DataSource3", dm.ADOQuery3},
            {"DSexport", dm.ADOQexport}};
        for (const auto& [name, ds] : sources) {
            // findChild searches by object name among the module's children, so this covers both
            // the name and the ownership.
            auto* src = dm.findChild<DataSource*>(name);
            QVERIFY2(src, name);
            QCOMPARE(src->DataSet(), ds);
        }
        for (const char* name : {"accounts", "ADOTable1", "seach", "ADOtest", "ADOTtemp_test",
                                 "ADOQtest", "ADOQuery1", "ADOQuery2", "ADOQuery3", "ADOQexport"})
            QVERIFY2(dm.findChild<Dataset*>(name), name);
        QCOMPARE(dm.accounts->TableName, QString("accounts"));
        QCOMPARE(dm.ADOTable1->TableName, QString("accounts"));
        QCOMPARE(dm.ADOtest->TableName, QString("test"));
        QCOMPARE(dm.ADOTtemp_test->TableName, QString("temp_test"));
    }

    void createOpensThree() {
        Folder f;
        f.sql("INSERT INTO accounts (Login) VALUES ('anna'), ('boris')");
        TDM dm;
        dm.DataModuleCreate();
        // The other datasets stay closed until something else opens them.
        QCOMPARE(openOnes(dm), QStringList({"accounts", "ADOTable1", "ADOtest"}));
        QCOMPARE(dm.ADOConnection_base.fileName(), f.db());
        // The fixture's bank holds 102 questions; the bank check test below counts on from the
        // same number.
        QCOMPARE(dm.ADOtest->RecordCount(), 102);
        // The marks grid starts on the first account and follows the accounts grid.
        QCOMPARE(dm.ADOTable1->RecordCount(), 1);
        QCOMPARE(dm.ADOTable1->FieldByName("Login").AsString(), QString("anna"));
        dm.accounts->Next();
        QCOMPARE(dm.ADOTable1->FieldByName("Login").AsString(), QString("boris"));
        // A learner appended through accounts is there at once.
        dm.accounts->Append();
        dm.accounts->FieldByName("Login").SetAsString("vera");
        dm.accounts->Post();
        QCOMPARE(dm.accounts->RecordCount(), 3);
        // The marks grid has moved to the new learner, although its key exists only since the
        // post. The 0 was never typed in, so it was filled in by the database.
        QCOMPARE(dm.ADOTable1->FieldByName("progress").AsString(), QString("0"));
    }

    // The fixture has no accounts. The detail table must still open, with no rows, rather than
    // fail for want of a master row.
    void emptyAccounts() {
        Folder f;
        TDM dm;
        dm.DataModuleCreate();
        QCOMPARE(dm.accounts->RecordCount(), 0);
        QVERIFY(dm.ADOTable1->Active());
        QCOMPARE(dm.ADOTable1->RecordCount(), 0);
        QVERIFY(dm.ADOTable1->Eof());
    }

    void createFails_data() {
        // The first column names the damage done to the file or settings, the second is the full
        // message, with %1 standing for the database path.
        QTest::addColumn<QString>("arrange");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << "remove"
                                 << "Не найден файл базы данных: %1";
        QTest::newRow("not a database") << "text"
                                        << "Файл %1 не является базой данных программы";
        QTest::newRow("empty file") << "empty"
                                    << "Файл %1 не является базой данных программы";
        QTest::newRow("truncated")
            << "truncate"
            << "Файл базы данных %1 повреждён (обрезан или испорчен). Восстановите его из "
               "резервной копии или соберите новый программой mkbase.";
        QTest::newRow("wrong password") << "password"
                                        << "Неверный пароль базы данных %1";
        QTest::newRow("no verifier") << "verifier"
                                     << "В файле базы данных %1 нет проверочной записи пароля";
    }
    void createFails() {
        QFETCH(QString, arrange);
        QFETCH(QString, message);
        // Every row starts from an intact copy, and the steps below spoil just the one thing that
        // the row names.
        Folder f;
        const QString wrong = "tomatored-секрет";
        if (arrange == "remove") QFile::remove(f.db());
        if (arrange == "text" || arrange == "empty") {
            QFile file(f.db());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (arrange == "text")
                file.write("Provider=Microsoft.Jet.OLEDB.4.0;\nэто не база данных\n" +
                           QByteArray(2000, 'x'));
        }
        if (arrange == "truncate") {
            // The first pages stay, the rest of the file is gone (a copy cut short).
            QFile file(f.db());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // More than 12288 bytes must be there to begin with, so that cutting the file to 4196
            // really loses content.
            QVERIFY(file.size() > qint64(3) * 4096);
            QVERIFY(file.resize(4096 + 100));
        }
        if (arrange == "password") Settings::setDatabasePassword(wrong);
        if (arrange == "verifier") f.sql("DELETE FROM meta");
        QFile before(f.db());
        // Taken after the damage and before the module exists, for the comparison at the end. With
        // the file removed the open fails and this stays empty.
        QByteArray bytes = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
        before.close();
        TDM dm;
        try {
            dm.DataModuleCreate();
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.text(), message.arg(f.db()));
            // Neither the password that was tried nor the default one may show up in a message
            // meant for the user.
            QVERIFY(!e.text().contains(wrong));
            QVERIFY(!e.text().contains(Settings::kDefaultPassword));
        }
        QVERIFY(openOnes(dm).isEmpty());
        QVERIFY(!dm.ADOConnection_base.isOpen());
        // Every later use of a dataset is an error of its own, not a crash.
        QVERIFY_THROWS_EXCEPTION(DbError, dm.accounts->FieldByName("Login"));
        // Setting the SQL works without a connection; it is Open that has to throw and leave the
        // dataset inactive.
        dm.seach->SetSQL("SELECT * FROM accounts");
        QVERIFY_THROWS_EXCEPTION(DbError, dm.seach->Open());
        QVERIFY(!dm.seach->Active());
        QFile after(f.db());
        if (after.open(QIODevice::ReadOnly))
            QCOMPARE(after.readAll(), bytes);  // untouched
        else
            QCOMPARE(arrange, QString("remove"));
    }

    void missingTableStopsAtFirstStep() {
        Folder f;
        f.sql("DROP TABLE test");
        TDM dm;
        try {
            dm.DataModuleCreate();
            QFAIL("no error");
        } catch (const DbError& e) {
            QVERIFY2(e.text().startsWith("В базе данных нет таблицы test"), qPrintable(e.text()));
        }
        // The accounts table still exists, yet neither of the two datasets over it may be left
        // open after the failure.
        QVERIFY(openOnes(dm).isEmpty());
    }

    void createTwice() {
        // Running the handler again reconnects cleanly (a test may restart the module).
        Folder f;
        TDM dm;
        dm.DataModuleCreate();
        dm.ADOtest->Close();
        dm.accounts->Close();
        dm.ADOTable1->Close();
        // Only the datasets were closed, so the second run meets a connection that the first one
        // opened.
        dm.DataModuleCreate();
        QCOMPARE(openOnes(dm), QStringList({"accounts", "ADOTable1", "ADOtest"}));
    }

    void bankCheckRunsBeforeEverySave() {
        Folder f;
        TDM dm;
        dm.DataModuleCreate();
        int calls = 0;
        dm.testBankCheck = [&](Dataset& ds) {
            ++calls;
            QCOMPARE(&ds, static_cast<Dataset*>(dm.ADOtest));
            // Throwing Abort from the check vetoes the save. The dataset then keeps the row and
            // its state, and the typed text is not lost.
            if (ds.FieldByName("pravilno").AsString().isEmpty()) throw Abort();
        };
        dm.ADOtest->Append();
        dm.ADOtest->FieldByName("vopros_test").SetAsString("Новый вопрос");
        // Leaving a changed row saves it first, so a plain move is enough to trigger the check.
        // The answer is still empty here, and the move is refused.
        QVERIFY_THROWS_EXCEPTION(Abort, dm.ADOtest->First());
        QCOMPARE(dm.ADOtest->State(), DsState::Insert);
        dm.ADOtest->FieldByName("pravilno").SetAsString("B");
        dm.ADOtest->First();
        // One refused attempt and one successful save make two calls, and 102 questions plus the
        // new one make 103.
        QCOMPARE(calls, 2);
        QCOMPARE(dm.ADOtest->RecordCount(), 103);
        // Without a check installed the save goes through as it is.
        dm.testBankCheck = nullptr;
        dm.ADOtest->Edit();
        dm.ADOtest->FieldByName("pravilno").SetAsString("");
        dm.ADOtest->Post();
        QCOMPARE(dm.ADOtest->State(), DsState::Browse);
    }

    void folderIsTheExecutables() {
        // Clears the override explicitly, so the result does not depend on what earlier tests did.
        TDM::setDatabaseFolderForTests(QString());
        QCOMPARE(TDM::databaseFolder(), QCoreApplication::applicationDirPath());
    }

    void destroyResetsInstance() {
        // Created on the heap so that it can be destroyed in the middle of the test and DM looked
        // at afterwards.
        auto* dm = new TDM;
        QCOMPARE(DM, dm);
        delete dm;
        QCOMPARE(DM, static_cast<TDM*>(nullptr));
    }
};

// Supplies a main() with a QCoreApplication, which applicationDirPath() needs. The class with
// Q_OBJECT is declared in a .cpp file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
