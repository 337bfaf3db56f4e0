// Start-up: the data module first, then the ten windows in their fixed order; the exit steps.
#include "app/Startup.h"

#include <QPointer>
#include <QVector>

#include "accounts/Unit2.h"
#include "accounts/Unit3.h"
#include "accounts/Unit5.h"
#include "accounts/Unit9.h"
#include "admin/Unit10.h"
#include "admin/Unit11.h"
#include "app/Unit1.h"
#include "app/core/Application.h"
#include "app/core/Globals.h"
#include "data/Unit6.h"
#include "textbook/Unit4.h"
#include "textbook/Unit7.h"
#include "trainer/Unit8.h"
#include "widgets/Skin.h"

namespace Startup {

namespace {
// The windows in creation order. A window may release itself (the textbook on a confirmed
// close), so they are tracked rather than owned outright.
QVector<QPointer<QWidget>> created;

template <class W>
W* make(W*& instance) {
    instance = new W;
    created << QPointer<QWidget>(instance);
    return instance;
}
}  // namespace

QList<QWidget*> windows() {
    QList<QWidget*> out;
    for (const auto& w : created)
        if (w) out << w.data();
    return out;
}

namespace {
void createDataModule() {
    DM = new TDM;
    try {
        DM->DataModuleCreate();
    } catch (...) {
        // Shown once; the datasets after the failing step stay closed and start-up goes on.
        TApplication::showError(std::current_exception());
    }
}

void createOtherWindows() {
    make(Authorization);
    make(Registration);
    make(Movie);
    make(Correct);
    make(Book);
    make(Trenazher)->FormCreate();
    make(Infoprof);
    make(testredaktor);
    make(Password);
}
}  // namespace

void createAll() {
    createDataModule();
    make(Main)->FormCreate();
    createOtherWindows();
}

void destroyAll() {
    // Hide first, so no window sees the others vanish while visible.
    for (const auto& w : created)
        if (w) w->hide();
    for (auto it = created.rbegin(); it != created.rend(); ++it) delete it->data();
    created.clear();
    Main = nullptr;
    Authorization = nullptr;
    Registration = nullptr;
    Movie = nullptr;
    Correct = nullptr;
    Book = nullptr;
    Trenazher = nullptr;
    Infoprof = nullptr;
    testredaktor = nullptr;
    Password = nullptr;
    delete DM;
    DM = nullptr;
    path.clear();
}

int run(int argc, char** argv) {
    TApplication app(argc, argv);
    Skin::apply(app);
    // The same creation order as createAll, but the start window goes on screen as soon
    // as it exists: the other windows are made before any key or click is handled.
    createDataModule();
    make(Main)->FormCreate();
    Main->show();
    app.processEvents(QEventLoop::ExcludeUserInputEvents);
    createOtherWindows();
    const int rc = app.exec();
    destroyAll();
    return rc;
}

}  // namespace Startup
