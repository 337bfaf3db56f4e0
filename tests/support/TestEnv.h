// What every test stands on: a fresh copy of the fixture database in a temporary folder,
// a private settings file, the real start-up routine, and a responder that records and
// answers every message box.
#pragma once

#include <QList>
#include <QQueue>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <memory>

#include "data/Database.h"
#include "ui/Application.h"
#include "ui/Messages.h"

class QAbstractButton;
class QWidget;

class TestEnv {
public:
    // Prepares the folder (database copy, settings file, content path) and installs the
    // responder; viewers only record their navigations unless realViewer is true.
    explicit TestEnv(bool realViewer = false);
    ~TestEnv();  // destroys the windows and DM, removes the responder

    void start();           // Startup::createAll(), then `path` := contentRoot()
    void startAsProgram();  // the same with Startup::createStart(): windows made on first use

    QString folder() const { return dir_.path(); }
    QString dbFile() const;  // <folder>/base.MDB
    // On the server backend (TRIVESTA_TEST_BACKEND=postgresql) the test's own database.
    bool onServer() const { return !serverDb_.isEmpty(); }
    QString serverDb() const { return serverDb_; }
    QString contentRoot() const;  // a folder holding content/ (the source tree's)

    // Raw access to the test's database through a connection of its own, for arranging a
    // case before start() and checking what the program wrote.
    void sql(const QString& statement, const QVariantMap& params = {});
    QVariant scalar(const QString& statement, const QVariantMap& params = {});
    QList<QVariantMap> rows(const QString& statement, const QVariantMap& params = {});
    // The test in progress is private to a connection of the program: statements on
    // temp_test go through the program's own connection (DM's once started, else this one).
    Database* testConnection = nullptr;
    // Opens another connection to the test's database, as a second copy of the program would.
    void connect(Database& db) const;
    // A trigger that refuses each row `event` names ("BEFORE INSERT ON attempts"), only
    // where `when` holds if given, with `message`: the same fault on either backend.
    void refuse(const QString& name, const QString& event, const QString& message,
                const QString& when = {});
    // Adds an account (password stored as its hash) and returns its ID.
    int addAccount(const QString& login, const QString& password, int progress,
                   const QString& name = "Иван", const QString& surname = "Петров",
                   const QString& group = "ИТ-11");

    // Boxes shown so far, in order; answers queued for the next boxes (index of the
    // button in Box::buttons). With no answer queued the first button is pressed.
    QList<Msg::Box> boxes;
    QQueue<int> answers;
    // Called while a box is open, before it is answered (e.g. to tick a timer).
    std::function<void(const Msg::Box&)> onBox;

private:
    QTemporaryDir dir_;
    QString serverDb_;
    bool started_ = false;
    std::unique_ptr<Database> db_;  // opened on first use
    Database& db();
    Database& db(const QString& statement);
};

// A click that goes through the event loop (so what escapes the handler reaches the error box).
void click(QAbstractButton* b);

// A window of the set by its object name, or one a window makes for itself (search, import,
// export, review, history, statistics, the class, the new-password dialog), made and shown as its
// window would; nullptr when there is none.
QWidget* windowNamed(const QString& name);

// Like QTEST_MAIN, but with the program's own application object.
#define TRIVESTA_TEST_MAIN(TestObject)                                   \
    int main(int argc, char** argv) {                                    \
        TApplication app(argc, argv);                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                         \
        TestObject tc;                                                   \
        QTEST_SET_MAIN_SOURCE_PATH return QTest::qExec(&tc, argc, argv); \
    }
