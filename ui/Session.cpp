// The running program's session, and the short names that refer into it.
#include "ui/Session.h"

Session& Session::current() {
    static Session s;
    return s;
}

void Session::clear() {
    *this = Session();
}

QString& path = Session::current().path;
int& page = Session::current().page;
bool& exam_mode = Session::current().exam_mode;
