// Times the teacher's tools over a large class: 10 000 learners, 100 000 attempts with
// 1 000 000 answers and 20 000 trainer games. The statistics window from the click on
// "Статистика" until it is on screen, against the same over the delivered database with no
// record; one keystroke into the learners' filter until the grid has repainted, against the
// bare matching of the same rows; the export with its three sheets, against the marks sheet
// alone. The first look at the statistics, which counts in every answer, apart. Prints one
// table row per measure, and whether the export's progress showed.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "admin/MarksSheet.h"
#include "admin/StatisticsWindow.h"
#include "admin/Unit10.h"
#include "admin/Workbook.h"
#include "app/Startup.h"
#include "bench/Median.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "ui/Application.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {
constexpr int kLearners = 10000;
constexpr int kAttempts = 100000;
constexpr int kRounds = 5;
constexpr int kTeacherReads = 1000;  // ms on the administration window before a click

void row(const QString& figure, double value, const QString& reference, double ref) {
    std::printf("| %s | %.1f ms | %.1f ms (%s) | %.2f |\n", qPrintable(figure), value, ref,
                qPrintable(reference), value / ref);
}

void makeDb(const QString& file, bool big) {
    QFile::remove(file);
    if (!QFile::copy(BENCH_DB, file)) qFatal("cannot copy %s", BENCH_DB);
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!big) return;
    Database raw;
    raw.open(file, Settings::databasePassword());
    Transaction tr(raw);
    raw.exec(
        "INSERT INTO accounts (Name, Surname, \"Group\", Login, login_key, Password, progress, "
        "g1, g2, g3, exam, commands_record) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :n) "
        "SELECT 'Имя' || i, 'Фамилия-' || i, 'ИТ-' || (11 + i % 9), 'learner' || i, "
        "'learner' || i, :h, 1 + i % 10, CASE WHEN i % 10 > 0 THEN 60 + (i % 5) * 10 END, "
        "CASE WHEN i % 10 > 1 THEN 60 + (i % 3) * 10 END, NULL, "
        "CASE WHEN i % 10 = 9 THEN 2 + i % 39 END, i % 70 - 10 FROM n",
        {{"n", kLearners}, {"h", PasswordHash::make("Пароль-1")}});
    raw.exec(
        "INSERT INTO attempts (account_id, test, started_at, finished_at, right_count, total, "
        "mark) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :n - 1) "
        "SELECT (SELECT min(ID) FROM accounts) + i % :l, 1 + i % 9, "
        "printf('2026-%02d-%02dT10:00:00Z', 1 + i % 12, 1 + i % 28), "
        "printf('2026-%02d-%02dT10:10:00Z', 1 + i % 12, 1 + i % 28), i % 11, 10, "
        "CASE WHEN i % 11 > 5 THEN (i % 11) * 10 END FROM n",
        {{"n", kAttempts}, {"l", kLearners}});
    raw.exec(
        "INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, a, b, c, "
        "d, e, chosen, correct) "
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :n - 1), "
        "q(k) AS (SELECT count(*) FROM test) "
        "SELECT (SELECT min(id) FROM attempts) + i / 10, 1 + i % 10, 1 + (i * 7919) % q.k, "
        "'Вопрос, каким он был показан', 'a', 'b', 'c', 'd', 'e', "
        "substr('ABCDE', 1 + (i * 31) % 5, 1), substr('ABCDE', 1 + ((i * 7919) % q.k) % 5, 1) "
        "FROM n, q",
        {{"n", kAttempts * 10}});
    raw.exec(
        "INSERT INTO trainer_games (account_id, played_at, right, wrong, score) "
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999) "
        "SELECT (SELECT min(ID) FROM accounts) + i % :l, '2026-12-01', i % 8, i % 3, "
        "(i % 8) * 10 - (i % 3) * 5 FROM n",
        {{"l", kLearners}});
    tr.commit();
    raw.exec("ANALYZE");
}

void waitExposed(QWidget* w, const QElapsedTimer& t) {
    while (!(w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (t.elapsed() > 20000) qFatal("%s did not appear", qPrintable(w->objectName()));
    }
}

void start(const QString& folder) {
    TDM::setDatabaseFolderForTests(folder);
    Startup::createAll();
    path = QStringLiteral(BENCH_SOURCE_DIR);
    testredaktor->Show();
    DM->answerFold->start();  // as the password window does when it opens this one
    QElapsedTimer t;
    t.start();
    waitExposed(testredaktor, t);
}

// "Статистика" until the window is on screen, each time a fresh window; `idleMs` is the time
// the teacher spends on the administration window before the click.
double statisticsOnce(const QString& folder, int idleMs = 0, qint64* left = nullptr) {
    start(folder);
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < idleMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (left)
        *left = DM->ADOConnection_base
                    .select(
                        "SELECT count(*) FROM attempt_answers WHERE attempt_id > (SELECT "
                        "CAST(value AS INTEGER) FROM meta WHERE key = 'answers_counted_through')")
                    .rows[0][0]
                    .toLongLong();
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(testredaktor->sButton6, Qt::LeftButton);
    waitExposed(Statistics, t);
    const double ms = t.nsecsElapsed() / 1e6;
    if (Statistics->gridQuestions->model()->rowCount() == 0) qFatal("no questions shown");
    Startup::destroyAll();
    return ms;
}
}  // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    Skin::apply(app);
    QTemporaryDir dir(argc > 1 ? QString(argv[1]) + "/bench-teacher-XXXXXX" : QString());
    const QString small = dir.filePath("small"), big = dir.filePath("big"),
                  out = dir.filePath("out");
    for (const QString& d : {small, big, out}) QDir().mkpath(d);
    Settings::setFileForTests(dir.filePath("trivesta.ini"));
    makeDb(small + "/base.MDB", false);
    makeDb(big + "/base.MDB", true);

    // The first look counts in every answer graded since the last one: here all of them,
    // as when nobody has opened the statistics of a year's record; later looks count few.
    const QString again = dir.filePath("again");
    QDir().mkpath(again);
    if (!QFile::copy(big + "/base.MDB", again + "/base.MDB")) qFatal("cannot copy the database");
    qint64 leftAtOnce = 0, leftAfter = 0;
    const double firstAtOnce = statisticsOnce(again, 0, &leftAtOnce);
    const double firstBig = statisticsOnce(big, kTeacherReads, &leftAfter);
    QVector<double> statsBig, statsSmall;
    for (int i = 0; i < kRounds; ++i) {
        statsSmall << statisticsOnce(small);
        statsBig << statisticsOnce(big);
    }

    // A keystroke into the learners' filter: each round types one letter more, then the
    // same count of Backspaces, so every step filters the whole class again.
    start(big);
    QVector<double> keys, bareKeys;
    const QString word = "фамилия-12";
    for (int round = 0; round < kRounds; ++round) {
        for (QChar ch : word) {
            QElapsedTimer t;
            t.start();
            QTest::sendKeyEvent(QTest::Click, testredaktor->sEdit1, Qt::Key_unknown, QString(ch),
                                {});
            QCoreApplication::processEvents();
            testredaktor->sDBGrid1->viewport()->repaint();
            keys << t.nsecsElapsed() / 1e6;
        }
        testredaktor->sEdit1->clear();
    }
    if (DM->accounts->RecordCount() != kLearners) qFatal("filter not cleared");
    // The bare work of a keystroke: the four columns of every row folded and searched.
    {
        Table* a = DM->accounts;
        QVector<int> cols;
        for (const char* f : {"Surname", "Name", "Login", "Group"}) cols << a->FieldIndex(f);
        for (int round = 0; round < kRounds; ++round)
            for (int len = 1; len <= word.size(); ++len) {
                const QString needle = word.left(len).toCaseFolded();
                QElapsedTimer t;
                t.start();
                int hits = 0;
                for (int r = 0; r < a->RecordCount(); ++r)
                    for (int c : cols)
                        if (a->CellText(r, c).toCaseFolded().contains(needle)) {
                            ++hits;
                            break;
                        }
                bareKeys << t.nsecsElapsed() / 1e6;
                if (hits == 0) qFatal("nothing matched");
            }
    }
    std::sort(keys.begin(), keys.end());
    const double worstKey = keys.last();

    // The export through the button, with the folder and opener of a test run.
    qputenv("TMPDIR", out.toUtf8());
    QStringList written;
    Workbook::setOpener([&written](const QString& f) {
        written << f;
        return true;
    });
    QVector<double> full, marksOnly;
    bool progressShown = false;
    for (int i = 0; i < kRounds; ++i) {
        QTimer probe;
        probe.setSingleShot(true);
        QObject::connect(&probe, &QTimer::timeout, [&progressShown] {
            auto* p = testredaktor->findChild<QProgressDialog*>("exportProgress");
            if (p && p->isVisible()) progressShown = true;
        });
        probe.start(700);
        QElapsedTimer t;
        t.start();
        testredaktor->sButton1Click();
        full << t.nsecsElapsed() / 1e6;
    }
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        Query* q = DM->ADOQexport;
        q->SetSQL("SELECT * FROM accounts");
        q->Open();
        const MarksSheet::Rows rows = MarksSheet::rowsFrom(*q);
        const QString file = Workbook::reserveFile(Workbook::exportFolder());
        Workbook::write(file, MarksSheet::headers(), rows);
        marksOnly << t.nsecsElapsed() / 1e6;
    }
    Startup::destroyAll();

    row(QString("statistics window: \"Статистика\" to window shown, %1 learners, %2 answers "
                "(median of %3; goal 300 ms)")
            .arg(kLearners)
            .arg(kAttempts * 10)
            .arg(kRounds),
        median(statsBig), "the delivered database, no record", median(statsSmall));
    row(QString("statistics window, first look with %1 answers graded since the last count, "
                "the teacher on the administration window for %2 s first (%3 answers left at "
                "the click; once; goal 300 ms)")
            .arg(kAttempts * 10)
            .arg(kTeacherReads / 1000.0)
            .arg(leftAfter),
        firstBig, "later looks, median", median(statsBig));
    row(QString("statistics window, first look with %1 answers graded since the last count, "
                "clicked as soon as the administration window is shown (%2 answers left at "
                "the click; once)")
            .arg(kAttempts * 10)
            .arg(leftAtOnce),
        firstAtOnce, "later looks, median", median(statsBig));
    row(QString("learners' filter: one keystroke to grid repainted, %1 learners (median of %2; "
                "slowest %3 ms; goal 50 ms)")
            .arg(kLearners)
            .arg(keys.size())
            .arg(worstKey, 0, 'f', 1),
        median(keys), "bare match of the same rows", median(bareKeys));
    row(QString("export with \"Вопросы\" and \"Попытки\": %1 learners, %2 attempts (median of "
                "%3; goal 3000 ms; progress shown: %4)")
            .arg(kLearners)
            .arg(kAttempts)
            .arg(kRounds)
            .arg(progressShown ? "yes" : "no"),
        median(full), "the marks sheet alone", median(marksOnly));
    return 0;
}
