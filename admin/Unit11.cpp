// The administrator password window: the typed password checked, then the administration window.
#include "admin/Unit11.h"

#include "data/AdminPassword.h"
#include "data/Unit6.h"
#include "ui/Guard.h"
#include "ui/Messages.h"
#include "ui/Windows.h"

Instance<TPassword, Win::Password> Password;

TPassword::TPassword(QWidget* parent)
    : TForm("Password", "Введите пароль администратора", 259, 84, TForm::Frame::Dialog,
            TForm::Position::Desktop, parent) {
    bindInstance(this, Password, Win::Password);

    sEdit1 = place(new QLineEdit(this), 48, 16, 169, 21);
    sEdit1->setObjectName("sEdit1");
    // The application style shows each typed character as "*"; a style of the edit's own
    // would draw it unlike the program's other edits.
    sEdit1->setEchoMode(QLineEdit::Password);
    sEdit1->setAccessibleName("Пароль администратора");

    sButton1 = place(new QPushButton("Войти", this), 96, 48, 75, 25);
    sButton1->setObjectName("sButton1");
    // Enter in the edit presses nothing.
    sButton1->setAutoDefault(false);
    sButton1->setDefault(false);
    connect(sButton1, &QPushButton::clicked, this, guard(this, &TPassword::sButton1Click));
}

void TPassword::sButton1Click() {
    // Exact and case-sensitive over the whole text: no trimming.
    if (!AdminPassword::check(DM->ADOConnection_base, sEdit1->text())) {
        Msg::info("Вы ввели неверный пароль");
        return;
    }
    Windows::Show(Win::testredaktor);
    // The statistics then find the answer counts up to date.
    DM->answerFold->start();
    // A teacher called to a class whose computers cannot reach the server mends it here too.
    DM->mendSharedRoles();
    Windows::hide(Win::Main);
    hide();
    sEdit1->clear();
}
