// Handles through which one window shows, hides or asks another without knowing its class.
#pragma once

#include <QPair>
#include <QString>
#include <QVector>
#include <functional>

class QWidget;

enum class Win {
    Main,
    Authorization,
    Registration,
    Movie,
    Correct,
    Book,
    Trenazher,
    Infoprof,
    testredaktor,
    Password,
    Count
};

namespace Windows {

// A window attaches itself when made; its entry empties itself when the window is destroyed.
void attach(Win id, QWidget* w);
QWidget* get(Win id);  // null when that window does not exist

void Show(Win id);  // visible, not modal, brought to the front
void hide(Win id);

// Requests a window answers for the others; it sets its own when made. An unanswered
// request does nothing (that window does not exist, e.g. in a test of one window).
struct Requests {
    std::function<void(const QString&)> greet;  // the textbook's greeting line
    std::function<void()> startIntro;           // the intro plays its page and its timer
    std::function<void()> closeTextbook;        // the textbook closes, asking first
    std::function<void(int)> openPage;          // the textbook shows page N (access rule holds)
    std::function<void()> showHistory;  // the learner's results ("Мои результаты")
    // One learner's attempts and their review, for the teacher (test 0: the latest).
    std::function<void(int accountId, int test, const QString& who)> showLearnerReview;
    std::function<void()> showRepetition;     // the spaced review «Повторение»
    std::function<void()> repetitionChanged;  // the count of items due today may differ
    // The textbook's reading pages in tree order: number and title.
    std::function<QVector<QPair<int, QString>>()> pageTitles;
};
Requests& requests();

template <class F, class... A>
void ask(const F& request, A&&... args) {
    if (request) request(std::forward<A>(args)...);
}

}  // namespace Windows
