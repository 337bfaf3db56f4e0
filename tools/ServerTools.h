// What the tools that write to a classroom server share: the role's password, asked as
// libpq's own tools ask for it, and the temporary passwords of learners' logins.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "data/Accounts.h"
#include "data/Database.h"
#include "data/Errors.h"

namespace ServerTools {

// The variable `env` when set; else a prompt without echo on a terminal; else none.
inline QString ask(const char* tool, const char* env, const QString& what) {
    if (const char* given = std::getenv(env)) return QString::fromUtf8(given);
    if (!isatty(STDIN_FILENO)) return QString();
    std::fprintf(stderr, "%s: %s: ", tool, qPrintable(what));
    std::fflush(stderr);
    termios old{};
    const bool term = tcgetattr(STDIN_FILENO, &old) == 0;
    if (term) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (term) tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
    return QString::fromStdString(line);
}

// The server role's password: PGPASSWORD, the prompt, or none (libpq may still find one in
// ~/.pgpass).
inline QString password(const char* tool) {
    return ask(tool, "PGPASSWORD", "пароль роли сервера базы данных");
}

// The password the learners' computers hold for the shared role `role`.
inline QString learnerPassword(const char* tool, const QString& role) {
    return ask(tool, "TRIVESTA_LEARNER_PASSWORD",
               QString("пароль роли %1 (его хранят компьютеры учеников)").arg(role));
}

// The list of temporary passwords for the teacher to print: readable by its owner only,
// never written over.
class PasswordList {
public:
    explicit PasswordList(const QString& path) : path_(path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd_ < 0)
            throw AppError("Не удалось создать файл паролей " + path +
                           " (он уже есть или папка недоступна); укажите другой: --passwords");
    }
    ~PasswordList() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) QFile::remove(path_);
    }
    PasswordList(const PasswordList&) = delete;
    PasswordList& operator=(const PasswordList&) = delete;
    void add(const QString& line) { text_ += line.toUtf8() + '\n'; }
    // Written before the transaction ends, kept only once it did.
    void write() {
        const QByteArray& t = text_;
        if (::write(fd_, t.constData(), size_t(t.size())) != t.size() || ::fsync(fd_) != 0)
            throw AppError("Не удалось записать файл паролей " + path_);
    }
    void keep() { kept_ = true; }

private:
    QString path_;
    int fd_ = -1;
    QByteArray text_;
    bool kept_ = false;
};

// Every account without a server login of its own gets one with a temporary password,
// which the learner replaces at the first sign-in. Returns how many.
inline int giveTemporaryPasswords(Database& to, PasswordList& list) {
    const ResultSet rs = to.select(
        "SELECT a.id, a.surname, a.name, a.\"Group\", a.login FROM accounts a WHERE a.login IS "
        "NOT NULL AND a.login <> '' AND NOT EXISTS (SELECT 1 FROM account_roles r WHERE "
        "r.account_id = a.id) ORDER BY a.\"Group\", a.surname, a.name");
    list.add("Временные пароли учеников (сменить при первом входе)");
    for (const auto& row : rs.rows) {
        const QString password = Accounts::temporaryPassword();
        Accounts::setServerPassword(to, row[0].toLongLong(), password, true);
        list.add(QString("%1 %2 (%3)\tлогин: %4\tпароль: %5")
                     .arg(row[1].toString(), row[2].toString(), row[3].toString(),
                          row[4].toString(), password));
    }
    return int(rs.rows.size());
}

}  // namespace ServerTools
