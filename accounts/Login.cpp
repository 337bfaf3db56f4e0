// The login look-up, the password rule, the greeting and the road into the introduction.
#include "accounts/Login.h"

#include "data/Settings.h"
#include "data/Unit6.h"
#include "ui/Session.h"
#include "ui/Windows.h"

namespace Login {

void lookup(const QString& login) {
    Query* q = DM->seach;
    q->SetSQL("SELECT * FROM accounts WHERE Login = :login");
    q->SetParam("login", login);
    q->Open();
}

Match check(const QString& stored, const QString& typed) {
    if (stored.isEmpty() || typed.isEmpty()) return Match::No;
    if (PasswordHash::looksLikeHash(stored))
        return PasswordHash::verify(stored, typed) ? Match::Yes : Match::No;
    return stored == typed ? Match::YesLegacy : Match::No;
}

void rehash(qint64 id, const QString& password) {
    Query* q = DM->ADOQuery1;
    q->SetSQL("UPDATE accounts SET Password = :hash WHERE id=" + QString::number(id));
    q->SetParam("hash", PasswordHash::make(password));
    q->ExecSQL();
}

QString greeting(const QString& name, const QString& surname) {
    return "Здравствуйте, " + name + " " + surname + "!";
}

void startIntro() {
    Windows::ask(Windows::requests().startIntro);
}

}  // namespace Login
