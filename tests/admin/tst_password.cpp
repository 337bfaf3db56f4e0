// The administrator password window: the exact check, the road in, the edit cleared.
#include "AdminTest.h"
#include "accounts/Unit2.h"
#include "data/AdminPassword.h"
#include "data/Database.h"
#include "data/Settings.h"
#include "widgets/Skin.h"

class TestPassword : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rightPasswordOpensAdministration();
    void wrongPasswordIsRefused_data();
    void wrongPasswordIsRefused();
    void configuredPasswordReplacesDefault();
    void brokenStoredHashLetsNobodyIn_data();
    void brokenStoredHashLetsNobodyIn();
    void editIsEmptyOnReturn();
    void editMasksAndEnterPressesNothing();
};

void TestPassword::rightPasswordOpensAdministration() {
    TestEnv env;
    env.start();
    Main->Show();
    click(Main->sButton4);
    QVERIFY(Password->isVisible());
    Password->sEdit1->setText("tomatogreen");
    click(Password->sButton1);
    QVERIFY(env.boxes.isEmpty());
    QVERIFY(testredaktor->isVisible());
    QVERIFY(!Main->isVisible());
    QVERIFY(!Password->isVisible());
    QCOMPARE(Password->sEdit1->text(), QString());
}

void TestPassword::wrongPasswordIsRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << "";
    QTest::newRow("one letter in capitals") << "Tomatogreen";
    QTest::newRow("all capitals") << "TOMATOGREEN";
    QTest::newRow("trailing space") << "tomatogreen ";
    QTest::newRow("leading space") << " tomatogreen";
    QTest::newRow("prefix") << "tomatogree";
    QTest::newRow("longer") << "tomatogreens";
    QTest::newRow("Cyrillic о for o") << "tоmatogreen";
    QTest::newRow("the hash's look") << "$argon2id$v=19$m=65536,t=2,p=1$x$y";
}

void TestPassword::wrongPasswordIsRefused() {
    QFETCH(QString, typed);
    TestEnv env;
    env.start();
    Main->Show();
    click(Main->sButton4);
    Password->sEdit1->setText(typed);
    // Each further press with the text unchanged shows the message again.
    for (int press = 1; press <= 2; ++press) {
        click(Password->sButton1);
        QCOMPARE(env.boxes.size(), press);
        const Msg::Box& b = env.boxes.last();
        QCOMPARE(b.kind, Msg::Kind::Information);
        QCOMPARE(b.caption, QString("Информация"));
        QCOMPARE(b.text, QString("Вы ввели неверный пароль"));
        QCOMPARE(b.buttons, QStringList{"OK"});
        QCOMPARE(Password->sEdit1->text(), typed);
        QVERIFY(Password->isVisible());
        QVERIFY(Main->isVisible());
        QVERIFY(!testredaktor->isVisible());
    }
}

// A database whose administrator hash is missing, empty, garbled or plain text opens the
// administration to nobody, whatever is typed.
void TestPassword::brokenStoredHashLetsNobodyIn_data() {
    QTest::addColumn<QString>("stored");  // "-" for no row at all
    QTest::addColumn<QString>("typed");
    const QString garbled = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$";
    for (const QString& typed : {QString(), QString("tomatogreen")}) {
        const char* shown = typed.isEmpty() ? "empty" : "default";
        QTest::addRow("no hash, %s typed", shown) << "-" << typed;
        QTest::addRow("empty hash, %s typed", shown) << "" << typed;
        QTest::addRow("garbled hash, %s typed", shown) << garbled << typed;
    }
    QTest::newRow("plain text equal to the typed") << "tomatogreen"
                                                   << "tomatogreen";
}

void TestPassword::brokenStoredHashLetsNobodyIn() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    TestEnv env;
    env.sql("DELETE FROM meta WHERE key = 'admin_password_hash'");
    if (stored != "-")
        env.sql("INSERT INTO meta (key, value) VALUES ('admin_password_hash', :v)",
                {{"v", stored}});
    env.start();
    Main->Show();
    click(Main->sButton4);
    Password->sEdit1->setText(typed);
    click(Password->sButton1);
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes.last().text, QString("Вы ввели неверный пароль"));
    QVERIFY(!testredaktor->isVisible());
}

void TestPassword::configuredPasswordReplacesDefault() {
    TestEnv env;
    {
        Database db;
        env.connect(db);
        AdminPassword::set(db, "Пароль-2 с пробелом");
    }
    env.start();
    Main->Show();
    click(Main->sButton4);
    Password->sEdit1->setText("tomatogreen");
    click(Password->sButton1);
    QCOMPARE(env.boxes.size(), 1);
    QVERIFY(!testredaktor->isVisible());

    Password->sEdit1->setText("Пароль-2 с пробелом");
    click(Password->sButton1);
    QCOMPARE(env.boxes.size(), 1);
    QVERIFY(testredaktor->isVisible());
}

void TestPassword::editIsEmptyOnReturn() {
    TestEnv env;
    env.start();
    openAdministration();
    click(testredaktor->sButton3);  // "Главное меню"
    QVERIFY(Main->isVisible());
    QVERIFY(!testredaktor->isVisible());
    click(Main->sButton4);
    QVERIFY(Password->isVisible());
    QCOMPARE(Password->sEdit1->text(), QString());
    // A wrong try and closing by the title bar keeps the text for the next time.
    Password->sEdit1->setText("abc");
    click(Password->sButton1);
    Password->close();
    QVERIFY(!Password->isVisible());
    click(Main->sButton4);
    QCOMPARE(Password->sEdit1->text(), QString("abc"));
}

void TestPassword::editMasksAndEnterPressesNothing() {
    Skin::apply(*qApp);  // the look the program runs with
    TestEnv env;
    env.start();
    Main->Show();
    click(Main->sButton4);
    QCOMPARE(Password->sEdit1->echoMode(), QLineEdit::Password);
    Password->sEdit1->setText("tomatogreen");
    QCOMPARE(Password->sEdit1->displayText(), QString(11, '*'));
    // Drawn by the same style as the program's other password edits.
    QCOMPARE(Password->sEdit1->style(), Authorization->sEdit2->style());
    QTest::keyClick(Password->sEdit1, Qt::Key_Return);
    QTest::keyClick(Password->sEdit1, Qt::Key_Enter);
    QVERIFY(!testredaktor->isVisible());
    QVERIFY(env.boxes.isEmpty());
}

TRIVESTA_TEST_MAIN(TestPassword)
#include "tst_password.moc"
