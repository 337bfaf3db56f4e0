// Start-up: the data module first, then the ten windows in their fixed order; the exit steps.
#include "app/Startup.h"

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
#include "trainer/RepetitionWindow.h"
#include "trainer/Unit8.h"
#include "ui/Application.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "widgets/Skin.h"

namespace Startup {

namespace {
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

void createOtherWindows() {
    WindowSet& w = *set();
    w.authorization = std::make_unique<TAuthorization>();
    w.registration = std::make_unique<TRegistration>();
    w.movie = std::make_unique<TMovie>();
    w.correct = std::make_unique<TCorrect>();
    w.book = std::make_unique<TBook>();
    w.trenazher = std::make_unique<TTrenazher>();
    Trenazher->FormCreate();
    w.infoprof = std::make_unique<TInfoprof>();
    w.testredaktor = std::make_unique<Ttestredaktor>();
    w.password = std::make_unique<TPassword>();
    // The spaced review's window is made when first asked for.
    Windows::requests().showRepetition = [] {
        if (!set()->repetition) set()->repetition = std::make_unique<TRepetition>();
        set()->repetition->open();
    };
    // Both windows that show today's count follow each rating and each new mistake.
    Windows::requests().repetitionChanged = [] {
        if (Book) Book->refreshRepetition();
        if (Infoprof && Infoprof->isVisible()) Infoprof->refreshRepetition();
    };
    Windows::requests().showLearnerReview = [](int accountId, int test, const QString& who) {
        WindowSet& s = *set();
        if (!s.learnerReview) s.learnerReview = std::make_unique<TReview>();
        s.learnerReview->openFor(accountId, test, who);
    };
}
}  // namespace

QList<QWidget*> windows() {
    return set() ? set()->windows() : QList<QWidget*>();
}

void createAll() {
    createDataModule();
    createMain();
    createOtherWindows();
}

void destroyAll() {
    if (!set()) return;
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
    w.dm.reset();
    DM = nullptr;
    set().reset();
    Windows::requests() = {};
    Session::current().clear();
}

int run(int argc, char** argv) {
    TApplication app(argc, argv);
    Skin::apply(app);
    // The same creation order as createAll, but the start window goes on screen as soon
    // as it exists: the other windows are made before any key or click is handled.
    createDataModule();
    createMain();
    Main->show();
    app.processEvents(QEventLoop::ExcludeUserInputEvents);
    createOtherWindows();
    const int rc = app.exec();
    destroyAll();
    return rc;
}

}  // namespace Startup
