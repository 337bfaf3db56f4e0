// Start-up through the real routine: the window set, the data module's datasets, the
// globals, the error box for a database that cannot be opened, and the ways the program ends.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <algorithm>

#include "accounts/Unit2.h"
#include "accounts/Unit3.h"
#include "accounts/Unit5.h"
#include "accounts/Unit9.h"
#include "admin/Unit10.h"
#include "admin/Unit11.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "support/Driving.h"
#include "support/PgServer.h"
#include "support/TestEnv.h"
#include "textbook/Unit4.h"
#include "textbook/Unit7.h"
#include "trainer/Unit8.h"
#include "ui/Session.h"

using WindowGetter = QWidget* (*)();
// Puts the program through a start and reads the result from globals: the window pointers, DM,
// path and page, plus the message boxes collected in env.boxes. A test makes its own TestEnv,
// damages the database or settings if it needs to, and then starts through env.start() or
// Startup::createAll(). That order matters, because DM and the window pointers are dereferenced
// directly and a fault put in later would not reach start-up. WindowGetter carries a function
// through the test table instead of a window, because the rows are built before the start that
// creates the windows.
Q_DECLARE_METATYPE(WindowGetter)

namespace {
// Datasets by name, to check which ones start-up opened.
QList<QPair<QString, Dataset*>> datasets() {
    // Built afresh on each call, because DM is replaced by a new start and null after
    // Startup::destroyAll(). A stored list would keep pointers into a data module that is gone. DM
    // must exist when this is called.
    return {{"accounts", DM->accounts},
            {"ADOTable1", DM->ADOTable1},
            {"ADOtest", DM->ADOtest},
            {"seach", DM->seach},
            {"ADOTtemp_test", DM->ADOTtemp_test},
            {"ADOQtest", DM->ADOQtest},
            {"ADOQuery1", DM->ADOQuery1},
            {"ADOQuery2", DM->ADOQuery2},
            {"ADOQuery3", DM->ADOQuery3},
            {"ADOQexport", DM->ADOQexport}};
}

// The names come out in the order of datasets(), so comparisons with an expected list depend on
// that order as well as on the content. An empty result means that nothing is open.
QStringList openDatasets() {
    QStringList out;
    for (const auto& [name, ds] : datasets())
        if (ds->Active()) out << name;
    return out;
}

// Hidden windows count too, since topLevelWidgets() lists them. inherits() also accepts derived
// classes, which is how "TForm" can match all ten windows while "TAuthorization" matches its own
// kind.
int countWindows(const char* cls) {
    // Kept in a local so that begin() and end() belong to the same list; two separate calls would
    // give iterators into two different temporaries.
    const QWidgetList all = QApplication::topLevelWidgets();
    return int(std::count_if(all.begin(), all.end(), [&](QWidget* w) { return w->inherits(cls); }));
}

// The order is whatever Qt returns for top-level widgets, so a comparison with more than one name
// would need sorting first.
QStringList visibleWindows() {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) out << w->objectName();
    return out;
}

// The one box that start-up showed: an error box whose text is plain Russian.
void checkStartupError(const TestEnv& env, const QString& secret) {
    // Comes before first(), which requires a non-empty list. A failed check returns from this
    // helper alone; the test is marked as failed, but its caller carries on.
    QCOMPARE(env.boxes.size(), 1);
    const Msg::Box& b = env.boxes.first();
    QCOMPARE(b.kind, Msg::Kind::Error);
    QCOMPARE(b.caption, QString("Тривеста"));
    QCOMPARE(b.buttons, QStringList{"OK"});
    // Four Cyrillic letters in a row are enough, so the message may also quote English text from
    // the server. Ё and ё are listed separately because they lie outside the ranges А-Я and а-я.
    QVERIFY2(b.text.contains(QRegularExpression("[А-Яа-яЁё]{4,}")), qPrintable(b.text));
    // The guard is needed because contains() is true for an empty string, so a caller with no
    // secret to look for would fail here.
    if (!secret.isEmpty()) QVERIFY2(!b.text.contains(secret), qPrintable(b.text));
}
}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowsCreatedOnceInOrder();
    void windowsMadeOnFirstUse();
    void eachWindow_data();
    void eachWindow();
    void startWindowControls();
    void startWindowShownCentred();
    void datasetsAndGlobals();
    void createAllAgainInSameProcess();
    void unusableDatabase_data();
    void unusableDatabase();
    void missingTestTable();
    void closedDatasetLaterGivesErrorBox();
    void startButtonsOpenWindowsSideBySide();
    void endingWithoutQuestion_data();
    void endingWithoutQuestion();
    void otherCurrentDirectory();
};

void TestStartup::windowsCreatedOnceInOrder() {
    TestEnv env;
    env.start();
    QVERIFY(env.boxes.isEmpty());
    QStringList names;
    // Startup::windows() supplies the order, which is compared as a whole list: swapping two
    // windows fails even when all ten exist. The check by class further down uses the top-level
    // widgets, whose order means nothing.
    for (QWidget* w : Startup::windows()) names << w->objectName();
    QCOMPARE(names, (QStringList{"Main", "Authorization", "Registration", "Movie", "Correct",
                                 "Book", "Trenazher", "Infoprof", "testredaktor", "Password"}));
    // Each class exactly once among the top-level widgets, and it is the instance named.
    const QList<QPair<const char*, QWidget*>> classes{{"TMain", Main},
                                                      {"TAuthorization", Authorization},
                                                      {"TRegistration", Registration},
                                                      {"TMovie", Movie},
                                                      {"TCorrect", Correct},
                                                      {"TBook", Book},
                                                      {"TTrenazher", Trenazher},
                                                      {"TInfoprof", Infoprof},
                                                      {"Ttestredaktor", testredaktor},
                                                      {"TPassword", Password}};
    for (const auto& [cls, instance] : classes) {
        // The two checks cover different faults. A second instance fails the QCOMPARE, since it
        // cannot equal the named pointer; a missing one never reaches that QCOMPARE and is caught
        // by n staying 0.
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits(cls)) {
                ++n;
                QCOMPARE(w, instance);
            }
        QVERIFY2(n == 1, cls);
    }
    // No window is visible until the start-up shows Main.
    QCOMPARE(visibleWindows(), QStringList());
}

static QStringList madeWindows() {
    QStringList names;
    for (QWidget* w : Startup::windows()) names << w->objectName();
    return names;
}

// As the program starts: the start window alone; each other window is made once, when it is
// first asked for, and the learner's road goes through windows made so.
void TestStartup::windowsMadeOnFirstUse() {
    TestEnv env;
    env.addAccount("ivanov", "Пароль-1", 1);
    env.startAsProgram();
    QVERIFY(env.boxes.isEmpty());
    QCOMPARE(madeWindows(), QStringList{"Main"});
    QCOMPARE(countWindows("TForm"), 1);
    // The bank and the accounts are read at start as before.
    QCOMPARE(openDatasets(), (QStringList{"accounts", "ADOTable1", "ADOtest"}));
    Main->show();
    click(Main->sButton1);
    QCOMPARE(madeWindows(), (QStringList{"Main", "Authorization"}));
    QVERIFY(Authorization->isVisible());
    Authorization->sEdit1->setText("ivanov");
    Authorization->sEdit2->setText("Пароль-1");
    click(Authorization->sButton1);
    // The textbook, made by its first showing, got the greeting that followed it.
    QCOMPARE(madeWindows(), (QStringList{"Main", "Authorization", "Book"}));
    QVERIFY(Book->isVisible());
    QVERIFY2(Book->Label2->text().contains("Иван Петров"), qPrintable(Book->Label2->text()));
    click(Book->sButton6);
    QVERIFY(Trenazher->isVisible());
    click(Book->sButton6);
    QCOMPARE(countWindows("TTrenazher"), 1);
    QCOMPARE(madeWindows(), (QStringList{"Main", "Authorization", "Book", "Trenazher"}));
    QVERIFY(env.boxes.isEmpty());
    // After the exit steps no name makes a window again.
    Startup::destroyAll();
    QVERIFY(!Book);
    QVERIFY(!Password);
    QCOMPARE(countWindows("TForm"), 0);
}

void TestStartup::eachWindow_data() {
    QTest::addColumn<WindowGetter>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("dialogFrame");
    QTest::addColumn<QSize>("client");
    // The explicit WindowGetter(...) turns the lambda into the function pointer type the column
    // was declared with. Streaming the bare lambda would offer its own closure type, which does
    // not match the column.
    QTest::newRow("Main") << WindowGetter([]() -> QWidget* { return Main; })
                          << "Интерактивное обучение" << true << QSize(596, 477);
    QTest::newRow("Authorization") << WindowGetter([]() -> QWidget* { return Authorization; })
                                   << "Авторизация" << true << QSize(224, 135);
    QTest::newRow("Registration") << WindowGetter([]() -> QWidget* { return Registration; })
                                  << "Регистрация" << true << QSize(266, 293);
    // The one row with dialogFrame false, which sends eachWindow() into its frameless branch;
    // title and size are compared just as for the others.
    QTest::newRow("Movie") << WindowGetter([]() -> QWidget* { return Movie; }) << "Movie" << false
                           << QSize(440, 325);
    QTest::newRow("Correct") << WindowGetter([]() -> QWidget* { return Correct; }) << "Помощь"
                             << true << QSize(311, 87);
    QTest::newRow("Book") << WindowGetter([]() -> QWidget* { return Book; })
                          << "Тривеста [интерактивное обучение]" << true << QSize(968, 630);
    QTest::newRow("Trenazher") << WindowGetter([]() -> QWidget* { return Trenazher; })
                               << "# Командный тренажер" << true << QSize(500, 250);
    QTest::newRow("Infoprof") << WindowGetter([]() -> QWidget* { return Infoprof; })
                              << "Информация о профиле" << true << QSize(734, 159);
    QTest::newRow("testredaktor") << WindowGetter([]() -> QWidget* { return testredaktor; })
                                  << "Администрирование" << true << QSize(940, 663);
    QTest::newRow("Password") << WindowGetter([]() -> QWidget* { return Password; })
                              << "Введите пароль администратора" << true << QSize(259, 84);
}

void TestStartup::eachWindow() {
    QFETCH(WindowGetter, window);
    QFETCH(QString, caption);
    QFETCH(bool, dialogFrame);
    QFETCH(QSize, client);
    TestEnv env;
    env.start();
    // Called after env.start(), as the getter returns the global's value at this moment, and it is
    // start-up that fills it.
    QWidget* w = window();
    QVERIFY(w);
    QVERIFY(w->isWindow());
    QCOMPARE(w->windowTitle(), caption);
    // size() leaves out the window frame, so this is the client area, for example 596 by 477 for
    // Main, whatever decoration the desktop adds.
    QCOMPARE(w->size(), client);
    // Fixed size: no resizing.
    QCOMPARE(w->minimumSize(), client);
    QCOMPARE(w->maximumSize(), client);
    const Qt::WindowFlags f = w->windowFlags();
    if (dialogFrame) {
        QVERIFY(f & Qt::WindowTitleHint);
        QVERIFY(f & Qt::WindowCloseButtonHint);
        QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(f & Qt::FramelessWindowHint));
    } else {
        QVERIFY(f & Qt::FramelessWindowHint);
    }
}

void TestStartup::startWindowControls() {
    TestEnv env;
    env.start();
    // The geometry is relative to the button's parent and given as x, y, width and height.
    struct Expect {
        const char* name;
        QString text;
        QRect geometry;
        bool visible;
    };
    const QList<Expect> buttons{{"sButton1", "Начать обучение", {488, 376, 105, 25}, true},
                                {"sButton4", "Администратор", {488, 408, 105, 25}, true},
                                {"sButton2", "Выйти", {488, 440, 105, 25}, true},
                                {"sButton3", "sButton3", {8, 56, 75, 25}, false}};
    // Must precede the loop, because isVisible() is false for any child of a window that is not
    // shown. After this call a false for sButton3 means that the button itself is hidden.
    Main->show();
    for (const Expect& e : buttons) {
        // findChild() matches both type and object name and gives null otherwise, so a renamed
        // button is reported by name before it is used.
        auto* b = Main->findChild<QPushButton*>(e.name);
        QVERIFY2(b, e.name);
        QCOMPARE(b->text(), e.text);
        QCOMPARE(b->geometry(), e.geometry);
        QCOMPARE(b->isVisible(), e.visible);
    }
    auto* image = Main->findChild<QLabel*>("Image1");
    QVERIFY(image);
    // The label is two pixels larger each way than its 599 by 479 picture. Aligned top left, the
    // picture starts at the label's corner; centred, it would shift by a pixel.
    QCOMPARE(image->geometry(), QRect(0, 0, 601, 481));
    const QPixmap pm = image->pixmap();
    QCOMPARE(pm.size(), QSize(599, 479));
    QVERIFY(image->alignment() & Qt::AlignTop);
    QVERIFY(image->alignment() & Qt::AlignLeft);
    // A picture, not a blank: many distinct colours.
    const QImage img = pm.toImage();
    QSet<QRgb> colours;
    // Every seventh pixel in both directions gives 86 columns by 69 rows, 5934 samples, of which
    // more than 200 must differ in colour.
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7) colours.insert(img.pixel(x, y));
    QVERIFY2(colours.size() > 200, qPrintable(QString::number(colours.size())));
    // Read straight from the bitmap, the picture is what the general image reader makes
    // of the same file: right way up, same colours.
    const QImage reference = QImage(":/app/start.bmp").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(reference.size(), QSize(599, 479));
    // QImage's comparison treats images of different formats as unequal, so both sides are brought
    // to Format_RGB32 before their pixels are compared.
    QVERIFY(img.convertToFormat(QImage::Format_RGB32) == reference);
    // The buttons lie over the picture.
    QVERIFY(Main->childAt(540, 388) == Main->sButton1);

    // Tab order in reading order: Начать обучение, Администратор, Выйти, (hidden).
    QCOMPARE(Main->sButton1->nextInFocusChain(), Main->sButton4);
    // nextInFocusChain() gives the direct neighbour, counting hidden widgets and those that take
    // no focus. A widget slipped in between two of these buttons would therefore fail the check.
    QCOMPARE(Main->sButton4->nextInFocusChain(), Main->sButton2);
    QCOMPARE(Main->sButton2->nextInFocusChain(), Main->sButton3);
}

void TestStartup::startWindowShownCentred() {
    TestEnv env;
    env.start();
    Main->show();
    // The window system may still place the window while it is being mapped, so the position is
    // read after exposure.
    QVERIFY(QTest::qWaitForWindowExposed(Main));
    // virtualGeometry() spans all screens of the virtual desktop; with two side by side, the
    // expected centre is that of both together.
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    // QRect::center() works with whole pixels: a width of 596 starting at 0 ends at 595 and has
    // its centre at 297, not 297.5. Such halves can be lost on both sides, hence the tolerance of
    // two pixels.
    const QPoint d = Main->geometry().center() - desk.center();
    // Within rounding of the halves.
    QVERIFY2(qAbs(d.x()) <= 2 && qAbs(d.y()) <= 2,
             qPrintable(QString("%1,%2").arg(d.x()).arg(d.y())));
}

void TestStartup::datasetsAndGlobals() {
    TestEnv env;
    const QString here = QDir::currentPath();
    // A wrong value put in beforehand, so that the comparison below passes only if createAll()
    // really assigns path.
    path = "stale";
    Startup::createAll();
    // path: the current directory, exactly as the system reports it.
    QCOMPARE(path, here);
    // Exactly these three of the ten datasets; the seven others must still be closed after
    // start-up.
    QCOMPARE(openDatasets(), (QStringList{"accounts", "ADOTable1", "ADOtest"}));
    QCOMPARE(Authorization->current_user.user_id, 0);
    QCOMPARE(Authorization->current_user.glava, 0);
    QCOMPARE(Authorization->current_user.progress, 0);
    QCOMPARE(page, 0);
    QCOMPARE(exam_mode, false);
    QVERIFY(env.boxes.isEmpty());
    // The marks grid starts on the first account's row.
    if (DM->accounts->RecordCount() > 0) {
        // ADOTable1 has to follow the current row of accounts: one record, with the same id.
        // Without accounts there is no current row to follow, so the check is left out.
        QCOMPARE(DM->ADOTable1->RecordCount(), 1);
        QCOMPARE(DM->ADOTable1->FieldByName("id").AsInteger(),
                 DM->accounts->FieldByName("ID").AsInteger());
    }
    // The globals must become null, not merely point at deleted objects, and path must be emptied,
    // so that nothing of this run can be mistaken for the result of the next.
    Startup::destroyAll();
    QVERIFY(!DM);
    QVERIFY(!Main);
    QVERIFY(!Password);
    QVERIFY(path.isEmpty());
}

void TestStartup::createAllAgainInSameProcess() {
    for (int round = 0; round < 2; ++round) {
        // Declared inside the loop, so the first environment is destroyed before the second round
        // constructs its own and starts again.
        TestEnv env;
        env.start();
        QVERIFY(env.boxes.isEmpty());
        QCOMPARE(Startup::windows().size(), 10);
        QCOMPARE(openDatasets(), (QStringList{"accounts", "ADOTable1", "ADOtest"}));
        // fileName() takes two forms: host, port and database name when the tests run on a server,
        // a plain file path otherwise.
        QCOMPARE(DM->ADOConnection_base.fileName(),
                 env.onServer() ? "127.0.0.1:" + QString::number(PgServer::instance().port()) +
                                      "/" + env.serverDb()
                                : env.dbFile());
        // Counts what Qt itself still holds, not what Startup reports. Ten windows surviving from
        // the first round would make this 20 in the second.
        QCOMPARE(countWindows("TForm"), 10);
    }
}

void TestStartup::unusableDatabase_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("missing") << "missing";
    QTest::newRow("not a database") << "garbage";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("wrong password") << "password";
    QTest::newRow("server unreachable") << "unreachable";
}

// A row's damage is done entirely before env.start(). The same row name leads to different steps
// for a server and for a file, but the checks after the start are largely shared.
void TestStartup::unusableDatabase() {
    QFETCH(QString, damage);
    TestEnv env;
    const QString secret = "Секрет-42";
    if (env.onServer()) {
        // The same faults on the server: no such database, one that is not the program's,
        // the role's password wrong, nobody listening on the port.
        QSettings s(Settings::fileName(), QSettings::IniFormat);
        if (damage == "missing") s.setValue("database/name", "nosuch");
        // Both rows use a database that exists on a PostgreSQL server but does not hold the
        // program's tables, so on a server they run the same case.
        if (damage == "garbage" || damage == "empty") s.setValue("database/name", "postgres");
        if (damage == "password") s.setValue("database/password", secret);
        if (damage == "unreachable") s.setValue("database/port", 1);
        // Writes the changed keys to the settings file now, ahead of the start further down.
        s.sync();
    } else if (damage == "unreachable") {
        QSKIP("a file has no server to reach");
    } else if (damage == "missing") {
        QVERIFY(QFile::remove(env.dbFile()));
    } else if (damage == "garbage" || damage == "empty") {
        QFile f(env.dbFile());
        // Truncate empties the existing file. The "empty" row leaves it at zero bytes, while
        // "garbage" fills it with text; f closes at the end of this branch, before start-up opens
        // the file.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (damage == "garbage") f.write(QByteArray(4096, 'x') + "это не база данных");
    } else {
        // Reached by the "password" row alone. The setting changes and the file is left as it was,
        // so the two no longer agree.
        Settings::setDatabasePassword(secret);
    }
    env.start();
    checkStartupError(env, secret);
    if (damage == "password") QVERIFY(!env.boxes[0].text.contains("tomatogreen"));
    // The server's own reason is in the box.
    if (env.onServer() && damage == "password")
        QVERIFY2(env.boxes[0].text.contains("password authentication failed"),
                 qPrintable(env.boxes[0].text));
    if (env.onServer() && damage == "unreachable")
        QVERIFY2(env.boxes[0].text.contains("Не удалось подключиться к серверу базы данных"),
                 qPrintable(env.boxes[0].text));
    // A failed start must leave nothing half open: even accounts, the first in the list, has to be
    // closed.
    QCOMPARE(openDatasets(), QStringList());
    // Start-up went on: every window exists.
    QCOMPARE(Startup::windows().size(), 10);
    QVERIFY(Main && Password && Trenazher);
    // The missing file was not created.
    if (damage == "missing" && !env.onServer()) QVERIFY(!QFile::exists(env.dbFile()));
}

void TestStartup::missingTestTable() {
    TestEnv env;
    // Removes one table from an otherwise usable database before the start. The checks then expect
    // a single box and no open dataset at all, although the accounts table is still there.
    env.sql("DROP TABLE test");
    env.start();
    checkStartupError(env, QString());
    QCOMPARE(openDatasets(), QStringList());
    QCOMPARE(Startup::windows().size(), 10);
}

// After a failed start every use of a dataset that stayed closed is an error box of its own.
void TestStartup::closedDatasetLaterGivesErrorBox() {
    TestEnv env;
    if (env.onServer()) {
        QSettings s(Settings::fileName(), QSettings::IniFormat);
        s.setValue("database/name", "nosuch");
    } else {
        QVERIFY(QFile::remove(env.dbFile()));
    }
    env.start();
    // The box from the failed start is the baseline; n starts from it, so the four uses must bring
    // the count to 2, 3, 4 and 5.
    QCOMPARE(env.boxes.size(), 1);
    // Four different ways into a closed dataset: moving, appending, reading a field, and opening a
    // query that start-up does not open itself.
    const QList<std::function<void()>> uses{
        [] { DM->accounts->First(); },
        [] { DM->ADOtest->Append(); },
        [] { DM->ADOTable1->FieldByName("g1").AsString(); },
        [] {
            DM->ADOQuery1->SetSQL("SELECT * FROM accounts WHERE id=1");
            DM->ADOQuery1->Open();
        },
    };
    int n = 1;
    for (const auto& use : uses) {
        bool ran = false;
        // Runs the use from the event loop, so an error thrown by it leaves through event dispatch
        // and does not unwind this test. The lambda refers to ran and use by reference, so the
        // loop waits for it before going on.
        QTimer::singleShot(0, qApp, [&] {
            // Set before use(), because an exception there would skip a later assignment and leave
            // the wait below to time out.
            ran = true;
            use();
        });
        QTRY_VERIFY(ran);
        ++n;
        QCOMPARE(env.boxes.size(), n);
        QCOMPARE(env.boxes.last().kind, Msg::Kind::Error);
        QCOMPARE(env.boxes.last().caption, QString("Тривеста"));
        QVERIFY(!env.boxes.last().text.isEmpty());
    }
}

void TestStartup::startButtonsOpenWindowsSideBySide() {
    TestEnv env;
    env.start();
    Main->show();
    click(Main->sButton1);
    click(Main->sButton4);
    QVERIFY(Main->isVisible());
    QVERIFY(Authorization->isVisible());
    QVERIFY(Password->isVisible());
    // Pressing again only brings the window forward: still one of each.
    click(Main->sButton1);
    // Hidden windows are counted as well, so a second sign-in window would be noticed even if it
    // were not on screen.
    QCOMPARE(countWindows("TAuthorization"), 1);
    QVERIFY(env.boxes.isEmpty());
}

void TestStartup::endingWithoutQuestion_data() {
    QTest::addColumn<bool>("signIn");
    QTest::addColumn<bool>("byTitleBar");
    QTest::newRow("Выйти") << false << false;
    QTest::newRow("Выйти after sign-in") << true << false;
    QTest::newRow("title bar") << false << true;
    QTest::newRow("title bar after sign-in") << true << true;
}

void TestStartup::endingWithoutQuestion() {
    QFETCH(bool, signIn);
    QFETCH(bool, byTitleBar);
    TestEnv env;
    // Added before the start, so that the account is already there when start-up opens the
    // datasets. The returned id is compared with current_user after the sign-in.
    const int id = env.addAccount("ivanov", "Пароль-1", 1);
    env.start();
    Main->show();
    click(Main->sButton1);  // the sign-in window
    click(Main->sButton4);  // and the password window beside it
    if (signIn) {
        Authorization->sEdit1->setText("ivanov");
        Authorization->sEdit2->setText("Пароль-1");
        click(Authorization->sButton1);
        QCOMPARE(Authorization->current_user.user_id, id);
        QVERIFY(Book->isVisible());
        Main->show();  // as the administration window's "Главное меню" would
    }
    // Taken after the sign-in, so a box shown by that step is not mistaken for a question asked on
    // leaving.
    const int boxesBefore = env.boxes.size();
    // The loop runs until the program ends it; 99 when it had to be stopped.
    const int rc = runLoop(
        [&] {
            // Two routes to the same end: close() sends Main a close event, as the title bar does,
            // while the other goes through the button's click.
            if (byTitleBar)
                Main->close();
            else
                click(Main->sButton2);
        },
        10000, 99);
    QCOMPARE(rc, 0);
    QCOMPARE(env.boxes.size(), boxesBefore);  // no question of any window
    // No other window was asked to close.
    QVERIFY(Password->isVisible());
    // Closing a window hides it, so Book still being visible shows that leaving through Main did
    // not close it.
    if (signIn) QVERIFY(Book->isVisible());
}

// The database is the one beside the executable, whatever the current directory; the
// content path is the current directory.
void TestStartup::otherCurrentDirectory() {
    TestEnv env;
    // Clears the test folder after TestEnv has been set up, so that databaseFolder() falls back to
    // its normal answer, the folder of the executable.
    TDM::setDatabaseFolderForTests(QString());
    const QString exeDir = QCoreApplication::applicationDirPath();
    // canonicalPath() resolves links and dots, so two spellings of one folder compare equal.
    QCOMPARE(QDir(TDM::databaseFolder()).canonicalPath(), QDir(exeDir).canonicalPath());

    // A base.MDB beside this test program for the length of the test.
    if (env.onServer()) QSKIP("where base.MDB is found matters to the file alone");
    const QString beside = exeDir + "/base.MDB";
    // A base.MDB that is already there is used as it stands: it is neither overwritten now nor
    // deleted afterwards.
    const bool ours = !QFile::exists(beside);
    if (ours) QVERIFY(QFile::copy(env.dbFile(), beside));
    // QVERIFY and QCOMPARE leave the function with a return, so the restoring is done in a
    // destructor, which runs then too. destroyAll() goes first so that the data module has let go
    // of the file before it is removed.
    struct Cleanup {
        QString file, cwd;
        bool remove;
        ~Cleanup() {
            Startup::destroyAll();
            QDir::setCurrent(cwd);
            if (remove) QFile::remove(file);
        }
    } cleanup{beside, QDir::currentPath(), ours};

    // Elsewhere, with a decoy that is no database: it must not be the one opened.
    QTemporaryDir elsewhere(QDir::tempPath() + "/Учебник XXXXXX");
    QVERIFY(elsewhere.isValid());
    QFile decoy(elsewhere.filePath("base.MDB"));
    QVERIFY(decoy.open(QIODevice::WriteOnly));
    decoy.write("не база");
    decoy.close();
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    Startup::createAll();
    // The decoy would have produced an error box, as the "not a database" row does, so an empty
    // list is already a sign that it was left alone.
    QVERIFY(env.boxes.isEmpty());
    QCOMPARE(openDatasets(), (QStringList{"accounts", "ADOTable1", "ADOtest"}));
    QCOMPARE(QFileInfo(DM->ADOConnection_base.fileName()).canonicalFilePath(),
             QFileInfo(beside).canonicalFilePath());
    // The two locations part here: the database came from the executable's folder, while path
    // follows the current directory, Cyrillic letters and space included.
    QCOMPARE(path, QDir::currentPath());
    QVERIFY(path.contains("Учебник"));
}

// The moc include after this line is needed because the Q_OBJECT class is declared in a source
// file and not in a header.
TRIVESTA_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
