// Helpers of the account window tests: typing into the sign-in window, and a dump of the
// accounts table to show that a case changed nothing.
#pragma once

#include <QLineEdit>
#include <QStringList>

#include "accounts/Unit2.h"
#include "app/Unit1.h"
#include "support/TestEnv.h"

// Every row of accounts as one line, in key order.
inline QStringList accountsDump(TestEnv& env) {
    QStringList out;
    for (const QVariantMap& r : env.rows("SELECT * FROM accounts ORDER BY ID")) {
        QStringList cells;
        for (auto it = r.begin(); it != r.end(); ++it)
            cells << it.key() + "=" + (it.value().isNull() ? "NULL" : it.value().toString());
        out << cells.join('|');
    }
    return out;
}

// The start window and the sign-in window open, as after "Начать обучение".
inline void openSignIn() {
    Main->Show();
    Authorization->Show();
}

inline void signIn(const QString& login, const QString& password) {
    Authorization->sEdit1->setText(login);
    Authorization->sEdit2->setText(password);
    click(Authorization->sButton1);
}
