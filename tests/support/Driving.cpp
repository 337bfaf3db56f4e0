// Driving the program's windows as a user does: the sign-in set-up.
#include "support/Driving.h"

#include "accounts/Unit2.h"
#include "app/Unit1.h"

int signInAs(TestEnv& env, const QString& login, const QString& password, int progress) {
    const int id = env.addAccount(login, password, progress);
    env.start();
    Main->Show();
    click(Main->sButton1);
    Authorization->sEdit1->setText(login);
    Authorization->sEdit2->setText(password);
    click(Authorization->sButton1);
    return id;
}
