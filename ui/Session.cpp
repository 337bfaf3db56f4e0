// The running program's session, and the short names that refer into it.
#include "ui/Session.h"

#include "data/Errors.h"

Session& Session::current() {
    static Session s;
    return s;
}

void Session::clear() {
    *this = Session();
}

QString Session::accountGoneText() {
    return QStringLiteral(
        "Учётной записи, под которой выполнен вход, больше нет: её удалил администратор. "
        "Результат не сохранён. Войдите в программу заново.");
}

void Session::expectAccountWritten(int rowsChanged) {
    if (rowsChanged != 1) throw AppError(accountGoneText());
}

QString& path = Session::current().path;
int& page = Session::current().page;
bool& exam_mode = Session::current().exam_mode;
