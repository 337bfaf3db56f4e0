// trivesta-passwd: sets the database password (rewriting the verifier in base.MDB) or the
// administrator password (its hash kept in base.MDB). Passwords are read without echo, twice.
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>

#include "data/AdminPassword.h"
#include "data/Database.h"
#include "data/Settings.h"

namespace {

bool g_terminal = false;

// One line from stdin; on a terminal the typed characters are not echoed.
bool readLine(const char* prompt, QString& out) {
    termios old{};
    if (g_terminal) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    bool ok = bool(std::getline(std::cin, line));
    if (g_terminal) tcsetattr(STDIN_FILENO, TCSANOW, &old);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out = QString::fromStdString(line);
    return ok;
}

int usage() {
    std::fprintf(stderr,
                 "Использование: trivesta-passwd database|admin [--settings ФАЙЛ] [--db ФАЙЛ]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    const QString which = args.takeFirst();
    if (which != "database" && which != "admin") return usage();
    QString dbFile;
    for (int i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size()) return usage();
        if (args[i] == "--settings")
            Settings::setFileForTests(args[++i]);
        else if (args[i] == "--db")
            dbFile = args[++i];
        else
            return usage();
    }
    if (dbFile.isEmpty()) dbFile = QCoreApplication::applicationDirPath() + "/base.MDB";
    g_terminal = isatty(STDIN_FILENO);

    try {
        // Prove the database password before anything is asked or changed: both passwords
        // are changed in the database.
        Database db;
        db.open(dbFile, Settings::databasePassword());

        QString first, second;
        if (!readLine("Новый пароль: ", first) || !readLine("Повторите пароль: ", second)) {
            std::fprintf(stderr, "trivesta-passwd: пароль не введён\n");
            return 1;
        }
        if (first != second) {
            std::fprintf(stderr, "trivesta-passwd: пароли не совпадают, ничего не изменено\n");
            return 1;
        }
        if (first.isEmpty()) {
            std::fprintf(stderr, "trivesta-passwd: пустой пароль не годится, ничего не изменено\n");
            return 1;
        }
        if (which == "admin") {
            AdminPassword::set(db, first);
            std::printf("Пароль администратора изменён (%s)\n", qPrintable(dbFile));
            return 0;
        }
        {
            Transaction tr(db);
            db.exec("UPDATE meta SET value = :v WHERE key = 'password_verifier'",
                    {{"v", Verifier::make(first)}});
            tr.commit();
        }
        db.close();
        try {
            Settings::setDatabasePassword(first);
        } catch (const AppError&) {
            // Keep the file and the setting in step: put the old verifier's password back.
            Database back;
            back.open(dbFile, first);
            back.exec("UPDATE meta SET value = :v WHERE key = 'password_verifier'",
                      {{"v", Verifier::make(Settings::databasePassword())}});
            throw;
        }
        std::printf("Пароль базы данных изменён (%s, %s)\n", qPrintable(dbFile),
                    qPrintable(Settings::fileName()));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trivesta-passwd: %s\n", e.what());
        return 1;
    }
}
