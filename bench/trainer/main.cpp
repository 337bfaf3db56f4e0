// Plays one whole trainer game in a real window on the real 16 ms timer: its wall-clock
// length against 1800 ticks × 16 ms, and, for answers typed every 150 ms during it, the
// time from Enter until the next description is painted. Prints table rows.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "accounts/Unit2.h"
#include "app/Startup.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "trainer/Unit8.h"
#include "ui/Application.h"
#include "ui/Messages.h"
#include "widgets/Skin.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    Skin::apply(app);
    QTemporaryDir dir;
    const QString db = dir.filePath("base.MDB");
    if (!QFile::copy(BENCH_DB, db)) qFatal("cannot copy %s", BENCH_DB);
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    TDM::setDatabaseFolderForTests(dir.path());
    Settings::setFileForTests(dir.filePath("trivesta.ini"));

    QElapsedTimer game;
    // Negative means the game is still running; the responder sets it once, and the wait loop
    // below watches it.
    double gameMs = -1;
    QString scoreBox;
    Msg::setResponder([&](const Msg::Box& b) {
        // The first plain box after the start is taken as the end of the game. Later boxes leave
        // the recorded time and text alone.
        if (b.kind == Msg::Kind::Plain && gameMs < 0) {
            gameMs = game.nsecsElapsed() / 1e6;
            scoreBox = b.text;
        }
        return 0;
    });

    Startup::createAll();
    {
        Database raw;
        raw.open(db, Settings::databasePassword());
        raw.exec(
            "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress) "
            "VALUES ('Иван', 'Петров', 'ИТ-11', 'ivanov', 'x', 3)");
        Authorization->current_user.user_id = int(raw.lastInsertId());
    }
    TTrenazher* t = Trenazher;
    t->Show();
    QElapsedTimer wait;
    wait.start();
    // Waits until the window is really on screen, for at most 5 s, so its first appearance isn't
    // counted in the game.
    while (!(t->windowHandle() && t->windowHandle()->isExposed()) && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    QVector<double> enter;
    QTimer typist;
    typist.setInterval(150);
    int n = 0;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        // Nothing is typed while the answer field is disabled, so those ticks add no sample.
        if (!t->Edit1->isEnabled()) return;
        // One answer in three is wrong: n = 0 types "wrong", 1 and 2 type "ls", 3 types "wrong"
        // again. The stopwatch starts after the typing, so only Enter and the repaint are
        // measured.
        QTest::keyClicks(t->Edit1, n++ % 3 ? "ls" : "wrong");
        QElapsedTimer e;
        e.start();
        QTest::keyClick(t->Edit1, Qt::Key_Return);
        t->sDBMemo1->repaint();  // painted now, not at the next idle moment
        enter << e.nsecsElapsed() / 1e6;
    });

    game.start();
    t->sButton1Click();
    typist.start();
    // The typist and game timers fire from this loop. The 120 s limit is about four times the
    // expected 28.8 s and keeps a stuck game from hanging the run.
    while (gameMs < 0 && game.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    typist.stop();
    if (gameMs < 0) qFatal("the game did not end");

    // Sorted so that the middle entry is the median and the last the worst; both reads need at
    // least one answer.
    std::sort(enter.begin(), enter.end());
    const double reference = 1800 * 16.0;
    std::printf(
        "| trainer game of 1800 ticks on the 16 ms timer, %d answers typed | %.2f s | 1800 × 16 ms "
        "= %.2f s | %.3f |\n",
        int(enter.size()), gameMs / 1000, reference / 1000, gameMs / reference);
    std::printf(
        "| trainer: Enter to the next description painted (median / worst of %d) | %.2f / %.2f ms "
        "| one 16 ms tick | %.2f |\n",
        int(enter.size()), enter[enter.size() / 2], enter.back(), enter[enter.size() / 2] / 16.0);
    // The score text goes to stderr, leaving only table rows on stdout.
    std::fprintf(stderr, "%s\n", qPrintable(scoreBox));
    Startup::destroyAll();
    return 0;
}
