// The application object: an error escaping a handler is shown in the error box; a silent
// Abort ends the handler with no box.
#pragma once

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Shows what escaped a handler (used by notify and by start-up itself).
    static void showError(const std::exception_ptr& e);
};

inline constexpr const char* kAppTitle = "Тривеста";
