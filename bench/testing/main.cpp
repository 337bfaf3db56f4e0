// Times the exam's question draw (40 from a bank of 10 000) and its grading as the
// textbook window runs them, bound controls included, against the same statements run on
// bare SQLite through the C interface. Prints table rows for the benchmark.
#include <sqlite3.h>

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
#include "textbook/Unit7.h"
#include "textbook/WebViewer.h"
#include "ui/Application.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {
constexpr int kRounds = 30;
constexpr int kBank = 10000;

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
        const qint64 id = ids[(qint64(k) * 7919) % ids.size()];
        QByteArray cols[7];
        run(db, "SELECT * FROM test WHERE id_test=" + QByteArray::number(id),
            [&](sqlite3_stmt* st) {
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

// All that grading writes, as the program runs it (one transaction: the mark, the progress,
// the attempt and its answers), then the read-back, each statement prepared and finalised.
double bareGradeRecorded(sqlite3* db, int userId) {
    QElapsedTimer t;
    t.start();
    int right = 0;
    run(db, "SELECT pravilno, vashotvet FROM temp_test", [&](sqlite3_stmt* st) {
        const char* a = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const char* b = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (a && b && qstrcmp(a, b) == 0) ++right;
    });
    const QByteArray id = QByteArray::number(userId);
    run(db, "BEGIN IMMEDIATE");
    run(db, "Update accounts set exam=" + QByteArray::number(right) + " where id=" + id);
    run(db, "Update accounts set progress = progress + 1 where id=" + id);
    run(db,
        "INSERT INTO attempts (account_id, test, started_at, finished_at, right_count, total, "
        "mark) VALUES (" +
            id + ", 9, '2026-12-21T12:00:00Z', '2026-12-21T12:10:00Z', " +
            QByteArray::number(right) + ", 40, " + QByteArray::number(right) + ")");
    const QByteArray attempt = QByteArray::number(sqlite3_last_insert_rowid(db));
    run(db,
        "INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, a, b, c, "
        "d, e, chosen, correct) SELECT " +
            attempt +
            ", nomervopros, nomervopros, vopros_test, a, b, c, d, e, vashotvet, pravilno FROM "
            "temp_test ORDER BY nomervopros");
    run(db, "COMMIT");
    run(db, "SELECT progress FROM accounts WHERE id=" + id, [](sqlite3_stmt*) {});
    return t.nsecsElapsed() / 1e6;
}

void answerAll() {
    Table* t = DM->ADOTtemp_test;
    TDBMemo* memos[] = {Book->sDBMemo2, Book->sDBMemo3, Book->sDBMemo4, Book->sDBMemo5,
                        Book->sDBMemo6};
    for (int r = 0; r < t->RecordCount(); ++r) {
        t->MoveTo(r);
        const QString ok = t->FieldByName("pravilno").AsString();
        Q_EMIT memos[ok.at(0).unicode() - 'A']->clicked();
    }
}

void row(const char* figure, double ours, const char* reference, double bare) {
    std::printf("| %s | %.2f ms | %s: %.2f ms | %.2f |\n", figure, ours, reference, bare,
                ours / bare);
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
                "INSERT INTO test (vopros_test, a, b, c, d, e, pravilno, glava) "
                "VALUES (:q, 'Ответ A', 'Ответ B', 'Ответ C', 'Ответ D', 'Ответ E', :ok, :g)",
                {{"q", QStringLiteral("Вопрос номер %1 банка: что делает эта команда?").arg(i)},
                 {"ok", QString(QChar('A' + i % 5))},
                 {"g", i % 9 + 1}});
        raw.exec(
            "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress) "
            "VALUES ('Иван', 'Петров', 'ИТ-11', 'ivanov', 'x', 9)");
        userId = int(raw.lastInsertId());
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

    QVector<double> draw, grade, bareD, bareOne, bareG, bareR;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        Book->sButton2Click();
        draw << t.nsecsElapsed() / 1e6;
        if (DM->ADOTtemp_test->RecordCount() != 40)
            qFatal("the draw gave %d rows", DM->ADOTtemp_test->RecordCount());
        QCoreApplication::processEvents();
        answerAll();
        t.restart();
        Book->sButton1Click();
        grade << t.nsecsElapsed() / 1e6;
        // The same statements bare, at once after: the disk is then as busy for both.
        bareR << bareGradeRecorded(DM->ADOConnection_base.handle(), userId);
        Book->showPanel(TBook::Panel::Test);
        QCoreApplication::processEvents();
    }
    sqlite3* h = DM->ADOConnection_base.handle();
    for (int i = 0; i < kRounds; ++i) {
        bareD << bareDraw(h);
        bareOne << bareDrawOne(h);
        if (sqlite3_total_changes(h) <= 0) qFatal("the bare draw copied nothing");
        run(h, "UPDATE temp_test SET vashotvet = pravilno");
        bareG << bareGrade(h, userId);
    }
    row("draw of 40 questions from a bank of 10 000 (median of 30)", median(draw),
        "one INSERT … SELECT of 40 random ids on bare SQLite", median(bareOne));
    row("draw of 40 questions from a bank of 10 000 (median of 30)", median(draw),
        "the 82 statements of a draw question by question on bare SQLite", median(bareD));
    row("grading of 40 answers (median of 30)", median(grade),
        "the same statements on bare SQLite (mark, progress, attempt with its answers)",
        median(bareR));
    row("grading of 40 answers (median of 30)", median(grade),
        "the 4 statements of the mark alone on bare SQLite", median(bareG));
    Startup::destroyAll();
    return 0;
}
