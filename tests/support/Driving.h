// Driving the program's windows as a user does: the event loop around an action, typing any
// text, and signing a learner in through the real sign-in window.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/TestEnv.h"

// Runs the application's event loop around an action; returns the loop's exit code, or
// `timeoutCode` when nothing ended it within `ms`. (The application's own loop, since only
// it recovers from being ended.)
inline int runLoop(const std::function<void()>& action, int ms = 300, int timeoutCode = -1) {
    QObject scope;  // the timers die with this loop, so none fires into a later one
    QTimer::singleShot(0, &scope, action);
    QTimer::singleShot(ms, &scope, [timeoutCode] { QCoreApplication::exit(timeoutCode); });
    return QCoreApplication::exec();
}

// Key presses carrying each character, Cyrillic included (keyClicks takes Latin-1 only).
inline void typeText(QWidget* w, const QString& text) {
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), {});
}

// Types into whatever has the focus, as a user's keys go (an opened cell editor, say).
inline void typeFocused(const QString& text) {
    for (QChar ch : text) {
        QWidget* w = QApplication::focusWidget();
        QVERIFY(w);
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), {});
    }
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

// The combo box's edit cleared and the text typed into it.
inline void typeInto(QComboBox* combo, const QString& text) {
    QLineEdit* e = combo->lineEdit();
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    typeText(e, text);
}

// A learner with this login, password and progress, signed in through the sign-in window
// of a started program (the start window shown first, as the learner finds it). Returns the
// account's ID.
int signInAs(TestEnv& env, const QString& login, const QString& password, int progress);

// The test of the textbook's start panel drawn, its first `right` questions answered right and
// the others wrong, and finished.
void takeTest(int right);

// A finished, failed attempt of the account in the record, each of `questions` answered
// wrong as the bank shows it; returns the attempt's id.
qint64 failedAttempt(TestEnv& env, int accountId, const QVector<qint64>& questions);
