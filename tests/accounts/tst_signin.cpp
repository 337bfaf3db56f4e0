// The sign-in window driven by its controls: who gets in, where they go, what stays.
#include <QElapsedTimer>
#include <QTest>

#include "AccountsTest.h"
#include "accounts/Unit3.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "textbook/Unit4.h"
#include "textbook/Unit7.h"
#include "ui/Session.h"

class SignInTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowAndInitialState();
    void credentials_data();
    void credentials();
    void roads_data();
    void roads();
    void greetingKeepsStoredSpaces();
    void editsSurviveSuccessAndFailure();
    void escapePressesNothing();
    void enterInAFieldSignsIn_data();
    void enterInAFieldSignsIn();
    void registrationAndCancel();
    void legacyPlainPasswordIsRehashed();
    void emptyStoredPasswordNeverMatches();
    void databaseErrorReachesErrorBox();
};

void SignInTest::windowAndInitialState() {
    TestEnv env;
    env.start();
    TAuthorization* a = Authorization;
    QCOMPARE(a->windowTitle(), QString("Авторизация"));
    QCOMPARE(a->size(), QSize(224, 135));
    QCOMPARE(a->sEdit2->echoMode(), QLineEdit::Password);
    QCOMPARE(a->current_user.user_id, 0);
    QCOMPARE(a->current_user.glava, 0);
    QCOMPARE(a->current_user.progress, 0);
    QVERIFY(!a->isVisible());
    for (QPushButton* b : {a->sButton1, a->sButton2, a->sButton3}) {
        QVERIFY(!b->isDefault());
        QVERIFY(!b->autoDefault());
    }
    QCOMPARE(a->sButton1->text(), QString("Войти"));
    QCOMPARE(a->sButton2->text(), QString("Регистрация"));
    QCOMPARE(a->sButton3->text(), QString("Отмена"));
}

// Accounts of the table below: 0 "ivanov", 1 "Сидорова", 2 a login full of SQL and an emoji.
static const QString kOdd = "o'Brien\"; DROP TABLE accounts;-- 😀";

void SignInTest::credentials_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("who");  // index of the account signed in, -1 for none

    QTest::newRow("exact") << "ivanov"
                           << "Secret1" << 0;
    QTest::newRow("login in capitals") << "IVANOV"
                                       << "Secret1" << 0;
    QTest::newRow("login mixed case") << "iVaNoV"
                                      << "Secret1" << 0;
    QTest::newRow("cyrillic login exact") << "Сидорова"
                                          << "Пароль-1" << 1;
    QTest::newRow("cyrillic login in capitals") << "СИДОРОВА"
                                                << "Пароль-1" << 1;
    QTest::newRow("password other case") << "ivanov"
                                         << "secret1" << -1;
    QTest::newRow("cyrillic password other case") << "Сидорова"
                                                  << "пароль-1" << -1;
    QTest::newRow("password empty") << "ivanov"
                                    << "" << -1;
    QTest::newRow("password trailing space") << "ivanov"
                                             << "Secret1 " << -1;
    QTest::newRow("password prefix") << "ivanov"
                                     << "Secret" << -1;
    QTest::newRow("unknown login, empty password") << "nobody"
                                                   << "" << -1;
    QTest::newRow("unknown login, a real password") << "nobody"
                                                    << "Secret1" << -1;
    QTest::newRow("empty login") << ""
                                 << "Secret1" << -1;
    QTest::newRow("quote or true") << "' OR '1'='1"
                                   << "' OR '1'='1" << -1;
    QTest::newRow("comment after login") << "ivanov' --"
                                         << "Secret1" << -1;
    QTest::newRow("second statement") << "ivanov; DELETE FROM accounts"
                                      << "Secret1" << -1;
    QTest::newRow("odd login exact") << kOdd << "p'; --\"😀" << 2;
    QTest::newRow("odd login, other password") << kOdd << "Secret1" << -1;
    QTest::newRow("emoji only") << "😀"
                                << "😀" << -1;
    QTest::newRow("very long login") << QString(30000, 'a') << "Secret1" << -1;
    QTest::newRow("very long password") << "ivanov" << QString(30000, 'S') << -1;
}

void SignInTest::credentials() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(int, who);

    TestEnv env;
    const QList<int> ids = {env.addAccount("ivanov", "Secret1", 2),
                            env.addAccount("Сидорова", "Пароль-1", 4, "Мария", "Сидорова"),
                            env.addAccount(kOdd, "p'; --\"😀", 5, "Шон", "О'Брайен")};
    env.start();
    const QStringList before = accountsDump(env);
    Authorization->current_user.glava = 7;
    openSignIn();

    signIn(login, password);

    QVERIFY(env.boxes.isEmpty());
    QCOMPARE(accountsDump(env), before);  // nothing written, whatever was typed
    QCOMPARE(Authorization->current_user.glava, 7);
    if (who < 0) {
        QCOMPARE(Authorization->current_user.user_id, 0);
        QCOMPARE(Authorization->current_user.progress, 0);
        QVERIFY(Authorization->isVisible());
        QVERIFY(Main->isVisible());
        QVERIFY(!Book->isVisible());
        QVERIFY(!Movie->isVisible());
        QCOMPARE(Authorization->sEdit1->text(), login);
        QCOMPARE(Authorization->sEdit2->text(), password);
    } else {
        QCOMPARE(Authorization->current_user.user_id, ids[who]);
        QCOMPARE(Authorization->current_user.progress, QList<int>({2, 4, 5})[who]);
        QVERIFY(Book->isVisible());
        QVERIFY(!Authorization->isVisible());
        QVERIFY(!Main->isVisible());
    }
}

void SignInTest::roads_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<bool>("intro");
    QTest::newRow("progress 0: the introduction") << 0 << true;
    QTest::newRow("progress 1: the textbook") << 1 << false;
    QTest::newRow("progress 10: the textbook") << 10 << false;
}

void SignInTest::roads() {
    QFETCH(int, progress);
    QFETCH(bool, intro);

    TestEnv env;
    const int id = env.addAccount("petrov", "pw", progress, "Пётр", "Петров");
    env.start();
    openSignIn();
    signIn("petrov", "pw");

    QVERIFY(env.boxes.isEmpty());
    QCOMPARE(Authorization->current_user.user_id, id);
    QCOMPARE(Authorization->current_user.progress, progress);
    QVERIFY(!Main->isVisible());
    QVERIFY(!Authorization->isVisible());
    QCOMPARE(Book->Label2->text(), QString("Здравствуйте, Пётр Петров!"));
    QCOMPARE(Movie->isVisible(), intro);
    QCOMPARE(Book->isVisible(), !intro);
    QCOMPARE(Movie->Timer1->isActive(), intro);
    if (intro) {
        QCOMPARE(Movie->webbrowser->navigations, QStringList{path + "/content/intro.html"});
        // The end of the introduction opens the textbook with the greeting already set.
        Movie->Timer1Timer();
        QVERIFY(Book->isVisible());
        QVERIFY(!Movie->isVisible());
        QCOMPARE(Book->Label2->text(), QString("Здравствуйте, Пётр Петров!"));
        QCOMPARE(
            env.scalar("SELECT progress FROM accounts WHERE ID = " + QString::number(id)).toInt(),
            1);
    } else {
        QVERIFY(Movie->webbrowser->navigations.isEmpty());
    }
}

void SignInTest::greetingKeepsStoredSpaces() {
    TestEnv env;
    env.addAccount("anna", "pw", 3, "  Анна ", " Ли  ");
    env.start();
    openSignIn();
    signIn("anna", "pw");
    QCOMPARE(Book->Label2->text(), QString("Здравствуйте,   Анна   Ли  !"));
}

void SignInTest::editsSurviveSuccessAndFailure() {
    TestEnv env;
    env.addAccount("ivanov", "Secret1", 2);
    env.start();
    openSignIn();

    signIn("ivanov", "wrong");
    QVERIFY(Authorization->isVisible());
    QCOMPARE(Authorization->sEdit1->text(), QString("ivanov"));
    QCOMPARE(Authorization->sEdit2->text(), QString("wrong"));

    Authorization->sEdit2->setText("Secret1");
    click(Authorization->sButton1);
    QVERIFY(!Authorization->isVisible());
    Authorization->Show();
    QCOMPARE(Authorization->sEdit1->text(), QString("ivanov"));
    QCOMPARE(Authorization->sEdit2->text(), QString("Secret1"));
}

void SignInTest::escapePressesNothing() {
    TestEnv env;
    env.addAccount("ivanov", "Secret1", 2);
    env.start();
    openSignIn();
    Authorization->sEdit1->setText("ivanov");
    Authorization->sEdit2->setText("Secret1");

    for (QWidget* w : QList<QWidget*>{Authorization->sEdit1, Authorization->sEdit2,
                                      Authorization->sButton1, Authorization->sButton3}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
    }
    // Enter on a button that has no focus is no press either: none is the default.
    QTest::keyClick(Authorization->sButton1, Qt::Key_Return);
    QVERIFY(Authorization->isVisible());
    QVERIFY(!Book->isVisible());
    QCOMPARE(Authorization->current_user.user_id, 0);
}

void SignInTest::enterInAFieldSignsIn_data() {
    QTest::addColumn<bool>("inPassword");
    QTest::addColumn<int>("key");
    QTest::newRow("login, Return") << false << int(Qt::Key_Return);
    QTest::newRow("password, keypad Enter") << true << int(Qt::Key_Enter);
}

// A learner who cannot see the buttons signs in from the keyboard alone.
void SignInTest::enterInAFieldSignsIn() {
    QFETCH(bool, inPassword);
    QFETCH(int, key);
    TestEnv env;
    env.addAccount("ivanov", "Secret1", 2);
    env.start();
    openSignIn();
    Authorization->sEdit1->setText("ivanov");
    Authorization->sEdit2->setText("wrong");
    QLineEdit* field = inPassword ? Authorization->sEdit2 : Authorization->sEdit1;
    QTest::keyClick(field, Qt::Key(key));
    QVERIFY(Authorization->isVisible());  // a wrong password signs in nobody

    Authorization->sEdit2->setText("Secret1");
    QTest::keyClick(field, Qt::Key(key));
    QVERIFY(!Authorization->isVisible());
    QVERIFY(Book->isVisible());
    QVERIFY(Authorization->current_user.user_id > 0);
}

void SignInTest::registrationAndCancel() {
    TestEnv env;
    env.start();
    openSignIn();
    Authorization->sEdit1->setText("kept");

    click(Authorization->sButton2);
    QVERIFY(Registration->isVisible());
    QVERIFY(!Authorization->isVisible());
    QVERIFY(Main->isVisible());

    // With the registration window already open it stays open.
    Authorization->Show();
    click(Authorization->sButton2);
    QVERIFY(Registration->isVisible());
    QVERIFY(!Authorization->isVisible());

    Authorization->Show();
    click(Authorization->sButton3);
    QVERIFY(!Authorization->isVisible());
    QVERIFY(Main->isVisible());
    QCOMPARE(Authorization->sEdit1->text(), QString("kept"));
    QVERIFY(env.boxes.isEmpty());
}

void SignInTest::legacyPlainPasswordIsRehashed() {
    TestEnv env;
    const int id = env.addAccount("old", "unused", 2);
    env.sql("UPDATE accounts SET Password = :p WHERE ID = :id", {{"p", "Старый-1"}, {"id", id}});
    env.start();
    openSignIn();
    const QString idText = QString::number(id);

    signIn("old", "старый-1");  // other case: no
    QCOMPARE(Authorization->current_user.user_id, 0);
    QCOMPARE(env.scalar("SELECT Password FROM accounts WHERE ID = " + idText).toString(),
             QString("Старый-1"));

    signIn("OLD", "Старый-1");
    QCOMPARE(Authorization->current_user.user_id, id);
    const QString stored =
        env.scalar("SELECT Password FROM accounts WHERE ID = " + idText).toString();
    QVERIFY(PasswordHash::looksLikeHash(stored));
    QVERIFY(PasswordHash::verify(stored, "Старый-1"));
    QVERIFY(!stored.contains("Старый"));
    // The profile's dataset holds the hash too, not the old text.
    QCOMPARE(DM->seach->FieldByName("Password").AsString(), stored);

    // The next sign-in goes through the hash.
    Authorization->current_user = {};
    Main->Show();
    Authorization->Show();
    signIn("old", "Старый-1");
    QCOMPARE(Authorization->current_user.user_id, id);
    QCOMPARE(env.scalar("SELECT Password FROM accounts WHERE ID = " + idText).toString(), stored);
    QVERIFY(env.boxes.isEmpty());
}

void SignInTest::emptyStoredPasswordNeverMatches() {
    TestEnv env;
    const int a = env.addAccount("blank", "x", 2);
    const int b = env.addAccount("null", "x", 2);
    env.sql("UPDATE accounts SET Password = '' WHERE ID = :id", {{"id", a}});
    env.sql("UPDATE accounts SET Password = NULL WHERE ID = :id", {{"id", b}});
    env.start();
    openSignIn();
    for (const char* login : {"blank", "null"}) {
        for (const char* pw : {"", " ", "x"}) {
            signIn(login, pw);
            QCOMPARE(Authorization->current_user.user_id, 0);
            QVERIFY(Authorization->isVisible());
        }
    }
}

void SignInTest::databaseErrorReachesErrorBox() {
    TestEnv env;
    env.addAccount("ivanov", "Secret1", 2);
    env.start();
    openSignIn();
    env.sql("ALTER TABLE accounts RENAME TO accounts_gone");

    signIn("ivanov", "Secret1");
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
    QCOMPARE(env.boxes[0].caption, QString("Тривеста"));
    QVERIFY(Authorization->isVisible());
    QCOMPARE(Authorization->current_user.user_id, 0);
    env.sql("ALTER TABLE accounts_gone RENAME TO accounts");  // for the orderly shutdown
}

TRIVESTA_TEST_MAIN(SignInTest)
#include "tst_signin.moc"
