// Times the class window over 1 000 learners with 5 attempts each (10 answers and a game
// each): from the click on "Класс" until the window is on screen, against the same window
// over an empty class; the statistics with their item analysis likewise; one keystroke into its
// filter until both grids have repainted, against the bare matching of the same names. Prints one
// table row per measure.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cstdio>

#include "admin/ClassWindow.h"
#include "admin/StatisticsWindow.h"
#include "admin/Unit10.h"
#include "app/Startup.h"
#include "bench/Median.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "ui/Application.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {
// Builds two copies of the bench database, one emptied of accounts and one filled by SQL, and
// drives the real windows over them with simulated clicks. A measurement creates the windows
// through start(), clicks a button, pumps events in waitExposed() until the target window is
// exposed, reads the clock, checks the content and destroys the windows again. The database folder
// has to be set before the windows are created. A failed check ends the run through qFatal, so a
// printed table comes from windows that showed the expected data.
constexpr int kLearners = 1000;
constexpr int kAttemptsEach = 5;
constexpr int kRounds = 7;

// The last column is value divided by ref, so 150 ms against 100 ms prints 1.50.
void row(const QString& figure, double value, const QString& reference, double ref) {
    std::printf("| %s | %.1f ms | %.1f ms (%s) | %.2f |\n", qPrintable(figure), value, ref,
                qPrintable(reference), value / ref);
}

// The filled rows derive from a row number i rather than from random values, so repeated runs time
// the same data.
void makeDb(const QString& file, bool big) {
    // QFile::copy refuses to overwrite, so an existing file has to go first.
    QFile::remove(file);
    if (!QFile::copy(BENCH_DB, file)) qFatal("cannot copy %s", BENCH_DB);
    // The copy takes over the source's permissions, which may be read-only, while the statements
    // below need to write.
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    Database raw;
    raw.open(file, Settings::databasePassword());
    Transaction tr(raw);
    raw.exec("DELETE FROM accounts");
    if (big) {
        // Results reach as far as the progress: i = 19 gets progress 10, g1 100, g2 70 and exam
        // 21, while i = 20 gets progress 1 and no marks.
        raw.exec(
            "INSERT INTO accounts (Name, Surname, \"Group\", Login, login_key, Password, "
            "progress, g1, g2, g3, exam, commands_record) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :n) "
            "SELECT 'Имя' || i, 'Фамилия-' || i, 'ИТ-' || (11 + i % 9), 'learner' || i, "
            "'learner' || i, 'x', 1 + i % 10, CASE WHEN i % 10 > 0 THEN 60 + (i % 5) * 10 END, "
            "CASE WHEN i % 10 > 1 THEN 60 + (i % 3) * 10 END, NULL, "
            "CASE WHEN i % 10 = 9 THEN 2 + i % 39 END, i % 70 - 10 FROM n",
            {{"n", kLearners}});
        // i % :l deals the attempts round the learners, so i = 0, 1000, 2000, 3000 and 4000 go to
        // the first one. Adding to min(ID) relies on consecutive account IDs. A mark needs more
        // than 5 right: i = 17 has 6 right and mark 60, i = 5 has NULL.
        raw.exec(
            "INSERT INTO attempts (account_id, test, started_at, finished_at, right_count, "
            "total, mark) "
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :n - 1) "
            "SELECT (SELECT min(ID) FROM accounts) + i % :l, 1 + i % 9, "
            "printf('2026-%02d-%02dT10:00:00Z', 1 + i % 12, 1 + i % 28), "
            "printf('2026-%02d-%02dT10:10:00Z', 1 + i % 12, 1 + i % 28), i % 11, 10, "
            "CASE WHEN i % 11 > 5 THEN (i % 11) * 10 END FROM n",
            {{"n", kLearners * kAttemptsEach}, {"l", kLearners}});
        // Ten consecutive i share an attempt through the integer division i / 10: i = 23 is
        // position 4 of the third attempt. The correct letter comes from the same number as
        // question_id, so a question keeps one correct answer in whichever attempt it turns up.
        raw.exec(
            "INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, a, b, "
            "c, d, e, chosen, correct) "
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :n - 1), "
            "q(k) AS (SELECT count(*) FROM test) "
            "SELECT (SELECT min(id) FROM attempts) + i / 10, 1 + i % 10, 1 + (i * 7919) % q.k, "
            "'Вопрос, каким он был показан', 'a', 'b', 'c', 'd', 'e', "
            "substr('ABCDE', 1 + (i * 31) % 5, 1), substr('ABCDE', 1 + ((i * 7919) % q.k) % 5, "
            "1) FROM n, q",
            {{"n", kLearners * kAttemptsEach * 10}});
        raw.exec(
            "INSERT INTO trainer_games (account_id, played_at, right, wrong, score) "
            "SELECT ID, '2026-12-01T10:00:00Z', 3, 1, 25 FROM accounts");
    }
    tr.commit();
    // Gathers the statistics by which SQLite's planner chooses indexes; it follows the fill so
    // that they describe the final rows.
    raw.exec("ANALYZE");
}

// The class window is made by the click's handler: the getter finds it once it exists.
template <class Get>
void waitExposed(Get window, const QElapsedTimer& t) {
    // isVisible() turns true as soon as the window is shown, whereas isExposed() waits for the
    // window system. windowHandle() is null until a native window exists, hence the order of the
    // tests.
    for (QWidget* w = window();
         !(w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed());
         w = window()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (t.elapsed() > 20000) qFatal("the window did not appear");
    }
}
QWidget* admin() {
    return testredaktor;
}
QWidget* classWindow() {
    return testredaktor->ClassWindow;
}

// Waiting for the admin window here keeps its creation out of the callers' clocks and gives the
// simulated click a window that is on screen.
void start(const QString& folder) {
    TDM::setDatabaseFolderForTests(folder);
    Startup::createAll();
    testredaktor->Show();
    QElapsedTimer t;
    t.start();
    waitExposed(admin, t);
}

// "Класс" until the window is on screen, each time a fresh window.
double classOnce(const QString& folder, int expect) {
    start(folder);
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(testredaktor->sButton10, Qt::LeftButton);
    waitExposed(classWindow, t);
    // Read before the row check and the teardown, so neither counts.
    const double ms = t.nsecsElapsed() / 1e6;
    if (testredaktor->ClassWindow->shownRows() != expect) qFatal("wrong row count shown");
    Startup::destroyAll();
    return ms;
}

QWidget* statistics() {
    return Statistics;
}

// "Статистика" until it is on screen: the item analysis is its first page.
double itemAnalysisOnce(const QString& folder) {
    start(folder);
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(testredaktor->sButton6, Qt::LeftButton);
    waitExposed(statistics, t);
    const double ms = t.nsecsElapsed() / 1e6;
    // The empty class has to list questions as well, since both folders pass through this check.
    if (Statistics->gridQuestions->model()->rowCount() == 0) qFatal("no questions shown");
    Startup::destroyAll();
    return ms;
}
}  // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    Skin::apply(app);
    // An argument names the directory to work under, and XXXXXX becomes a unique suffix. The
    // folder is removed when dir goes out of scope.
    QTemporaryDir dir(argc > 1 ? QString(argv[1]) + "/bench-classview-XXXXXX" : QString());
    const QString small = dir.filePath("small"), big = dir.filePath("big");
    for (const QString& d : {small, big}) QDir().mkpath(d);
    Settings::setFileForTests(dir.filePath("trivesta.ini"));
    makeDb(small + "/base.MDB", false);
    makeDb(big + "/base.MDB", true);

    QVector<double> shownBig, shownSmall, itemsBig, itemsSmall;
    for (int i = 0; i < kRounds; ++i) {
        // Both sizes take turns within a round, so a slow drift of the machine touches them alike.
        shownSmall << classOnce(small, 0);
        shownBig << classOnce(big, kLearners);
        itemsSmall << itemAnalysisOnce(small);
        itemsBig << itemAnalysisOnce(big);
    }

    // Each round types one letter more of a surname, then clears the filter.
    start(big);
    QTest::mouseClick(testredaktor->sButton10, Qt::LeftButton);
    TClassWindow* w = nullptr;
    QElapsedTimer up;
    up.start();
    waitExposed(classWindow, up);
    w = testredaktor->ClassWindow;
    QVector<double> keys, bare;
    // Lower case against the stored capital, so the match has to fold case. The whole word still
    // fits 11 surnames: 12 and 120 to 129.
    const QString word = "фамилия-12";
    for (int round = 0; round < kRounds; ++round) {
        for (QChar ch : word) {
            QElapsedTimer t;
            t.start();
            // The character travels as the event's text, so a Cyrillic letter needs no key code.
            QTest::sendKeyEvent(QTest::Click, w->edFind, Qt::Key_unknown, QString(ch), {});
            QCoreApplication::processEvents();
            // repaint() paints at once, where update() would merely schedule it, so the drawing
            // falls inside the measured span.
            w->gridNames->viewport()->repaint();
            w->gridTests->viewport()->repaint();
            keys << t.nsecsElapsed() / 1e6;
        }
        if (w->shownRows() == 0) qFatal("nothing matched");
        // Cleared outside the clock, so the next round's first letter filters the full list again.
        w->edFind->clear();
    }
    if (w->shownRows() != kLearners) qFatal("filter not cleared");
    // The bare work of a keystroke: every surname and name folded and searched.
    QStringList names;
    for (int i = 1; i <= kLearners; ++i)
        names << QString("Фамилия-%1").arg(i) << QString("Имя%1").arg(i);
    for (int round = 0; round < kRounds; ++round)
        for (int len = 1; len <= word.size(); ++len) {
            // The needle is folded before the clock starts; the 2 000 names are folded inside it.
            const QString needle = word.left(len).toCaseFolded();
            QElapsedTimer t;
            t.start();
            int hits = 0;
            for (const QString& n : names)
                if (n.toCaseFolded().contains(needle)) ++hits;
            bare << t.nsecsElapsed() / 1e6;
            if (hits == 0) qFatal("nothing matched");
        }
    std::sort(keys.begin(), keys.end());
    const double worst = keys.last();
    Startup::destroyAll();

    row(QString("class window: \"Класс\" to window shown, %1 learners, %2 attempts (median of "
                "%3; goal 300 ms)")
            .arg(kLearners)
            .arg(kLearners * kAttemptsEach)
            .arg(kRounds),
        median(shownBig), "an empty class", median(shownSmall));
    row(QString("item analysis: \"Статистика\" to window shown, %1 answers of %2 attempts "
                "(median of %3; goal 300 ms)")
            .arg(kLearners * kAttemptsEach * 10)
            .arg(kLearners * kAttemptsEach)
            .arg(kRounds),
        median(itemsBig), "no record", median(itemsSmall));
    row(QString("class window's filter: one keystroke to both grids repainted, %1 learners "
                "(median of %2; slowest %3 ms; goal 50 ms)")
            .arg(kLearners)
            .arg(keys.size())
            .arg(worst, 0, 'f', 1),
        median(keys), "bare match of the same names", median(bare));
    return 0;
}
