// Times the exam's question draw (40 from a bank of 10 000) and its grading as the
// textbook window runs them, bound controls included, against the same statements run on
// bare SQLite through the C interface. Prints table rows for the benchmark.
#include <sqlite3.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "accounts/Unit2.h"
#include "app/Startup.h"
#include "bench/Median.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "review/Fsrs.h"
#include "textbook/Unit7.h"
#include "textbook/WebViewer.h"
#include "ui/Application.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {
constexpr int kRounds = 60;
constexpr int kBank = 10000;

// Accepts the plain success code and the two that sqlite3_step returns when it works, a row or the
// end. Any other code ends the program through qFatal, so callers carry no error handling of their
// own.
void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        qFatal("sqlite: %s", sqlite3_errmsg(db));
}

// One statement, prepared, stepped to the end and finalised, as a hand-written program would.
template <class OnRow>
void run(sqlite3* db, const QByteArray& sql, OnRow onRow) {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr), db);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) onRow(st);
    // The loop ends on SQLITE_DONE or on an error alike; this check tells them apart, so a
    // half-read result can't pass for a complete one.
    check(rc, db);
    sqlite3_finalize(st);
}
void run(sqlite3* db, const QByteArray& sql) {
    run(db, sql, [](sqlite3_stmt*) {});
}

// The draw's statements: clear, the pool, then per question its fetch and the insert.
double bareDraw(sqlite3* db) {
    QElapsedTimer t;
    t.start();
    run(db, "DELETE FROM temp_test");
    QVector<qint64> ids;
    run(db, "SELECT * FROM test", [&](sqlite3_stmt* st) { ids << sqlite3_column_int64(st, 0); });
    for (int k = 0; k < 40; ++k) {
        // Spreads the picks over the bank repeatably: with 10 000 ids, k = 1 takes index 7919 and
        // k = 2 takes 15838 % 10000 = 5838. Since 7919 shares no factor with 10 000, the 40
        // indexes are all different. The qint64 keeps the product wide, and ids must not be empty.
        const qint64 id = ids[(qint64(k) * 7919) % ids.size()];
        QByteArray cols[7];
        run(db, "SELECT * FROM test WHERE id_test=" + QByteArray::number(id),
            [&](sqlite3_stmt* st) {
                // Column 0 is the id, hence c + 1. The text is copied into cols because SQLite's
                // pointer dies with the statement, which run finalises before the insert below
                // uses the values.
                for (int c = 0; c < 7; ++c)
                    cols[c] =
                        QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, c + 1)));
            });
        sqlite3_stmt* st = nullptr;
        const QByteArray ins =
            "INSERT INTO temp_test (nomervopros, vopros_test, a, b, c, d, e, pravilno) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
        check(sqlite3_prepare_v2(db, ins.constData(), -1, &st, nullptr), db);
        sqlite3_bind_int(st, 1, k + 1);
        // Parameter 1 holds the question number, so the seven texts go to parameters 2 to 8, in
        // the same order as the fetched columns.
        for (int c = 0; c < 7; ++c)
            sqlite3_bind_text(st, c + 2, cols[c].constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(st), db);
        sqlite3_finalize(st);
    }
    return t.nsecsElapsed() / 1e6;
}

// The fastest bare draw: the database picks 40 random ids and copies them in one statement.
double bareDrawOne(sqlite3* db) {
    QElapsedTimer t;
    t.start();
    run(db, "DELETE FROM temp_test");
    run(db,
        "INSERT INTO temp_test (nomervopros, vopros_test, a, b, c, d, e, pravilno) "
        "SELECT row_number() OVER (), vopros_test, a, b, c, d, e, pravilno FROM test "
        "WHERE id_test IN (SELECT id_test FROM test ORDER BY random() LIMIT 40)");
    return t.nsecsElapsed() / 1e6;
}

// Grading's statements: the answers read and compared, the mark, the progress, the read-back.
double bareGrade(sqlite3* db, int userId) {
    QElapsedTimer t;
    t.start();
    int right = 0;
    run(db, "SELECT pravilno, vashotvet FROM temp_test", [&](sqlite3_stmt* st) {
        const char* a = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const char* b = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        // An unanswered question has a NULL vashotvet, which arrives as a null pointer and counts
        // as not right.
        if (a && b && qstrcmp(a, b) == 0) ++right;
    });
    const QByteArray id = QByteArray::number(userId);
    run(db, "Update accounts set exam=" + QByteArray::number(right) + " where id=" + id);
    run(db, "Update accounts set progress = progress + 1 where id=" + id);
    int progress = 0;
    run(db, "SELECT * FROM accounts WHERE id=" + id, [&](sqlite3_stmt* st) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            if (qstricmp(sqlite3_column_name(st, c), "progress") == 0)
                progress = sqlite3_column_int(st, c);
    });
    Q_UNUSED(progress);
    return t.nsecsElapsed() / 1e6;
}

// Binds and steps one statement, then finalises it; the text of our own numbers or bound.
void runBound(sqlite3* db, const QByteArray& sql, const QVector<QPair<int, QByteArray>>& texts,
              const QVector<QPair<int, qint64>>& ints = {}) {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr), db);
    for (const auto& [i, v] : texts) sqlite3_bind_text(st, i, v.constData(), -1, SQLITE_TRANSIENT);
    for (const auto& [i, v] : ints) sqlite3_bind_int64(st, i, v);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    check(rc, db);
    sqlite3_finalize(st);
}

// The wrong answers of attempt ?1 (the learner's own, ?2).
const QByteArray kWrong =
    "SELECT x.question_id FROM attempt_answers x JOIN attempts a ON a.id = x.attempt_id WHERE "
    "x.attempt_id = ?1 AND a.account_id = ?2 AND x.question_id IS NOT NULL AND (x.chosen IS "
    "NULL OR x.correct IS NULL OR x.chosen <> x.correct)";

// All that grading must write, the fastest bare way (one transaction: the mark, the
// progress, the attempt and its answers, the wrong ones queued for the spaced review with a
// log row each, an item kept from before lapsing by its own state), then the read-back,
// each statement prepared and finalised. `ids` are the drawn bank ids, as a JSON list.
double bareGradeRecorded(sqlite3* db, int userId, const QByteArray& ids) {
    QElapsedTimer t;
    t.start();
    int examPass = 6;
    run(db, "SELECT value FROM meta WHERE key = 'exam_pass_mark'",
        [&](sqlite3_stmt* st) { examPass = sqlite3_column_int(st, 0); });
    int right = 0;
    run(db, "SELECT pravilno, vashotvet FROM temp_test", [&](sqlite3_stmt* st) {
        const char* a = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const char* b = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (a && b && qstrcmp(a, b) == 0) ++right;
    });
    if (right < examPass) qFatal("the bench's learner failed the exam");
    const QByteArray id = QByteArray::number(userId);
    const QByteArray at = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8();
    run(db, "BEGIN IMMEDIATE");
    run(db, "Update accounts set exam=" + QByteArray::number(right) + " where id=" + id);
    run(db, "Update accounts set progress = progress + 1 where id=" + id);
    run(db,
        "INSERT INTO attempts (account_id, test, started_at, finished_at, right_count, total, "
        "mark) VALUES (" +
            id + ", 9, '2026-12-21T12:00:00Z', '" + at + "', " + QByteArray::number(right) +
            ", 40, " + QByteArray::number(right) + ")");
    const qint64 attempt = sqlite3_last_insert_rowid(db);
    runBound(db,
             "INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, a, b, "
             "c, d, e, chosen, correct) SELECT ?2, nomervopros, CAST(?1 ->> (nomervopros - 1) AS "
             "INTEGER), vopros_test, a, b, c, d, e, vashotvet, pravilno FROM temp_test ORDER BY "
             "nomervopros",
             {{1, ids}}, {{2, attempt}});

    // The spaced review: the items kept from before, the highest id, the new items and their
    // log rows copied, then each kept item's lapse.
    struct Kept {
        qint64 id;
        Fsrs::State s;
        QString last;
    };
    QVector<Kept> kept;
    sqlite3_stmt* st = nullptr;
    const QByteArray find =
        "SELECT r.id, r.stability, r.difficulty, r.last_review FROM "
        "review_items r WHERE r.account_id = ?2 AND r.question_id IN (" +
        kWrong + ") ORDER BY r.id";
    check(sqlite3_prepare_v2(db, find.constData(), -1, &st, nullptr), db);
    sqlite3_bind_int64(st, 1, attempt);
    sqlite3_bind_int64(st, 2, userId);
    while (sqlite3_step(st) == SQLITE_ROW)
        kept << Kept{sqlite3_column_int64(st, 0),
                     {sqlite3_column_double(st, 1), sqlite3_column_double(st, 2)},
                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)))};
    sqlite3_finalize(st);
    qint64 before = 0;
    run(db, "SELECT coalesce(max(id), 0) FROM review_items",
        [&](sqlite3_stmt* s) { before = sqlite3_column_int64(s, 0); });
    const Fsrs::State s0 = Fsrs::first(Fsrs::Rating::Again);
    runBound(db,
             "INSERT INTO review_items (account_id, question_id, stability, difficulty, reps, "
             "lapses, last_review, due_at) SELECT a.account_id, x.question_id, " +
                 QByteArray::number(s0.stability, 'g', 17) + ", " +
                 QByteArray::number(s0.difficulty, 'g', 17) +
                 ", 0, 1, ?3, ?3 FROM attempt_answers x JOIN attempts a ON a.id = "
                 "x.attempt_id WHERE x.attempt_id = ?1 AND a.account_id = ?2 AND x.question_id "
                 "IS NOT NULL AND (x.chosen IS NULL OR x.correct IS NULL OR x.chosen <> "
                 "x.correct) AND NOT EXISTS (SELECT 1 FROM review_items r WHERE r.account_id = "
                 "a.account_id AND r.question_id = x.question_id) GROUP BY a.account_id, "
                 "x.question_id ORDER BY min(x.position)",
             {{3, at}}, {{1, attempt}, {2, userId}});
    if (sqlite3_changes(db) > 0)
        runBound(db,
                 "INSERT INTO review_log (review_item, account_id, reviewed_at, origin, rating, "
                 "elapsed_days, stability, difficulty, due_at) SELECT r.id, r.account_id, ?3, 1, "
                 "1, 0, r.stability, r.difficulty, ?3 FROM review_items r WHERE r.account_id = "
                 "?2 AND r.id > ?4 AND r.question_id IN (" +
                     kWrong + ") ORDER BY r.id",
                 {{3, at}}, {{1, attempt}, {2, userId}, {4, before}});
    for (const Kept& k : kept) {
        const int elapsed = int(std::max<qint64>(
            0, QDateTime::fromString(k.last, Qt::ISODate).secsTo(QDateTime::currentDateTimeUtc()) /
                   86400));
        const Fsrs::State n = Fsrs::next(k.s, elapsed, Fsrs::Rating::Again);
        const QByteArray sd = QByteArray::number(n.stability, 'g', 17) + ", " +
                              QByteArray::number(n.difficulty, 'g', 17);
        runBound(db,
                 "UPDATE review_items SET stability = " + QByteArray::number(n.stability, 'g', 17) +
                     ", difficulty = " + QByteArray::number(n.difficulty, 'g', 17) +
                     ", lapses = lapses + 1, last_review = ?1, due_at = ?1 WHERE id = " +
                     QByteArray::number(k.id),
                 {{1, at}});
        runBound(db,
                 "INSERT INTO review_log (review_item, account_id, reviewed_at, origin, rating, "
                 "elapsed_days, stability, difficulty, due_at) VALUES (" +
                     QByteArray::number(k.id) + ", " + id + ", ?1, 1, 1, " +
                     QByteArray::number(elapsed) + ", " + sd + ", ?1)",
                 {{1, at}});
    }
    run(db, "COMMIT");
    run(db, "SELECT progress FROM accounts WHERE id=" + id, [](sqlite3_stmt*) {});
    return t.nsecsElapsed() / 1e6;
}

// The drawn questions' bank ids in order, as a JSON list (the bench's questions are unique).
QByteArray drawnIds(sqlite3* db) {
    QByteArray ids = "[";
    run(db,
        "SELECT t.id_test FROM temp_test x JOIN test t ON t.vopros_test = x.vopros_test ORDER "
        "BY x.nomervopros",
        [&](sqlite3_stmt* st) {
            if (ids.size() > 1) ids += ',';
            ids += QByteArray::number(sqlite3_column_int64(st, 0));
        });
    return ids + "]";
}

// 30 of 40 right, 10 wrong: a pass with mistakes for the spaced review, each answer given
// as a key or a click gives it.
constexpr int kRight = 30;
void answerAll() {
    Table* t = DM->ADOTtemp_test;
    for (int r = 0; r < t->RecordCount(); ++r) {
        t->MoveTo(r);
        const QString ok = t->FieldByName("pravilno").AsString();
        Book->answer(r < kRight ? ok : (ok == "A" ? QStringLiteral("B") : QStringLiteral("A")));
    }
}

void row(const QByteArray& figure, double ours, const char* reference, double bare) {
    std::printf("| %s | %.2f ms | %s: %.2f ms | %.2f |\n", figure.constData(), ours, reference,
                bare, ours / bare);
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

    int userId = 0, bareId = 0;
    {
        Database raw;
        raw.open(db, Settings::databasePassword());
        raw.exec("BEGIN");
        raw.exec("DELETE FROM test");
        for (int i = 0; i < kBank; ++i)
            raw.exec(
                "INSERT INTO test (vopros_test, a, b, c, d, e, pravilno, glava) "
                "VALUES (:q, 'Ответ A', 'Ответ B', 'Ответ C', 'Ответ D', 'Ответ E', :ok, :g)",
                {{"q", QStringLiteral("Вопрос номер %1 банка: что делает эта команда?").arg(i)},
                 {"ok", QString(QChar('A' + i % 5))},
                 {"g", i % 9 + 1}});
        raw.exec(
            "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress) "
            "VALUES ('Иван', 'Петров', 'ИТ-11', 'ivanov', 'x', 9)");
        userId = int(raw.lastInsertId());
        raw.exec(
            "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress) "
            "VALUES ('Пётр', 'Иванов', 'ИТ-11', 'petrov', 'x', 9)");
        bareId = int(raw.lastInsertId());
        raw.exec("COMMIT");
    }

    Startup::createAll();
    path = QStringLiteral(BENCH_SOURCE_DIR);
    Authorization->current_user.user_id = userId;
    Authorization->current_user.glava = 9;
    Authorization->current_user.progress = 9;
    exam_mode = true;
    Book->Show();
    Book->showPanel(TBook::Panel::Test);
    QCoreApplication::processEvents();

    // Each round times the program and its bare references side by side, the one first in
    // even rounds and the other in odd ones, so that neither always finds the caches warm
    // (or cold) from the other: timed in separate loops, the bare draws ran back to back on
    // warm caches while each of the program's followed a grading and a repaint.
    QVector<double> draw, grade, bareD, bareOne, bareG, bareR;
    sqlite3* h = DM->ADOConnection_base.handle();
    auto drawBare = [&] {
        bareOne << bareDrawOne(h);
        if (sqlite3_changes(h) != 40) qFatal("the bare draw copied %d rows", sqlite3_changes(h));
        bareD << bareDraw(h);
    };
    for (int i = 0; i < kRounds; ++i) {
        const bool programFirst = i % 2 == 1;
        if (!programFirst) drawBare();
        QElapsedTimer t;
        t.start();
        Book->sButton2Click();
        draw << t.nsecsElapsed() / 1e6;
        if (programFirst) {
            drawBare();
            Book->sButton2Click();  // the program's test again, to be answered (not timed)
        }
        if (DM->ADOTtemp_test->RecordCount() != 40)
            qFatal("the draw gave %d rows", DM->ADOTtemp_test->RecordCount());
        QCoreApplication::processEvents();
        answerAll();
        const QByteArray ids = drawnIds(h);
        // The bare grading is a second learner's, so that its mistakes are new to the review
        // as the program's are; at once before or after: the disk is then as busy for both.
        if (!programFirst) bareR << bareGradeRecorded(h, bareId, ids);
        t.restart();
        Book->sButton1Click();
        grade << t.nsecsElapsed() / 1e6;
        if (programFirst) bareR << bareGradeRecorded(h, bareId, ids);
        if (Authorization->current_user.progress <= 9) qFatal("the program's exam was not passed");
        Book->showPanel(TBook::Panel::Test);
        QCoreApplication::processEvents();
    }
    const qint64 queued = DM->ADOConnection_base
                              .selectIntegers(
                                  "SELECT count(*) FROM review_items WHERE "
                                  "account_id = :a",
                                  {{"a", userId}})
                              .value(0);
    if (queued < kRounds * (40 - kRight) * 9 / 10)
        qFatal("the program queued %lld mistakes", qlonglong(queued));
    for (int i = 0; i < kRounds; ++i) {
        run(h, "UPDATE temp_test SET vashotvet = pravilno");
        bareG << bareGrade(h, userId);
    }
    const QByteArray rounds = " (median of " + QByteArray::number(kRounds) + ")";
    row("draw of 40 questions from a bank of 10 000" + rounds, median(draw),
        "one INSERT … SELECT of 40 random ids on bare SQLite", median(bareOne));
    row("draw of 40 questions from a bank of 10 000" + rounds, median(draw),
        "the 82 statements of a draw question by question on bare SQLite", median(bareD));
    row("grading of 40 answers, 30 right" + rounds, median(grade),
        "the same statements on bare SQLite (mark, progress, attempt with its answers, the 10 "
        "wrong queued for «Повторение»)",
        median(bareR));
    row("grading of 40 answers, 30 right" + rounds, median(grade),
        "the 4 statements of the mark alone on bare SQLite", median(bareG));
    Startup::destroyAll();
    return 0;
}
