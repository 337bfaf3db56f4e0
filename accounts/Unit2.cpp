// The sign-in window: login and password checked against the accounts, then on to the
// introduction or the textbook.
#include "accounts/Unit2.h"

#include "accounts/Buttons.h"
#include "accounts/Login.h"
#include "accounts/OwnPassword.h"
#include "data/Unit6.h"
#include "ui/Guard.h"
#include "ui/Windows.h"
#include "widgets/Skin.h"

Instance<TAuthorization, Win::Authorization> Authorization;

TAuthorization::TAuthorization(QWidget* parent)
    : TForm("Authorization", "Авторизация", 224, 135, TForm::Frame::Dialog,
            TForm::Position::Desktop, parent) {
    bindInstance(this, Authorization, Win::Authorization);
    sLabel1 = place(new QLabel("Логин", this), 16, 8, 31, 13);
    sLabel1->setObjectName("sLabel1");
    sLabel2 = place(new QLabel("Пароль", this), 8, 40, 38, 13);
    sLabel2->setObjectName("sLabel2");

    sEdit1 = place(new QLineEdit(this), 56, 8, 153, 21);
    sEdit1->setObjectName("sEdit1");
    sEdit2 = place(new QLineEdit(this), 56, 40, 153, 21);
    sEdit2->setObjectName("sEdit2");
    sEdit2->setEchoMode(QLineEdit::Password);

    sButton1 = place(plainButton(new QPushButton("Войти", this), "sButton1"), 56, 72, 75, 25);
    sButton3 = place(plainButton(new QPushButton("Отмена", this), "sButton3"), 136, 72, 75, 25);
    sButton2 =
        place(plainButton(new QPushButton("Регистрация", this), "sButton2"), 56, 104, 153, 25);

    // Reading order: the two fields, then the buttons row by row.
    setTabOrder(sEdit1, sEdit2);
    setTabOrder(sEdit2, sButton1);
    setTabOrder(sButton1, sButton3);
    setTabOrder(sButton3, sButton2);
    messageLabel = place(new QLabel(this), 8, 135, 208, 0);
    messageLabel->setObjectName("messageLabel");
    messageLabel->setWordWrap(true);
    messageLabel->hide();

    sLabel1->setBuddy(sEdit1);
    sLabel2->setBuddy(sEdit2);
    sEdit1->setAccessibleName("Логин");
    sEdit2->setAccessibleName("Пароль");
    sButton2->setAccessibleDescription("Создать новую учётную запись");

    connect(sButton1, &QPushButton::clicked, this, guard(this, &TAuthorization::sButton1Click));
    connect(sButton2, &QPushButton::clicked, this, guard(this, &TAuthorization::sButton2Click));
    connect(sButton3, &QPushButton::clicked, this, guard(this, &TAuthorization::sButton3Click));
    // Enter in either field signs in, as the learner expects of a form.
    for (QLineEdit* e : {sEdit1, sEdit2})
        connect(e, &QLineEdit::returnPressed, sButton1, &QPushButton::click);
}

QString TAuthorization::refusedText() {
    return QStringLiteral("Неверный логин или пароль");
}

void TAuthorization::showMessage(const QString& text, bool refusal) {
    messageLabel->setText(text);
    Skin::setTone(messageLabel, refusal ? "error" : "ok");
    const int h = messageLabel->heightForWidth(messageLabel->width());
    messageLabel->setFixedHeight(h);
    messageLabel->show();
    setClientSize(224, 135 + h + 6);
}

void TAuthorization::clearMessage() {
    messageLabel->hide();
    messageLabel->clear();
    setClientSize(224, 135);
}

void TAuthorization::hideEvent(QHideEvent* e) {
    clearMessage();  // the next visit starts without the last one's line
    TForm::hideEvent(e);
}

void TAuthorization::sButton1Click() {
    clearMessage();
    const QString typed = sEdit2->text();
    // On a classroom server the server checks the password and the connection becomes the
    // learner's own; it then sees that account alone.
    const Login::Server server = Login::signInOnServer(sEdit1->text(), typed);
    if (server == Login::Server::Refused) {
        showMessage(refusedText(), true);
        return;
    }
    if (server == Login::Server::SignedIn)
        Login::lookupSignedIn();
    else
        Login::lookup(sEdit1->text());
    Query* q = DM->seach;
    if (q->Eof()) {
        showMessage(refusedText(), true);
        return;
    }

    const Login::Match m = server == Login::Server::SignedIn
                               ? Login::Match::Yes
                               : Login::check(q->FieldByName("ID").AsInteger(),
                                              q->FieldByName("Password").AsString(), typed);
    if (m == Login::Match::No) {
        showMessage(refusedText(), true);
        return;
    }

    const qint64 id = q->FieldByName("ID").AsInteger();
    OwnPassword::askIfTemporary(this, id);
    if (m == Login::Match::YesLegacy) {
        // An account from before hashing: keep no plain text, in the file or in seach.
        Login::rehash(id, typed);
        q->Close();
        q->Open();
        while (!q->Eof() && q->FieldByName("ID").AsInteger() != id) q->Next();  // stay on it
    }

    current_user.user_id = int(id);
    current_user.progress = int(q->FieldByName("progress").AsInteger());
    const QString greeting =
        Login::greeting(q->FieldByName("Name").AsString(), q->FieldByName("Surname").AsString());

    if (current_user.progress != 0) {
        Windows::Show(Win::Book);
        Windows::hide(Win::Main);
        hide();
    } else {
        Windows::Show(Win::Movie);
        Windows::hide(Win::Main);
        hide();
        Login::startIntro();
    }
    Windows::ask(Windows::requests().greet, greeting);
}

void TAuthorization::sButton2Click() {
    Windows::Show(Win::Registration);
    close();
}

void TAuthorization::sButton3Click() {
    close();
}
