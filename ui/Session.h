// The running program's session: who is signed in, where the textbook stands, the test chosen.
#pragma once

#include <QString>

struct CurrentUser {
    int user_id = 0;
    int glava = 0;  // chapter of the test being taken
    int progress = 0;
};

class Session {
public:
    static Session& current();

    CurrentUser user;
    QString path;            // current directory when the start window was created
    int page = 0;            // page number last selected in the tree or reached by Next/Back
    bool exam_mode = false;  // the selected test is the final exam

    // Back to a program where nobody has signed in (the exit steps, and between tests).
    void clear();

    // A write for the signed-in learner must touch that one account: when it changed no row
    // (the administrator deleted the account meanwhile) this throws the error that says so.
    static void expectAccountWritten(int rowsChanged);
    static QString accountGoneText();
};

// The names the windows use for the session's values; each refers into Session::current().
extern QString& path;
extern int& page;
extern bool& exam_mode;
