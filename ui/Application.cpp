// The application object: what escapes a handler is shown in the error box and the loop
// goes on; a silent Abort ends the handler with no box.
#include "ui/Application.h"

#include <unistd.h>

#include <QByteArray>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "data/Errors.h"
#include "ui/Guard.h"
#include "ui/Keyboard.h"
#include "ui/Messages.h"

namespace {
// Runs before the QApplication base is built: these take effect only when set first.
int& prepare(int& argc) {
    // QtWebEngine refuses to start as root with its sandbox on; a normal user keeps it.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // No OpenGL context is shared from the start: the viewer draws in software, and a
    // shared context would cost every start about 60 MB and a third of its time.
    return argc;
}
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(prepare(argc), argv) {
    // The title names the program on the task bar (the window class). It is not set as
    // the display name, which X11 would append to every window's caption.
    setApplicationName(kAppTitle);
    setDesktopFileName("trivesta");
    // The program ends only in its own ways; hiding or closing the last shown window
    // (the administration window, say) must not end it.
    setQuitOnLastWindowClosed(false);
    installEventFilter(new ButtonKeys(this));
    // Qt's own dialogs and standard buttons speak Russian, whatever the system's locale.
    auto* qt = new QTranslator(this);
    if (qt->load(QLocale(QLocale::Russian), "qtbase", "_",
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qt);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // Handlers run through the guard; this only catches what an event handler of Qt's own
    // kind (a paint, a key press) lets escape.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showError(std::current_exception());
    }
    return true;  // the handler ran and its failure was dealt with
}

void TApplication::showError(const std::exception_ptr& e) {
    if (!e) return;
    QString text;
    try {
        std::rethrow_exception(e);
    } catch (const Abort&) {
        return;
    } catch (const AppError& x) {
        text = x.text();
    } catch (const std::exception& x) {
        text = QString::fromUtf8(x.what());
    } catch (...) {
        text = "Неизвестная ошибка.";
    }
    Msg::error(text);
}

namespace Guard {
void report(const std::exception_ptr& e) {
    TApplication::showError(e);
}
}  // namespace Guard
