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
// The window; one that has a maker and is not made yet is made now. Null when it does not
// exist and cannot be made (a test of one window, or after the exit steps).
QWidget* get(Win id);
QWidget* made(Win id);  // the window if it is made already, never making it

// How a window not made at start-up is made on its first use (the start-up sets these).
void setMaker(Win id, std::function<void()> make);
void clearMakers();

void Show(Win id);  // visible, not modal, brought to the front
void hide(Win id);

// Requests a window answers for the others; it sets its own when made. An unanswered
// request does nothing (that window does not exist, e.g. in a test of one window).
struct Requests {
    std::function<void(const QString&)> greet;  // the textbook's greeting line
    std::function<void()> startIntro;           // the intro plays its page and its timer
    std::function<void()> closeTextbook;        // the textbook closes, asking first
    std::function<void(int)> openPage;          // the textbook shows page N (access rule holds)
    // The same, scrolled to the passage with that id and marked as search marks words.
    std::function<void(int, const QString&)> openPassage;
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

// A window's instance name: the window itself, made on its first use when it has a maker.
template <class W, Win id>
class Instance {
public:
    W* get() const { return static_cast<W*>(Windows::get(id)); }
    W* made() const { return static_cast<W*>(Windows::made(id)); }
    W* operator->() const { return get(); }
    operator W*() const { return get(); }  // NOLINT(google-explicit-constructor): a name
};
