// Start-up: the data module first, then the ten windows in their fixed order; the exit steps.
#include "app/Startup.h"

#include <QTimer>
#include <memory>

#include "accounts/Unit2.h"
#include "accounts/Unit3.h"
#include "accounts/Unit5.h"
#include "accounts/Unit9.h"
#include "admin/Unit10.h"
#include "admin/Unit11.h"
#include "app/Unit1.h"
#include "data/Unit6.h"
#include "textbook/ReviewWindow.h"
#include "textbook/Unit4.h"
#include "textbook/Unit7.h"
#include "textbook/WebViewer.h"
#include "trainer/RepetitionWindow.h"
#include "trainer/Unit8.h"
#include "ui/Application.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "widgets/Skin.h"

namespace Startup {

namespace {
// Long enough for the start window's first frames and first click to come first.
constexpr int kEngineStartDelayMs = 300;

// The data module and the windows, owned in creation order and destroyed in reverse; each
// window clears its own instance name when it goes.
struct WindowSet {
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TMain> main;
    std::unique_ptr<TAuthorization> authorization;
    std::unique_ptr<TRegistration> registration;
    std::unique_ptr<TMovie> movie;
    std::unique_ptr<TCorrect> correct;
    std::unique_ptr<TBook> book;
    std::unique_ptr<TTrenazher> trenazher;
    std::unique_ptr<TInfoprof> infoprof;
    std::unique_ptr<Ttestredaktor> testredaktor;
    std::unique_ptr<TPassword> password;
    std::unique_ptr<TRepetition> repetition;  // not one of the ten: made on first use
    std::unique_ptr<TReview> learnerReview;   // the teacher's look at a learner's attempts

    QList<QWidget*> windows() const {
        QList<QWidget*> out;
        for (QWidget* w : std::initializer_list<QWidget*>{
                 main.get(), authorization.get(), registration.get(), movie.get(), correct.get(),
                 book.get(), trenazher.get(), infoprof.get(), testredaktor.get(), password.get()})
            if (w) out << w;
        return out;
    }
};

std::unique_ptr<WindowSet>& set() {
    static std::unique_ptr<WindowSet> s;
    return s;
}

void createDataModule() {
    set() = std::make_unique<WindowSet>();
    set()->dm = std::make_unique<TDM>();
    DM = set()->dm.get();
    try {
        DM->DataModuleCreate();
    } catch (...) {
        // Shown once; the datasets after the failing step stay closed and start-up goes on.
        TApplication::showError(std::current_exception());
    }
}

void createMain() {
    set()->main = std::make_unique<TMain>();
    Main->FormCreate();
}

// Each window after the start window is made on its first use, the nine in the fixed order
// when start-up makes them all at once.
template <class W>
void maker(Win id, std::unique_ptr<W> WindowSet::*slot, void (W::*created)() = nullptr) {
    Windows::setMaker(id, [slot, created] {
        WindowSet& w = *set();
        w.*slot = std::make_unique<W>();
        if (created) ((*(w.*slot)).*created)();
    });
}

// A request the window answers once it is made: the first call makes it, and goes on to
// the answer its constructor set.
bool makeNow(Win id) {
    if (Windows::made(id)) return false;
    return Windows::get(id) != nullptr;
}

void setMakers() {
    maker(Win::Authorization, &WindowSet::authorization);
    maker(Win::Registration, &WindowSet::registration);
    maker(Win::Movie, &WindowSet::movie);
    maker(Win::Correct, &WindowSet::correct);
    maker(Win::Book, &WindowSet::book);
    maker(Win::Trenazher, &WindowSet::trenazher, &TTrenazher::FormCreate);
    maker(Win::Infoprof, &WindowSet::infoprof);
    maker(Win::testredaktor, &WindowSet::testredaktor);
    maker(Win::Password, &WindowSet::password);

    Windows::Requests& r = Windows::requests();
    using Windows::ask;
    using Windows::requests;
    r.greet = [](const QString& text) {
        if (makeNow(Win::Book)) ask(requests().greet, text);
    };
    r.closeTextbook = [] {
        if (makeNow(Win::Book)) ask(requests().closeTextbook);
    };
    r.openPage = [](int n) {
        if (makeNow(Win::Book)) ask(requests().openPage, n);
    };
    r.openPassage = [](int n, const QString& anchor) {
        if (makeNow(Win::Book)) ask(requests().openPassage, n, anchor);
    };
    r.showHistory = [] {
        if (makeNow(Win::Book)) ask(requests().showHistory);
    };
    r.pageTitles = []() -> QVector<QPair<int, QString>> {
        if (makeNow(Win::Book) && requests().pageTitles) return requests().pageTitles();
        return {};
    };
    r.startIntro = [] {
        if (makeNow(Win::Movie)) ask(requests().startIntro);
    };
    // The spaced review's window is made when first asked for.
    r.showRepetition = [] {
        if (!set()->repetition) set()->repetition = std::make_unique<TRepetition>();
        set()->repetition->open();
    };
    // Both windows that show today's count follow each rating and each new mistake; one
    // not made yet reads the count when it is.
    r.repetitionChanged = [] {
        if (TBook* b = Book.made()) b->refreshRepetition();
        if (TInfoprof* p = Infoprof.made(); p && p->isVisible()) p->refreshRepetition();
    };
    r.showLearnerReview = [](int accountId, int test, const QString& who) {
        WindowSet& s = *set();
        if (!s.learnerReview) s.learnerReview = std::make_unique<TReview>();
        s.learnerReview->openFor(accountId, test, who);
    };
}

void createOtherWindows() {
    for (Win id : {Win::Authorization, Win::Registration, Win::Movie, Win::Correct, Win::Book,
                   Win::Trenazher, Win::Infoprof, Win::testredaktor, Win::Password})
        Windows::get(id);
}
}  // namespace

QList<QWidget*> windows() {
    return set() ? set()->windows() : QList<QWidget*>();
}

void createAll() {
    createStart();
    createOtherWindows();
}

void createStart() {
    createDataModule();
    createMain();
    setMakers();
}

void destroyAll() {
    if (!set()) return;
    // No window is made any more, not even by a name used while the others go.
    Windows::clearMakers();
    // Hide first, so no window sees the others vanish while visible.
    for (QWidget* w : set()->windows()) w->hide();
    WindowSet& w = *set();
    w.repetition.reset();
    w.learnerReview.reset();
    w.password.reset();
    w.testredaktor.reset();
    w.infoprof.reset();
    w.trenazher.reset();
    w.book.reset();
    w.correct.reset();
    w.movie.reset();
    w.registration.reset();
    w.authorization.reset();
    w.main.reset();
    TWebViewer::dropStarted();  // the engine's viewer no window took
    w.dm.reset();
    DM = nullptr;
    set().reset();
    Windows::requests() = {};
    Session::current().clear();
}

int run(int argc, char** argv) {
    TApplication app(argc, argv);
    Skin::apply(app);
    // The start window goes on screen as soon as it exists; each other window is made on
    // its first use, so the start pays for none of them.
    createStart();
    Main->show();
    // The page engine starts while the learner signs in, once the start window has been
    // drawn and answers: the first page of the textbook then finds it running.
    QTimer::singleShot(kEngineStartDelayMs, Main, [] { TWebViewer::startEngine(); });
    const int rc = app.exec();
    destroyAll();
    return rc;
}

}  // namespace Startup
