// The registration window and its help dialog driven by their controls.
#include <QTest>

#include "AccountsTest.h"
#include "accounts/Unit3.h"
#include "accounts/Unit5.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "textbook/Unit4.h"
#include "textbook/Unit7.h"
#include "ui/Session.h"

namespace {
QList<QLineEdit*> fields() {
    TRegistration* r = Registration;
    return {r->sEdit1, r->sEdit2, r->sEdit3, r->sEdit4, r->sEdit5};
}

void fill(const QStringList& texts) {
    for (int i = 0; i < 5; ++i) fields()[i]->setText(texts.value(i));
}

// As in the program: the start window, then the registration window over it.
void openRegistration() {
    Main->Show();
    Registration->Show();
}

int accountCount(TestEnv& env) {
    return env.scalar("SELECT count(*) FROM accounts").toInt();
}
}  // namespace

class RegistrationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowLayout();
    void emptyField_data();
    void emptyField();
    void fillingOneByOne();
    void takenLogin_data();
    void takenLogin();
    void tickedStartsIntroduction();
    void untickedLeavesStartWindow();
    void enterInAFieldRegisters();
    void storedAsTyped_data();
    void storedAsTyped();
    void overLongFieldWritesNothing_data();
    void overLongFieldWritesNothing();
    void againWithSameTextsIsTaken();
    void helpOkHidesOnlyItself();
    void cancelKeepsContents();
    void laterSignInOverwritesCurrentUser();
};

void RegistrationTest::windowLayout() {
    TestEnv env;
    env.start();
    TRegistration* r = Registration;
    QCOMPARE(r->windowTitle(), QString("Регистрация"));
    QCOMPARE(r->size(), QSize(266, 293));
    QCOMPARE(r->sEdit5->echoMode(), QLineEdit::Password);
    QVERIFY(!r->sCheckBox1->isChecked());
    QCOMPARE(r->sCheckBox1->text(), QString("Начать обучение"));
    const QStringList captions = {r->sStickyLabel1->text(), r->sStickyLabel2->text(),
                                  r->sStickyLabel3->text(), r->sStickyLabel4->text(),
                                  r->sStickyLabel5->text()};
    QCOMPARE(captions, QStringList({"Имя ", "Фамилия ", "Группа ", "Логин ", "Пароль "}));
    for (QLineEdit* e : fields()) QCOMPARE(e->maxLength(), 32767);  // no limit of its own

    TCorrect* c = Correct;
    QCOMPARE(c->windowTitle(), QString("Помощь"));
    QCOMPARE(c->size(), QSize(311, 87));
    QCOMPARE(c->sLabel1->text(), QString("Заполните пожалуйста все поля!"));
    QCOMPARE(c->sLabel1->font().pixelSize(), 13);
    QCOMPARE(c->sButton1->text(), QString("ОК"));
}

void RegistrationTest::emptyField_data() {
    QTest::addColumn<int>("empty");
    QTest::newRow("name") << 0;
    QTest::newRow("surname") << 1;
    QTest::newRow("group") << 2;
    QTest::newRow("login") << 3;
    QTest::newRow("password") << 4;
}

void RegistrationTest::emptyField() {
    QFETCH(int, empty);
    TestEnv env;
    env.start();
    openRegistration();
    QStringList texts = {"Иван", "Петров", "ИТ-11", "ipetrov", "password1"};
    texts[empty].clear();
    fill(texts);
    const QStringList before = accountsDump(env);

    click(Registration->sButton1);

    QVERIFY(Correct->isVisible());
    QVERIFY(Registration->isVisible());
    QVERIFY(Main->isVisible());
    QCOMPARE(accountsDump(env), before);
    QCOMPARE(Authorization->current_user.user_id, 0);
    for (int i = 0; i < 5; ++i) QCOMPARE(fields()[i]->text(), texts[i]);
    QVERIFY(env.boxes.isEmpty());
}

void RegistrationTest::fillingOneByOne() {
    TestEnv env;
    env.start();
    openRegistration();
    const QStringList texts = {"Иван", "Петров", "ИТ-11", "ipetrov", "password1"};
    for (int filled = 0; filled < 5; ++filled) {
        click(Registration->sButton1);
        QVERIFY2(Correct->isVisible(), qPrintable(QString("with %1 fields filled").arg(filled)));
        click(Correct->sButton1);
        QVERIFY(!Correct->isVisible());
        fields()[filled]->setText(texts[filled]);
    }
    QCOMPARE(accountCount(env), 0);
    click(Registration->sButton1);
    QVERIFY(!Correct->isVisible());
    QCOMPARE(accountCount(env), 1);
}

void RegistrationTest::takenLogin_data() {
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("typed");
    QTest::newRow("same") << "ivanov"
                          << "ivanov";
    QTest::newRow("latin other case") << "ivanov"
                                      << "IVANOV";
    QTest::newRow("cyrillic other case") << "Сидорова"
                                         << "сИДОРОВА";
    QTest::newRow("quotes and emoji") << "a'b\";😀"
                                      << "A'B\";😀";
}

void RegistrationTest::takenLogin() {
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    TestEnv env;
    const int id = env.addAccount(existing, "pw", 3, "Старый", "Владелец");
    env.start();
    openRegistration();
    Registration->sCheckBox1->setChecked(true);
    fill({"Новый", "Ученик", "ИТ-12", typed, "other"});
    const QStringList before = accountsDump(env);

    click(Registration->sButton1);

    QVERIFY(Correct->isVisible());
    QVERIFY(Registration->isVisible());
    QVERIFY(Main->isVisible());
    QVERIFY(!Movie->isVisible());
    QCOMPARE(accountsDump(env), before);
    QCOMPARE(Authorization->current_user.user_id, 0);
    // seach stays on the existing account.
    QCOMPARE(DM->seach->FieldByName("ID").AsInteger(), qint64(id));
}

void RegistrationTest::tickedStartsIntroduction() {
    TestEnv env;
    env.addAccount("someone", "pw", 2);
    env.start();
    openRegistration();
    Authorization->current_user.glava = 4;
    fill({"Иван", "Петров", "ИТ-11", "ipetrov", "Тайна-123"});
    Registration->sCheckBox1->setChecked(true);

    click(Registration->sButton1);

    QVERIFY(env.boxes.isEmpty());
    QVERIFY(!Main->isVisible());
    QVERIFY(!Registration->isVisible());
    QVERIFY(!Correct->isVisible());
    QVERIFY(Movie->isVisible());
    QVERIFY(!Book->isVisible());
    QCOMPARE(Movie->webbrowser->navigations, QStringList{path + "/content/intro.html"});
    QVERIFY(Movie->Timer1->isActive());
    QCOMPARE(Book->Label2->text(), QString("Здравствуйте, Иван Петров!"));

    const QList<QVariantMap> rows = env.rows("SELECT * FROM accounts WHERE Login = 'ipetrov'");
    QCOMPARE(rows.size(), 1);
    const QVariantMap& row = rows[0];
    QCOMPARE(Authorization->current_user.user_id, row["ID"].toInt());
    QCOMPARE(Authorization->current_user.progress, 0);
    QCOMPARE(Authorization->current_user.glava, 4);
    QCOMPARE(row["progress"].toInt(), 0);
    QVERIFY(!row["progress"].isNull());
    const QString stored = row["Password"].toString();
    QVERIFY(PasswordHash::looksLikeHash(stored));
    QVERIFY(PasswordHash::verify(stored, "Тайна-123"));
    QVERIFY(!PasswordHash::verify(stored, "тайна-123"));
    for (const char* mark :
         {"g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "exam", "commands_record"})
        QVERIFY2(row[mark].isNull(), mark);
    // The new account is in the administrator's table at once.
    QCOMPARE(DM->accounts->RecordCount(), 2);

    // The end of the introduction opens the textbook, progress 1.
    Movie->Timer1Timer();
    QVERIFY(Book->isVisible());
    QCOMPARE(Book->Label2->text(), QString("Здравствуйте, Иван Петров!"));
    QCOMPARE(Authorization->current_user.progress, 1);
}

void RegistrationTest::untickedLeavesStartWindow() {
    TestEnv env;
    env.start();
    openRegistration();
    fill({"Иван", "Петров", "ИТ-11", "ipetrov", "password1"});

    click(Registration->sButton1);

    // The sign-in window says what to do next, the login already in place.
    QVERIFY(Authorization->isVisible());
    QCOMPARE(Authorization->messageLabel->text(),
             QString("Учётная запись создана. Войдите со своим логином и паролем."));
    QVERIFY(!Authorization->messageLabel->isHidden());
    QCOMPARE(Authorization->sEdit1->text(), QString("ipetrov"));
    QCOMPARE(Authorization->sEdit2->text(), QString());
    QVERIFY(Main->isVisible());
    QVERIFY(!Registration->isVisible());
    QVERIFY(!Movie->isVisible());
    QVERIFY(!Book->isVisible());
    QVERIFY(!Movie->Timer1->isActive());
    const int id = env.scalar("SELECT ID FROM accounts WHERE Login = 'ipetrov'").toInt();
    QCOMPARE(Authorization->current_user.user_id, id);
    QCOMPARE(Book->Label2->text(), QString("Здравствуйте, Иван Петров!"));

    // Signing in afterwards starts the introduction (progress 0).
    openSignIn();
    signIn("IPETROV", "password1");
    QVERIFY(Movie->isVisible());
    QVERIFY(!Main->isVisible());
    QCOMPARE(Authorization->current_user.user_id, id);
}

// From the keyboard alone: Enter in any field is the button, with its checks.
void RegistrationTest::enterInAFieldRegisters() {
    TestEnv env;
    env.start();
    openRegistration();
    fill({"Иван", "Петров", "ИТ-11", "ipetrov", ""});
    QTest::keyClick(Registration->sEdit1, Qt::Key_Return);
    QVERIFY(Correct->isVisible());  // an empty field: the help, no account
    QCOMPARE(accountCount(env), 0);
    Correct->hide();

    Registration->sEdit5->setText("password1");
    QTest::keyClick(Registration->sEdit5, Qt::Key_Enter);
    QVERIFY(!Registration->isVisible());
    QCOMPARE(env.scalar("SELECT count(*) FROM accounts WHERE Login = 'ipetrov'").toInt(), 1);
}

void RegistrationTest::storedAsTyped_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("spaces only") << QStringList{"   ", " ", "  ", "    ", "        "};
    QTest::newRow("spaces at the ends")
        << QStringList{" Анна ", "Ли  ", "  7Б", " anna ", " password "};
    QTest::newRow("quotes and statements")
        << QStringList{"O'Neil", "\"; DROP TABLE accounts; --", "') OR 1=1 --",
                       "x'; DELETE FROM accounts; --", "';-- OR 1=1"};
    QTest::newRow("emoji and cyrillic")
        << QStringList{"Ёжик 🦔", "Ёлкин", "ЁЁ-1", "ёжик😀", "пароль😀-ёж"};
}

void RegistrationTest::storedAsTyped() {
    QFETCH(QStringList, texts);
    TestEnv env;
    const int other = env.addAccount("someone", "pw", 2);
    env.start();
    const QStringList before = accountsDump(env);
    openRegistration();
    fill(texts);

    click(Registration->sButton1);

    QVERIFY(env.boxes.isEmpty());
    QVERIFY(!Correct->isVisible());
    const QList<QVariantMap> rows =
        env.rows("SELECT * FROM accounts WHERE ID <> :id", {{"id", other}});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]["Name"].toString(), texts[0]);
    QCOMPARE(rows[0]["Surname"].toString(), texts[1]);
    QCOMPARE(rows[0]["Group"].toString(), texts[2]);
    QCOMPARE(rows[0]["Login"].toString(), texts[3]);
    QVERIFY(PasswordHash::verify(rows[0]["Password"].toString(), texts[4]));
    QCOMPARE(Book->Label2->text(), "Здравствуйте, " + texts[0] + " " + texts[1] + "!");
    QCOMPARE(accountsDump(env).mid(0, 1), before);  // the other account untouched
    for (int i = 0; i < 5; ++i) QCOMPARE(fields()[i]->text(), texts[i]);
}

void RegistrationTest::overLongFieldWritesNothing_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("caption");
    QTest::newRow("name") << 0 << "Имя";
    QTest::newRow("surname") << 1 << "Фамилия";
    QTest::newRow("group") << 2 << "Группа";
    QTest::newRow("login") << 3 << "Логин";
}

void RegistrationTest::overLongFieldWritesNothing() {
    QFETCH(int, field);
    QFETCH(QString, caption);
    TestEnv env;
    env.addAccount("someone", "pw", 2);
    env.start();
    const QStringList before = accountsDump(env);
    openRegistration();
    Registration->sCheckBox1->setChecked(true);
    QStringList texts = {"Иван", "Петров", "ИТ-11", "ipetrov", "password1"};
    texts[field] = QString(5000, QChar(0x0416));  // "Ж" × 5000
    fill(texts);

    click(Registration->sButton1);

    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
    QCOMPARE(env.boxes[0].caption, QString("Тривеста"));
    // Says which field and how long it may be, in plain words without the statement.
    QCOMPARE(env.boxes[0].text, QString("Поле «%1» длиннее 100 знаков").arg(caption));
    QCOMPARE(accountsDump(env), before);
    QCOMPARE(DM->accounts->State(), DsState::Browse);
    QCOMPARE(DM->accounts->RecordCount(), 1);
    QCOMPARE(Authorization->current_user.user_id, 0);
    QVERIFY(Registration->isVisible());
    QVERIFY(Main->isVisible());
    QVERIFY(!Movie->isVisible());
    QCOMPARE(fields()[field]->text(), texts[field]);

    // Mended, the same window registers with no leftover row.
    fields()[field]->setText("ok");
    click(Registration->sButton1);
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.scalar("SELECT count(*) FROM accounts").toInt(), 2);
    QCOMPARE(DM->accounts->RecordCount(), 2);
    QVERIFY(Movie->isVisible());
}

void RegistrationTest::againWithSameTextsIsTaken() {
    TestEnv env;
    env.start();
    openRegistration();
    fill({"Иван", "Петров", "ИТ-11", "ipetrov", "password1"});
    click(Registration->sButton1);
    QCOMPARE(accountCount(env), 1);
    QCOMPARE(Registration->sEdit4->text(), QString("ipetrov"));

    Registration->Show();
    click(Registration->sButton1);
    QVERIFY(Correct->isVisible());
    QCOMPARE(accountCount(env), 1);
}

void RegistrationTest::helpOkHidesOnlyItself() {
    TestEnv env;
    env.start();
    openRegistration();
    fill({"Иван", "", "ИТ-11", "ipetrov", "password1"});
    Registration->sCheckBox1->setChecked(true);
    click(Registration->sButton1);
    QVERIFY(Correct->isVisible());
    // Showing it again while open keeps one dialog.
    click(Registration->sButton1);
    QVERIFY(Correct->isVisible());

    click(Correct->sButton1);
    QVERIFY(!Correct->isVisible());
    QVERIFY(Registration->isVisible());
    QVERIFY(Main->isVisible());
    QVERIFY(Registration->sCheckBox1->isChecked());
    QCOMPARE(Registration->sEdit1->text(), QString("Иван"));
    QCOMPARE(Registration->sEdit5->text(), QString("password1"));
}

void RegistrationTest::cancelKeepsContents() {
    TestEnv env;
    env.start();
    openRegistration();
    fill({"Иван", "Петров", "ИТ-11", "ipetrov", "password1"});
    Registration->sCheckBox1->setChecked(true);
    click(Registration->sButton2);
    QVERIFY(!Registration->isVisible());
    QVERIFY(Main->isVisible());
    QCOMPARE(accountCount(env), 0);
    Registration->Show();
    QCOMPARE(Registration->sEdit4->text(), QString("ipetrov"));
    QVERIFY(Registration->sCheckBox1->isChecked());
}

void RegistrationTest::laterSignInOverwritesCurrentUser() {
    TestEnv env;
    const int other = env.addAccount("ivanov", "Secret1", 3, "Иван", "Иванов");
    env.start();
    openRegistration();
    fill({"Пётр", "Петров", "ИТ-11", "ppetrov", "password1"});
    click(Registration->sButton1);
    QVERIFY(Authorization->current_user.user_id != other);

    openSignIn();
    signIn("ivanov", "Secret1");
    QCOMPARE(Authorization->current_user.user_id, other);
    QCOMPARE(Authorization->current_user.progress, 3);
    QCOMPARE(Book->Label2->text(), QString("Здравствуйте, Иван Иванов!"));
}

TRIVESTA_TEST_MAIN(RegistrationTest)
#include "tst_registration.moc"
