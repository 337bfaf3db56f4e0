// The login look-up, the password rule, the greeting and the road into the introduction.
#include "accounts/Login.h"

#include "data/Accounts.h"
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

void lookupSignedIn() {
    Query* q = DM->seach;
    q->SetSQL(Accounts::kOwnAccountRow);
    q->Open();
}

Match check(const QString& stored, const QString& typed) {
    if (stored.isEmpty() || typed.isEmpty()) return Match::No;
    if (PasswordHash::looksLikeHash(stored))
        return PasswordHash::verify(stored, typed) ? Match::Yes : Match::No;
    return stored == typed ? Match::YesLegacy : Match::No;
}

Match check(qint64 id, const QString& stored, const QString& typed) {
    Database& db = DM->ADOConnection_base;
    const QString role = Accounts::serverLogin(db, id);
    if (role.isEmpty()) return check(stored, typed);
    if (typed.isEmpty()) return Match::No;
    return db.acceptsLogin(role, typed) ? Match::Yes : Match::No;
}

void rehash(qint64 id, const QString& password) {
    Accounts::rehash(DM->ADOConnection_base, id, PasswordHash::make(password));
}

Server signInOnServer(const QString& login, const QString& password) {
    Database& db = DM->ADOConnection_base;
    if (!db.learnersComputer()) return Server::NotNeeded;
    if (login.isEmpty() || password.isEmpty()) return Server::Refused;
    if (!db.signInAs(Accounts::roleName(db, login), password)) return Server::Refused;
    DM->openReadable();
    return Server::SignedIn;
}

bool registersOnServer() {
    return DM->ADOConnection_base.learnersComputer();
}

qint64 registerOnServer(const QString& name, const QString& surname, const QString& group,
                        const QString& login, const QString& password, const QString& hash) {
    Database& db = DM->ADOConnection_base;
    // Signed in as a learner, the program registers through a connection of the shared role
    // of its own, and keeps the learner's until the new account's sign-in succeeds.
    Database shared;
    if (!db.registrarOnly())
        shared.openServer(Settings::serverConnInfo(), Settings::serverPassword());
    const qint64 id = Accounts::registerLearner(db.registrarOnly() ? db : shared, name, surname,
                                                group, login, password, hash);
    if (id == 0) return 0;
    if (signInOnServer(login, password) != Server::SignedIn)
        throw AppError("Учётная запись создана, но сервер не принял её пароль: войдите ещё раз");
    return id;
}

QString greeting(const QString& name, const QString& surname) {
    return "Здравствуйте, " + name + " " + surname + "!";
}

void startIntro() {
    Windows::ask(Windows::requests().startIntro);
}

}  // namespace Login
