// Helpers of the administration tests: opening the window as the administrator does,
// typing into its bound controls, and catching the workbook an export opens.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include "admin/Unit10.h"
#include "admin/Unit11.h"
#include "admin/Workbook.h"
#include "app/Unit1.h"
#include "support/TestEnv.h"

// Start window → "Администратор" → the password → the administration window.
inline void openAdministration() {
    Main->Show();
    click(Main->sButton4);
    Password->sEdit1->setText("tomatogreen");
    click(Password->sButton1);
    QVERIFY(testredaktor->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(testredaktor));
}

// As a user types: the memo's whole text replaced.
inline void typeInto(QPlainTextEdit* memo, const QString& text) {
    memo->setFocus();
    memo->selectAll();
    if (text.isEmpty())
        QTest::keyClick(memo, Qt::Key_Delete);
    else
        memo->insertPlainText(text);
}

// Key presses carrying each character, Cyrillic included (keyClicks takes Latin-1 only).
inline void typeText(QWidget* w, const QString& text) {
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), {});
}

// The combo box's edit cleared and the text typed into it.
inline void typeInto(QComboBox* combo, const QString& text) {
    QLineEdit* e = combo->lineEdit();
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    typeText(e, text);
}

// Runs the event loop around an action; returns the loop's exit code, or `timeoutCode`
// when nothing ended it within `ms`.
inline int runLoop(const std::function<void()>& action, int ms = 300, int timeoutCode = -1) {
    QObject scope;  // the timers die with this loop, so none fires into a later one
    QTimer::singleShot(0, &scope, action);
    QTimer::singleShot(ms, &scope, [timeoutCode] { QCoreApplication::exit(timeoutCode); });
    return QCoreApplication::exec();
}

// Records the workbooks an export asks to open (nothing is launched) and removes them
// when the test ends.
struct OpenedWorkbooks {
    QStringList files;
    bool result = true;  // what the desktop answers
    OpenedWorkbooks() {
        Workbook::setOpener([this](const QString& f) {
            files << f;
            return result;
        });
    }
    ~OpenedWorkbooks() {
        Workbook::setOpener({});
        for (const QString& f : files) QFile::remove(f);
    }
};
