// The registration window: five required fields, a free login, the new account appended.
#include "accounts/Unit3.h"

#include "accounts/Buttons.h"
#include "accounts/Login.h"
#include "accounts/Unit2.h"
#include "data/Accounts.h"
#include "data/Errors.h"
#include "data/FieldNames.h"
#include "data/Settings.h"
#include "data/TypedText.h"
#include "data/Unit6.h"
#include "ui/Guard.h"
#include "ui/Session.h"
#include "ui/Windows.h"

Instance<TRegistration, Win::Registration> Registration;

namespace {
QLabel* label(QWidget* parent, const QString& name, const QString& text, int l, int t, int w,
              int h) {
    auto* lb = place(new QLabel(text, parent), l, t, w, h);
    lb->setObjectName(name);
    return lb;
}
QLineEdit* edit(QWidget* parent, const QString& name, int l, int t, int w, int h) {
    auto* e = place(new QLineEdit(parent), l, t, w, h);
    e->setObjectName(name);
    return e;
}
}  // namespace

TRegistration::TRegistration(QWidget* parent)
    : TForm("Registration", "Регистрация", 266, 293, TForm::Frame::Dialog, TForm::Position::Screen,
            parent) {
    bindInstance(this, Registration, Win::Registration);
    sStickyLabel1 = label(this, "sStickyLabel1", "Имя ", 60, 20, 25, 13);
    sStickyLabel2 = label(this, "sStickyLabel2", "Фамилия ", 36, 52, 52, 13);
    sStickyLabel3 = label(this, "sStickyLabel3", "Группа ", 52, 84, 38, 13);
    sLabel4 = label(this, "sLabel4", "Учетные данные", 96, 112, 85, 13);
    sStickyLabel4 = label(this, "sStickyLabel4", "Логин ", 52, 140, 34, 13);
    sStickyLabel5 = label(this, "sStickyLabel5", "Пароль ", 44, 172, 41, 13);

    sEdit1 = edit(this, "sEdit1", 87, 16, 121, 21);
    sEdit2 = edit(this, "sEdit2", 90, 48, 119, 21);
    sEdit3 = edit(this, "sEdit3", 92, 80, 117, 21);
    sEdit4 = edit(this, "sEdit4", 88, 136, 121, 21);
    sEdit5 = edit(this, "sEdit5", 87, 168, 121, 21);
    sEdit5->setEchoMode(QLineEdit::Password);

    sButton1 =
        place(plainButton(new QPushButton("Зарегистрировать", this), "sButton1"), 32, 232, 121, 25);
    sCheckBox1 = new QCheckBox("Начать обучение", this);
    sCheckBox1->setObjectName("sCheckBox1");
    // 110 px, widened where the caption needs more in Liberation Sans 11 px.
    place(sCheckBox1, 88, 200, qMax(110, sCheckBox1->sizeHint().width()), 19);
    sButton2 = place(plainButton(new QPushButton("Отмена", this), "sButton2"), 160, 232, 81, 25);

    setTabOrder(sEdit1, sEdit2);
    setTabOrder(sEdit2, sEdit3);
    setTabOrder(sEdit3, sEdit4);
    setTabOrder(sEdit4, sEdit5);
    // Reading order: the check box stands above the buttons.
    setTabOrder(sEdit5, sCheckBox1);
    setTabOrder(sCheckBox1, sButton1);
    setTabOrder(sButton1, sButton2);
    const std::pair<QLabel*, QLineEdit*> named[] = {{sStickyLabel1, sEdit1},
                                                    {sStickyLabel2, sEdit2},
                                                    {sStickyLabel3, sEdit3},
                                                    {sStickyLabel4, sEdit4},
                                                    {sStickyLabel5, sEdit5}};
    for (const auto& [l, e] : named) {
        l->setBuddy(e);
        e->setAccessibleName(l->text().trimmed());
    }
    sCheckBox1->setAccessibleDescription("После регистрации сразу перейти к обучению");

    connect(sButton1, &QPushButton::clicked, this, guard(this, &TRegistration::sButton1Click));
    connect(sButton2, &QPushButton::clicked, this, guard(this, &TRegistration::sButton2Click));
    // Enter in any field registers, as the learner expects of a form.
    for (QLineEdit* e : {sEdit1, sEdit2, sEdit3, sEdit4, sEdit5})
        connect(e, &QLineEdit::returnPressed, sButton1, &QPushButton::click);
}

void TRegistration::sButton1Click() {
    // A text of spaces counts as filled.
    for (QLineEdit* e : {sEdit1, sEdit2, sEdit3, sEdit4, sEdit5}) {
        if (e->text().isEmpty()) {
            Windows::Show(Win::Correct);
            return;
        }
    }

    const QString pwProblem = TypedText::problem("Пароль", sEdit5->text());
    if (!pwProblem.isEmpty()) throw AppError(pwProblem);
    // Hashed before the write begins, so the lock is held only for the check and the insert.
    const QString hash = PasswordHash::make(sEdit5->text());

    Table* t = DM->accounts;
    if (Login::registersOnServer()) {
        // The server makes the account and its login; the shared role may do nothing else.
        const std::pair<const char*, QLineEdit*> typed[] = {
            {"Name", sEdit1}, {"Surname", sEdit2}, {"Group", sEdit3}, {"Login", sEdit4}};
        for (const auto& [column, e] : typed) {
            const QString p = TypedText::problem(FieldNames::caption(column), e->text());
            if (!p.isEmpty()) throw AppError(p);
        }
        if (Login::registerOnServer(sEdit1->text(), sEdit2->text(), sEdit3->text(), sEdit4->text(),
                                    sEdit5->text(), hash) == 0) {
            Windows::Show(Win::Correct);
            return;
        }
    } else {
        // The "taken" check and the insert in one write transaction: another copy registering
        // the same login waits for this one and then finds it taken.
        bool posted = false;
        try {
            Transaction tx(DM->ADOConnection_base);
            Login::lookup(sEdit4->text());
            if (DM->seach->RecordCount() > 0) {  // taken, in any letter case
                Windows::Show(Win::Correct);
                return;
            }
            t->Append();
            t->FieldByName("Name").SetAsString(sEdit1->text());
            t->FieldByName("Surname").SetAsString(sEdit2->text());
            t->FieldByName("Group").SetAsString(sEdit3->text());
            t->FieldByName("Login").SetAsString(sEdit4->text());
            t->FieldByName("Password").SetAsString(hash);
            t->Post();
            posted = true;
            // On the classroom server (the teacher's computer) the account gets its server
            // login with the same password, so that the learner signs in on a learners'
            // computer too; a refusal (a short password) takes the account back with it.
            if (DM->ADOConnection_base.isServer())
                Accounts::setServerPassword(DM->ADOConnection_base,
                                            t->FieldByName("ID").AsInteger(), sEdit5->text(),
                                            false);
            tx.commit();
        } catch (...) {
            // No half-made account stays pending behind the error box, nor one rolled back.
            if (t->State() == DsState::Insert || t->State() == DsState::Edit) t->Cancel();
            if (posted) t->Refresh();
            throw;
        }
    }

    if (sCheckBox1->isChecked()) {
        Windows::hide(Win::Main);
        hide();
        Windows::Show(Win::Movie);
        Login::startIntro();
    }

    Login::lookup(sEdit4->text());
    CurrentUser& user = Session::current().user;
    user.user_id = int(DM->seach->FieldByName("ID").AsInteger());
    user.progress = int(DM->seach->FieldByName("progress").AsInteger());

    Windows::ask(Windows::requests().greet,
                 Login::greeting(DM->seach->FieldByName("Name").AsString(),
                                 DM->seach->FieldByName("Surname").AsString()));
    hide();
    if (!sCheckBox1->isChecked() && Authorization) {
        // Without the introduction the learner signs in as usual, the login already typed.
        Authorization->sEdit1->setText(sEdit4->text());
        Authorization->sEdit2->clear();
        Authorization->Show();
        Authorization->showMessage(createdText(), false);
        Authorization->sEdit2->setFocus();
    }
}

QString TRegistration::createdText() {
    return QStringLiteral("Учётная запись создана. Войдите со своим логином и паролем.");
}

void TRegistration::sButton2Click() {
    hide();
}
