// The application object: what escapes a handler is shown in the error box and the loop
// goes on; a silent Abort ends the handler with no box.
#include "ui/Application.h"

#include <unistd.h>

#include <QByteArray>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "data/Errors.h"
#include "ui/Guard.h"
#include "ui/Keyboard.h"
#include "ui/Messages.h"

namespace {
// While the platform plugin starts, Qt's own words for a missing display end with
// "Reinstalling the application may fix this problem", which sends a user the wrong way.
// Its messages are held back until the plugin is up; if it fails, ours is said instead.
QtMessageHandler g_previousHandler = nullptr;
QList<std::tuple<QtMsgType, QByteArray, QString>> g_heldMessages;

void endPlatformStart() {
    qInstallMessageHandler(g_previousHandler);
    const auto held = std::exchange(g_heldMessages, {});
    for (const auto& [type, category, text] : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        qt_message_output(type, context, text);
    }
}

void platformStartHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        std::fputs(
            "Тривеста: программе нужен графический сеанс, а его нет (DISPLAY или "
            "WAYLAND_DISPLAY не задан или недоступен).\n"
            "Запустите её на рабочем столе или под Xvfb: xvfb-run -a ./trivesta\n"
            "Trivesta needs a graphical session and found none (DISPLAY or "
            "WAYLAND_DISPLAY is unset or unreachable).\n"
            "Start it from a desktop, or under Xvfb: xvfb-run -a ./trivesta\n",
            stderr);
        std::_Exit(1);
    }
    g_heldMessages.append({type, QByteArray(context.category ? context.category : ""), text});
    if (type == QtFatalMsg) endPlatformStart();  // any other fatal end: said as Qt says it
}

// Runs before the QApplication base is built: these take effect only when set first.
int& prepare(int& argc) {
    g_previousHandler = qInstallMessageHandler(platformStartHandler);
    // QtWebEngine refuses to start as root with its sandbox on; a normal user keeps it.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // No OpenGL context is shared from the start: the viewer draws in software, and a
    // shared context would cost every start about 60 MB and a third of its time.
    // Nor is OpenGL probed at all on X11: the page engine would otherwise load the system's
    // OpenGL driver only to find it unused (with Mesa's software driver, LLVM: about 55 MB
    // resident in the program's process once the first page shows).
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    return argc;
}
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(prepare(argc), argv) {
    endPlatformStart();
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
