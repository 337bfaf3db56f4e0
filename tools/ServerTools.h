// What the tools that write to a classroom server share: the role's password, asked as
// libpq's own tools ask for it.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace ServerTools {

// PGPASSWORD when set; else a prompt without echo on a terminal; else none (libpq may still
// find one in ~/.pgpass).
inline QString password(const char* tool) {
    if (const char* env = std::getenv("PGPASSWORD")) return QString::fromUtf8(env);
    if (!isatty(STDIN_FILENO)) return QString();
    std::fprintf(stderr, "%s: пароль роли сервера базы данных: ", tool);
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

}  // namespace ServerTools
