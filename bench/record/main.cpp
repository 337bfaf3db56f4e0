// Times what the learning record adds: the review and history windows opening for a learner
// with 1 000 finished attempts (first open, window made, and later opens), and grading of
// the exam with the record written against the same handler's steps without it. Prints
// table rows for the benchmark.
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "accounts/Unit2.h"
#include "app/Startup.h"
#include "bench/Median.h"
#include "data/Errors.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "testing/Grading.h"
#include "textbook/HistoryWindow.h"
#include "textbook/ReviewWindow.h"
#include "textbook/Unit7.h"
#include "textbook/WebViewer.h"
#include "ui/Application.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {
constexpr int kAttempts = 1000;
constexpr int kOpens = 15;
constexpr int kRounds = 30;
constexpr int kBank = 400;

// The learner's attempts, oldest first, every ninth the exam; the newest is an exam, the
// largest review there is.
void seed(Database& raw, int userId, const QVector<qint64>& bank) {
    raw.exec("BEGIN");
    QDateTime at = QDateTime::currentDateTimeUtc().addDays(-400);
    for (int i = 0; i < kAttempts; ++i) {
        const int test = (i + 1) % 9 == 0 || i == kAttempts - 1 ? 9 : i % 8 + 1;
        const int total = test == 9 ? 40 : 10;
        const int right = (i * 7) % (total + 1);
        at = at.addSecs(9000);
        raw.exec(
            "INSERT INTO attempts (account_id, test, started_at, finished_at, right_count, "
            "total, mark) VALUES (:a, :t, :s, :f, :r, :n, :m)",
            {{"a", userId},
             {"t", test},
             {"s", at.addSecs(-600).toString(Qt::ISODate)},
             {"f", at.toString(Qt::ISODate)},
             {"r", right},
             {"n", total},
             {"m", right > 5 ? QVariant(test == 9 ? right : right * 10) : QVariant()}});
        const qint64 id = raw.lastInsertId();
        for (int p = 1; p <= total; ++p)
            raw.exec(
                "INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, "
                "a, b, c, d, e, chosen, correct) VALUES (:id, :p, :q, :text, 'Ответ A', "
                "'Ответ B', 'Ответ C', 'Ответ D', 'Ответ E', :chosen, 'C')",
                {{"id", id},
                 {"p", p},
                 {"q", bank[(i * 41 + p) % bank.size()]},
                 {"text", QString("Вопрос %1 попытки %2: что делает эта команда?").arg(p).arg(i)},
                 {"chosen", p <= right ? "C" : "A"}});
    }
    for (int i = 0; i < kAttempts; ++i)
        raw.exec(
            "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) "
            "VALUES (:a, :at, :r, :w, :s)",
            {{"a", userId},
             {"at", QDateTime::currentDateTimeUtc().addSecs(i - kAttempts).toString(Qt::ISODate)},
             {"r", i % 20},
             {"w", i % 7},
             {"s", (i % 20) * 10 - (i % 7) * 5}});
    raw.exec("COMMIT");
}

// Opens a window `kOpens + 1` times, each until its events are handled; the first open
// makes the window.
struct Opens {
    double first = 0;
    double later = 0;
};
template <class Open, class Close>
Opens timeOpens(Open open, Close close) {
    QVector<double> v;
    Opens o;
    for (int i = 0; i <= kOpens; ++i) {
        QElapsedTimer t;
        t.start();
        open();
        QCoreApplication::processEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        if (i == 0)
            o.first = ms;
        else
            v << ms;
        close();
        QCoreApplication::processEvents();
    }
    o.later = median(v);
    return o;
}

// Grading as the handler ran before attempts were kept, step for step: the count, the
// outcome, its messages, the mark and the step in one transaction, the read-back and the
// next page.
void gradeWithoutRecord() {
    CurrentUser& user = Session::current().user;
    const int right = Testing::rightCount(*DM->ADOTtemp_test);
    const Testing::Outcome o =
        Testing::outcome(exam_mode, user.glava, right, user.user_id, Testing::kPassRight);
    Query* q = DM->ADOQuery1;
    if (!o.resultMessage.isEmpty()) Msg::info(o.resultMessage);
    {
        Transaction tx(DM->ADOConnection_base);
        q->SetSQL(o.markStatement);
        q->ExecSQL();
        Session::expectAccountWritten(q->RowsAffected());
        q->SetSQL(Testing::progressStatement(user.user_id));
        q->ExecSQL();
        Session::expectAccountWritten(q->RowsAffected());
        tx.commit();
    }
    if (o.advance) {
        q->SetSQL(Testing::accountStatement(user.user_id));
        q->Open();
        if (q->RecordCount() > 0) user.progress = int(q->FieldByName("progress").AsInteger());
        Book->showPanel(TBook::Panel::Browser);
    }
    if (!o.failureMessage.isEmpty()) Msg::info(o.failureMessage);
    Book->browser->Navigate(Testing::pageFile(path, o, user.progress));
    Book->showPanel(TBook::Panel::Browser);
}

void answerAll() {
    Table* t = DM->ADOTtemp_test;
    for (int r = 0; r < t->RecordCount(); ++r) {
        t->MoveTo(r);
        Book->answer(t->FieldByName("pravilno").AsString());
    }
}

void row(const QString& figure, double ours, const QString& reference, double bare) {
    std::printf("| %s | %.1f ms | %s | %.2f |\n", figure.toUtf8().constData(), ours,
                reference.toUtf8().constData(), ours / bare);
}
}  // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    Skin::apply(app);
    QTemporaryDir dir;
    const QString db = dir.filePath("base.MDB");
    if (!QFile::copy(BENCH_DB, db)) qFatal("cannot copy %s", BENCH_DB);
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    TDM::setDatabaseFolderForTests(dir.path());
    Settings::setFileForTests(dir.filePath("trivesta.ini"));
    TWebViewer::setRecordOnly(true);  // the page after grading is not what is timed
    Msg::setResponder([](const Msg::Box&) { return 0; });

    int userId = 0;
    {
        Database raw;
        raw.open(db, Settings::databasePassword());
        raw.exec("BEGIN");
        raw.exec("DELETE FROM test");
        for (int i = 0; i < kBank; ++i)
            raw.exec(
                "INSERT INTO test (vopros_test, a, b, c, d, e, pravilno, glava, page) "
                "VALUES (:q, 'Ответ A', 'Ответ B', 'Ответ C', 'Ответ D', 'Ответ E', :ok, :g, "
                ":p)",
                {{"q", QStringLiteral("Вопрос номер %1 банка: что делает эта команда?").arg(i)},
                 {"ok", QString(QChar('A' + i % 5))},
                 {"g", i % 9 + 1},
                 {"p", (i % 8 + 1) * 10 + 1}});
        raw.exec(
            "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress) "
            "VALUES ('Иван', 'Петров', 'ИТ-11', 'ivanov', 'x', 9)");
        userId = int(raw.lastInsertId());
        raw.exec("COMMIT");
        QVector<qint64> bank;
        for (const auto& r : raw.select("SELECT id_test FROM test").rows) bank << r[0].toLongLong();
        seed(raw, userId, bank);
    }

    Startup::createAll();
    path = QStringLiteral(BENCH_SOURCE_DIR);
    Authorization->current_user.user_id = userId;
    Authorization->current_user.glava = 9;
    Authorization->current_user.progress = 9;
    exam_mode = true;
    Book->Show();
    Book->showPanel(TBook::Panel::Browser);
    QCoreApplication::processEvents();

    // The bare reads the two windows show, for scale.
    QElapsedTimer t;
    t.start();
    const QVector<Record::Attempt> all = Record::attempts(DM->ADOConnection_base, userId);
    const QVector<Record::Answer> latest = Record::answers(DM->ADOConnection_base, all[0].id);
    const double reviewReads = t.nsecsElapsed() / 1e6;
    t.restart();
    Record::attempts(DM->ADOConnection_base, userId);
    Record::games(DM->ADOConnection_base, userId);
    const double historyReads = t.nsecsElapsed() / 1e6;
    if (all.size() != kAttempts || latest.size() != 40)
        qFatal("%d attempts, %d answers", int(all.size()), int(latest.size()));

    const Opens review = timeOpens([] { Book->sButton10Click(); }, [] { Book->review()->hide(); });
    if (Book->review()->attemptList->count() != kAttempts) qFatal("review list incomplete");
    const Opens history = timeOpens([] { Book->openHistory(); }, [] { Book->history()->hide(); });
    if (Book->history()->attemptsTable->rowCount() != kAttempts) qFatal("history incomplete");

    // Grading of one kind of test, with and without the record, alternating so that both
    // see the same file and cache state; returns {with, without}.
    auto grading = [&](bool exam, int glava, int size) {
        Authorization->current_user.glava = glava;
        exam_mode = exam;
        QVector<double> with, without;
        for (int i = 0; i < 2 * kRounds; ++i) {
            Authorization->current_user.progress = glava;
            Book->showPanel(TBook::Panel::Test);
            Book->sButton2Click();
            if (DM->ADOTtemp_test->RecordCount() != size)
                qFatal("the draw gave %d rows", DM->ADOTtemp_test->RecordCount());
            answerAll();
            QCoreApplication::processEvents();
            t.restart();
            if (i % 2 == 0)
                Book->sButton1Click();
            else
                gradeWithoutRecord();
            (i % 2 == 0 ? with : without) << t.nsecsElapsed() / 1e6;
            QCoreApplication::processEvents();
        }
        return std::pair{median(with), median(without)};
    };
    const auto exam = grading(true, 9, 40);
    const auto chapter = grading(false, 3, 10);
    const int kept =
        DM->ADOConnection_base
            .select("SELECT count(*) FROM attempts WHERE account_id = :a", {{"a", userId}})
            .rows[0][0]
            .toInt();
    if (kept != kAttempts + 2 * kRounds) qFatal("%d attempts kept", kept);

    const QString budget = "100 ms budget";
    row(QString("review window, first open (window made), 1 000 attempts, exam of 40 shown "
                "(reads alone %1 ms)")
            .arg(reviewReads, 0, 'f', 1),
        review.first, budget, 100);
    row(QString("review window, later opens (median of %1)").arg(kOpens), review.later, budget,
        100);
    row(QString("history window, first open (window made), 1 000 attempts + 1 000 games "
                "(reads alone %1 ms)")
            .arg(historyReads, 0, 'f', 1),
        history.first, budget, 100);
    row(QString("history window, later opens (median of %1)").arg(kOpens), history.later, budget,
        100);
    row(QString("grading of the exam with the record (attempt + 40 answers; median of %1)")
            .arg(kRounds),
        exam.first, QString("without the record: %1 ms (1.5× allowed)").arg(exam.second, 0, 'f', 2),
        exam.second);
    row(QString("grading of a chapter test with the record (attempt + 10 answers; median of %1)")
            .arg(kRounds),
        chapter.first,
        QString("without the record: %1 ms (1.5× allowed)").arg(chapter.second, 0, 'f', 2),
        chapter.second);
    Startup::destroyAll();
    return 0;
}
