// «Повторение»: mistakes of tests and of the trainer queued, asked in their window by mouse
// and by keys, and each rating setting the next date without touching marks or progress.
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>

#include "accounts/Unit2.h"
#include "accounts/Unit9.h"
#include "app/Unit1.h"
#include "data/Accounts.h"
#include "data/Errors.h"
#include "data/Unit6.h"
#include "review/Repetition.h"
#include "support/Driving.h"
#include "support/PgServer.h"
#include "support/TestEnv.h"
#include "textbook/HistoryWindow.h"
#include "textbook/Unit7.h"
#include "trainer/RepetitionWindow.h"
#include "trainer/Unit8.h"
#include "ui/Session.h"

namespace {

// Ten questions of chapter 3, the right letter of question i being "ABCDE"[i % 5].
void setPool(TestEnv& env) {
    env.sql("DELETE FROM test WHERE glava=3");
    for (int i = 1; i <= 10; ++i)
        env.sql(
            "INSERT INTO test (vopros_test, a, b, c, d, e, pravilno, glava, page) "
            "VALUES (:q, 'ответ A', 'ответ B', 'ответ C', 'ответ D', 'ответ E', :ok, 3, 32)",
            {{"q", QString("Вопрос %1").arg(i)}, {"ok", QString("ABCDE").mid(i % 5, 1)}});
}

int signIn(TestEnv& env, int progress) {
    setPool(env);
    const int id = signInAs(env, "learner", "secret", progress);
    Session::current().user.glava = 3;
    exam_mode = false;
    return id;
}

// The window as the button opens it, made the active one so that its focus shows.
TRepetition* openRepetition() {
    click(Book->sButton11);
    auto* w = qobject_cast<TRepetition*>(windowNamed("Repetition"));
    if (w) {
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w)) return nullptr;
    }
    return w;
}

// A key as a keyboard layout sends it: the text, with or without a key code.
void press(QWidget* to, Qt::Key key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &down);
}

QString rightLetter(TestEnv& env, const TRepetition* w) {
    return env
        .scalar("SELECT pravilno FROM test WHERE vopros_test = :q", {{"q", w->promptLabel->text()}})
        .toString();
}

QString marks(TestEnv& env, int id) {
    const QVariantMap r =
        env.rows(
               "SELECT progress, g1, g2, g3, g4, exam, commands_record FROM accounts WHERE "
               "ID = :id",
               {{"id", id}})
            .value(0);
    QStringList out;
    for (auto it = r.cbegin(); it != r.cend(); ++it) out << it.key() + "=" + it.value().toString();
    return out.join(' ');
}

}  // namespace

class TestRepetition : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failed test: its six wrong answers due today, counted on both buttons; asked one by
    // one, a wrong answer logged as Again and the rest as Знаю (Good), each due again no
    // sooner than tomorrow; the marks and the progress as the grading left them.
    void failedTestMistakesAsked() {
        TestEnv env;
        const int id = signIn(env, 3);
        takeTest(4);
        QCOMPARE(
            env.scalar("SELECT count(*) FROM review_items WHERE account_id = :id", {{"id", id}})
                .toInt(),
            6);
        // Counted when the event loop next turns: grading does not wait for it.
        QTRY_COMPARE(Book->sButton11->text(), QString("Повторение (6)"));
        Windows::Show(Win::Infoprof);
        QCOMPARE(Infoprof->sButton3->text(), QString("Повторение (6)"));
        const QString before = marks(env, id);

        TRepetition* w = openRepetition();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->headLabel->text(), QString("Задание 1 из 6 · Глава 3"));
        QVERIFY(w->promptLabel->text().startsWith("Вопрос "));
        QCOMPARE(w->optionLabels[2]->text(), QString("ответ C"));
        QCOMPARE(QApplication::focusWidget(), w->optionButtons[0]);

        // The first one wrong, by mouse.
        const QString ok = rightLetter(env, w);
        const int wrongIndex = ok == "A" ? 1 : 0;
        click(w->optionButtons[wrongIndex]);
        QVERIFY(w->resultLabel->text().startsWith("Неверно. Правильный ответ: «" + ok + ") "));
        QVERIFY(w->nextButton->isVisible());
        QVERIFY(w->knowButton->isHidden());
        QVERIFY(w->rereadButton->isVisible());
        // "Перечитать" shows the page that teaches it in the textbook.
        click(w->rereadButton);
        QCOMPARE(page, 32);
        QTest::qWait(TRepetition::verdictHoldMs + 50);
        click(w->nextButton);
        // The others right, then "Знаю".
        for (int i = 2; i <= 6; ++i) {
            QCOMPARE(w->headLabel->text(), QString("Задание %1 из 6 · Глава 3").arg(i));
            click(w->optionButtons[QString("ABCDE").indexOf(rightLetter(env, w))]);
            QVERIFY(w->resultLabel->text().startsWith("Верно: «"));
            QVERIFY(w->knowButton->isVisible() && w->dontKnowButton->isVisible());
            QTest::qWait(TRepetition::verdictHoldMs + 50);
            click(w->knowButton);
        }
        QVERIFY(w->promptLabel->text().startsWith("На сегодня всё: повторено заданий — 6."));
        QCOMPARE(Book->sButton11->text(), QString("Повторение"));
        QCOMPARE(Infoprof->sButton3->text(), QString("Повторение"));

        const QList<QVariantMap> log = env.rows(
            "SELECT rating, due_at FROM review_log WHERE account_id = :id AND origin = 3 "
            "ORDER BY id",
            {{"id", id}});
        QCOMPARE(log.size(), 6);
        QCOMPARE(log[0]["rating"].toInt(), 1);
        for (int i = 1; i < 6; ++i) QCOMPARE(log[i]["rating"].toInt(), 3);
        const QString tomorrow = Repetition::endOfDay(QDateTime::currentDateTimeUtc());
        for (const QVariantMap& r : log) QVERIFY(r["due_at"].toString() >= tomorrow);
        QCOMPARE(marks(env, id), before);
        // Due again tomorrow (a first day of review is a day long whatever the rating).
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QCOMPARE(Repetition::dueCount(DM->ADOConnection_base, id, 3, now), 0);
        QCOMPARE(Repetition::dueCount(DM->ADOConnection_base, id, 3, now.addDays(1)), 6);

        // The history's tab: six repeated today.
        auto* h = qobject_cast<THistory*>(windowNamed("History"));
        QVERIFY(h);
        const QList<QAbstractSeries*> series =
            static_cast<QChartView*>(h->repetitionChart)->chart()->series();
        QCOMPARE(series.size(), 1);
        const QList<QBarSet*> sets = static_cast<QBarSeries*>(series[0])->barSets();
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets[0]->count(), 1);
        QCOMPARE(sets[0]->at(0), 6.0);
        QCOMPARE(h->charts->tabText(3), QString("Повторение"));
    }

    // By keys alone: 1–5, A–E and the same keys on a Russian layout answer; Enter presses
    // "Не знаю" once Tab reaches it (Hard is logged).
    void keysAnswer_data() {
        QTest::addColumn<int>(
            "offset");  // the key for the right letter: 0 digit, 1 Latin, 2 Cyrillic
        QTest::newRow("digit") << 0;
        QTest::newRow("latin letter") << 1;
        QTest::newRow("russian layout") << 2;
    }
    void keysAnswer() {
        QFETCH(int, offset);
        TestEnv env;
        const int id = signIn(env, 3);
        takeTest(9);
        TRepetition* w = openRepetition();
        QVERIFY(w);
        const int i = int(QString("ABCDE").indexOf(rightLetter(env, w)));
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(focus, w->optionButtons[0]);
        if (offset == 0) press(focus, Qt::Key(Qt::Key_1 + i), QString::number(i + 1));
        if (offset == 1) press(focus, Qt::Key(Qt::Key_A + i), QString("abcde").mid(i, 1));
        if (offset == 2) press(focus, Qt::Key_unknown, QString("фисву").mid(i, 1));
        QVERIFY2(w->resultLabel->text().startsWith("Верно: «"), qPrintable(w->resultLabel->text()));
        QCOMPARE(QApplication::focusWidget(), w->knowButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->dontKnowButton);
        QTest::qWait(TRepetition::verdictHoldMs + 50);
        QTest::keyClick(w->dontKnowButton, Qt::Key_Return);
        QCOMPARE(env.scalar("SELECT rating FROM review_log WHERE account_id = :id AND origin = 3",
                            {{"id", id}})
                     .toInt(),
                 2);
    }

    // Only questions of open chapters and still in the bank are asked; trainer tasks always.
    void onlyOpenChapters() {
        TestEnv env;
        const int id = signIn(env, 3);
        Database& db = DM->ADOConnection_base;
        const qint64 ch3 = env.scalar("SELECT min(id_test) FROM test WHERE glava = 3").toLongLong();
        const qint64 ch5 = env.scalar("SELECT min(id_test) FROM test WHERE glava = 5").toLongLong();
        const qint64 gone =
            env.scalar("SELECT max(id_test) FROM test WHERE glava = 2").toLongLong();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        Repetition::addAttemptMistakes(db, id, failedAttempt(env, id, {ch3, ch5, gone}), now);
        Repetition::addMistakes(db, id, Repetition::Kind::Task, {4}, Repetition::Origin::Trainer,
                                now);
        env.sql("DELETE FROM test WHERE id_test = :id", {{"id", gone}});
        QCOMPARE(Repetition::dueCount(db, id, 3, now), 2);
        QCOMPARE(Repetition::dueCount(db, id, 5, now), 3);
        // Another learner's items are not this one's; on the classroom server this learner's
        // connection can neither see, change nor add any.
        QCOMPARE(Repetition::dueCount(db, id + 1000, 8, now), 0);
        if (env.onServer()) {
            // As a classroom computer connects: the learner's own server login.
            const int other = env.addAccount("other", "secret", 8);
            env.sql(
                "INSERT INTO review_items (account_id, command_id, stability, difficulty, due_at) "
                "VALUES (:a, 5, 1, 5, '2026-01-01T00:00:00Z')",
                {{"a", other}});
            Database learner;
            learner.openServer(PgServer::instance().learnerConninfo(env.serverDb()),
                               PgServer::instance().learnerPassword());
            {
                Database teacher;
                env.connect(teacher);
                Accounts::setServerPassword(teacher, id, "learner-secret", false);
            }
            const QString login =
                env.scalar("SELECT Login FROM accounts WHERE ID = :id", {{"id", id}}).toString();
            QVERIFY(learner.signInAs(Accounts::roleName(learner, login), "learner-secret"));
            QCOMPARE(learner.select("SELECT count(*) FROM review_items").rows[0][0].toInt(), 4);
            QCOMPARE(learner.exec("UPDATE review_items SET reps = 99 WHERE account_id = :a",
                                  {{"a", other}}),
                     0);
            QVERIFY_THROWS_EXCEPTION(
                DbError, learner.exec("INSERT INTO review_items (account_id, command_id, "
                                      "stability, difficulty, due_at) VALUES (:a, 6, 1, 5, 'x')",
                                      {{"a", other}}));
            env.sql("DELETE FROM review_items WHERE account_id = :a", {{"a", other}});
        }
        // A second mistake on a kept item is a lapse of it, not a second item.
        Repetition::addMistakes(db, id, Repetition::Kind::Question, {ch3}, Repetition::Origin::Test,
                                now.addDays(5));
        QCOMPARE(env.scalar("SELECT lapses FROM review_items WHERE question_id = :q", {{"q", ch3}})
                     .toInt(),
                 2);
        QCOMPARE(env.scalar("SELECT count(*) FROM review_items").toInt(), 4);
        // An item gone meanwhile (its learner deleted) is refused with a clear message.
        QVector<Repetition::Item> due = Repetition::dueItems(db, id, 3, now.addDays(5));
        QCOMPARE(due.size(), 2);
        env.sql("DELETE FROM review_items");
        try {
            Repetition::rate(db, id, due[0], Fsrs::Rating::Good, now);
            QFAIL("a rating of a vanished item was accepted");
        } catch (const AppError& e) {
            QCOMPARE(e.text(), QString("Этого задания больше нет в повторении."));
        }
        QCOMPARE(env.scalar("SELECT count(*) FROM review_log WHERE origin = 3").toInt(), 0);
    }

    // A retaken test: its new mistakes queued and the kept ones lapsing from their own state,
    // one item per question (a question twice in an attempt too) and one log row each; an
    // attempt of another learner's adds nothing.
    void retakenTestLapses() {
        TestEnv env;
        const int id = signIn(env, 3);
        Database& db = DM->ADOConnection_base;
        QVector<qint64> q;
        for (const QVariantMap& r : env.rows("SELECT id_test FROM test WHERE glava = 3 ORDER BY "
                                             "id_test LIMIT 3"))
            q << r["id_test"].toLongLong();
        const QDateTime day1 = QDateTime(QDate(2026, 12, 1), QTime(10, 0)).toUTC();
        Repetition::addAttemptMistakes(db, id, failedAttempt(env, id, {q[0], q[1]}), day1);
        const qint64 second = failedAttempt(env, id, {q[1], q[2], q[1]});
        const int other = env.addAccount("other", "secret", 3);
        Repetition::addAttemptMistakes(db, other, second, day1);
        QCOMPARE(
            env.scalar("SELECT count(*) FROM review_items WHERE account_id = :a", {{"a", other}})
                .toInt(),
            0);
        Repetition::addAttemptMistakes(db, id, second, day1.addDays(3));

        const Fsrs::State first = Fsrs::first(Fsrs::Rating::Again);
        const Fsrs::State lapsed = Fsrs::next(first, 3, Fsrs::Rating::Again);
        const QList<QVariantMap> items = env.rows(
            "SELECT question_id, stability, difficulty, lapses, reps, last_review, due_at FROM "
            "review_items WHERE account_id = :a ORDER BY question_id",
            {{"a", id}});
        QCOMPARE(items.size(), 3);
        const QString at1 = day1.toString(Qt::ISODate), at2 = day1.addDays(3).toString(Qt::ISODate);
        const struct {
            int lapses;
            Fsrs::State s;
            QString at;
        } want[] = {{1, first, at1}, {2, lapsed, at2}, {1, first, at2}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(items[i]["question_id"].toLongLong(), q[i]);
            QCOMPARE(items[i]["lapses"].toInt(), want[i].lapses);
            QCOMPARE(items[i]["reps"].toInt(), 0);
            QCOMPARE(items[i]["stability"].toDouble(), want[i].s.stability);
            QCOMPARE(items[i]["difficulty"].toDouble(), want[i].s.difficulty);
            QCOMPARE(items[i]["last_review"].toString(), want[i].at);
            QCOMPARE(items[i]["due_at"].toString(), want[i].at);
        }
        const QList<QVariantMap> log = env.rows(
            "SELECT r.question_id, l.origin, l.rating, l.elapsed_days, l.stability, "
            "l.reviewed_at, l.due_at FROM review_log l JOIN review_items r ON r.id = "
            "l.review_item WHERE l.account_id = :a ORDER BY r.question_id, l.id",
            {{"a", id}});
        QCOMPARE(log.size(), 4);
        const struct {
            qint64 question;
            int elapsed;
            double stability;
            QString at;
        } rows[] = {{q[0], 0, first.stability, at1},
                    {q[1], 0, first.stability, at1},
                    {q[1], 3, lapsed.stability, at2},
                    {q[2], 0, first.stability, at2}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(log[i]["question_id"].toLongLong(), rows[i].question);
            QCOMPARE(log[i]["origin"].toInt(), 1);
            QCOMPARE(log[i]["rating"].toInt(), 1);
            QCOMPARE(log[i]["elapsed_days"].toInt(), rows[i].elapsed);
            QCOMPARE(log[i]["stability"].toDouble(), rows[i].stability);
            QCOMPARE(log[i]["reviewed_at"].toString(), rows[i].at);
            QCOMPARE(log[i]["due_at"].toString(), rows[i].at);
        }

        // All three kept and wrong again, each lapsing from its own state and its own day.
        const QDateTime day6 = day1.addDays(5);
        Repetition::addAttemptMistakes(db, id, failedAttempt(env, id, {q[2], q[0], q[1]}), day6);
        const QList<QVariantMap> again = env.rows(
            "SELECT r.question_id, r.lapses, r.stability, l.elapsed_days, l.stability AS logged "
            "FROM review_items r JOIN review_log l ON l.review_item = r.id AND l.reviewed_at = "
            ":at WHERE r.account_id = :a ORDER BY r.question_id",
            {{"a", id}, {"at", day6.toString(Qt::ISODate)}});
        QCOMPARE(again.size(), 3);
        const struct {
            int elapsed, lapses;
            Fsrs::State from;
        } thirdTime[] = {{5, 2, first}, {2, 3, lapsed}, {2, 2, first}};
        for (int i = 0; i < 3; ++i) {
            const Fsrs::State s =
                Fsrs::next(thirdTime[i].from, thirdTime[i].elapsed, Fsrs::Rating::Again);
            QCOMPARE(again[i]["question_id"].toLongLong(), q[i]);
            QCOMPARE(again[i]["elapsed_days"].toInt(), thirdTime[i].elapsed);
            QCOMPARE(again[i]["lapses"].toInt(), thirdTime[i].lapses);
            QCOMPARE(again[i]["stability"].toDouble(), s.stability);
            QCOMPARE(again[i]["logged"].toDouble(), s.stability);
        }
    }

    // As many items as wrong answers, none for a test answered all right; the label follows.
    void queuedAsManyAsWrong_data() {
        QTest::addColumn<int>("right");
        QTest::newRow("all right") << 10;
        QTest::newRow("one wrong") << 9;
        QTest::newRow("all wrong") << 0;
    }
    void queuedAsManyAsWrong() {
        QFETCH(int, right);
        TestEnv env;
        const int id = signIn(env, 3);
        takeTest(right);
        QCOMPARE(
            env.scalar("SELECT count(*) FROM review_items WHERE account_id = :id", {{"id", id}})
                .toInt(),
            10 - right);
        QCOMPARE(env.scalar("SELECT count(*) FROM review_log").toInt(), 10 - right);
        QCOMPARE(env.scalar("SELECT count(*) FROM attempt_answers").toInt(), 10);
        const QString label =
            right == 10 ? QString("Повторение") : QString("Повторение (%1)").arg(10 - right);
        QTRY_COMPARE(Book->sButton11->text(), label);
    }

    // A queue that cannot be written loses nothing of the grading: the mark, the step and
    // the attempt are stored, the error is shown, and no half of the queue lands.
    void queueRefusedKeepsGrading() {
        TestEnv env;
        const int id = signIn(env, 3);
        env.refuse("no_log", "BEFORE INSERT ON review_log", "log refused");
        takeTest(7);
        QCOMPARE(env.boxes.size(), 2);  // the result, then the error
        QCOMPARE(env.boxes[1].kind, Msg::Kind::Error);
        QCOMPARE(env.scalar("SELECT g3 FROM accounts WHERE ID = :id", {{"id", id}}).toInt(), 70);
        QCOMPARE(env.scalar("SELECT progress FROM accounts WHERE ID = :id", {{"id", id}}).toInt(),
                 4);
        QCOMPARE(env.scalar("SELECT count(*) FROM attempt_answers").toInt(), 10);
        QCOMPARE(env.scalar("SELECT count(*) FROM review_items").toInt(), 0);
    }

    // A task typed wrong in a game is asked as in the trainer: typed right, then "Знаю".
    void trainerTaskAsked() {
        TestEnv env;
        const int id = signIn(env, 3);
        TTrenazher* t = Trenazher;
        click(t->sButton1);
        const int task = t->command_id;
        QTest::keyClicks(t->Edit1, "no-such-command");
        QTest::keyClick(t->Edit1, Qt::Key_Return);
        for (int i = 0; i < 1800; ++i) t->Timer1Timer();
        QCOMPARE(
            env.scalar("SELECT command_id FROM review_items WHERE account_id = :id", {{"id", id}})
                .toInt(),
            task);
        QCOMPARE(Book->sButton11->text(), QString("Повторение (1)"));

        TRepetition* w = openRepetition();
        QCOMPARE(w->headLabel->text(), QString("Задание 1 из 1 · Командный тренажёр"));
        QVERIFY(w->commandEdit->isVisible() && w->optionButtons[0]->isHidden());
        const QString discription =
            env.scalar("SELECT discription FROM commands WHERE id = :id", {{"id", task}})
                .toString();
        QCOMPARE(w->promptLabel->text(), "Наберите команду: " + discription);
        // Enter on an empty line is no answer.
        QTest::keyClick(w->commandEdit, Qt::Key_Return);
        QVERIFY(w->resultLabel->text().isEmpty());
        const QString command =
            env.scalar("SELECT command FROM commands WHERE id = :id", {{"id", task}}).toString();
        QTest::keyClicks(w->commandEdit, command);
        QTest::keyClick(w->commandEdit, Qt::Key_Return);
        QVERIFY2(w->resultLabel->text().startsWith("Верно: «"), qPrintable(w->resultLabel->text()));
        // An Enter at once after the verdict (a key held, pressed twice) rates nothing.
        QTest::keyClick(w->knowButton, Qt::Key_Return);
        QCOMPARE(env.scalar("SELECT count(*) FROM review_log WHERE origin = 3").toInt(), 0);
        QTest::qWait(TRepetition::verdictHoldMs + 50);
        QTest::keyClick(w->knowButton, Qt::Key_Return);
        QCOMPARE(env.scalar("SELECT rating FROM review_log WHERE origin = 3").toInt(), 3);
        QCOMPARE(Book->sButton11->text(), QString("Повторение"));
    }

    // Repetitions counted by the learner's calendar day; the mistakes that queued items are
    // not repetitions.
    void perDayCounts() {
        TestEnv env;
        const int id = signIn(env, 3);
        Database& db = DM->ADOConnection_base;
        const QDateTime day1 = QDateTime(QDate(2026, 12, 1), QTime(10, 0)).toUTC();
        Repetition::addMistakes(db, id, Repetition::Kind::Task, {1, 2}, Repetition::Origin::Trainer,
                                day1);
        QVector<Repetition::Item> items = Repetition::dueItems(db, id, 3, day1);
        QCOMPARE(items.size(), 2);
        Repetition::rate(db, id, items[0], Fsrs::Rating::Good, day1.addSecs(60));
        Repetition::rate(db, id, items[1], Fsrs::Rating::Again, day1.addSecs(120));
        items = Repetition::dueItems(db, id, 3, day1.addDays(2));
        QCOMPARE(items.size(), 2);
        Repetition::rate(db, id, items[0], Fsrs::Rating::Hard, day1.addDays(2));
        const QVector<QPair<QDate, int>> days = Repetition::perDay(db, id);
        QCOMPARE(days,
                 (QVector<QPair<QDate, int>>{{QDate(2026, 12, 1), 2}, {QDate(2026, 12, 3), 1}}));
    }

    // Nothing due: the window says so; during a test the button refuses, as "Разбор" does.
    void nothingDueAndDuringTest() {
        TestEnv env;
        signIn(env, 3);
        TRepetition* w = openRepetition();
        QVERIFY(w->promptLabel->text().startsWith("На сегодня повторять нечего."));
        QCOMPARE(QApplication::focusWidget(), w->closeButton);
        w->close();
        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);
        env.boxes.clear();
        click(Book->sButton11);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].text,
                 QString("Повторение недоступно, пока идёт тестирование. Сначала завершите тест."));
        QVERIFY(!w->isVisible());
    }
};

TRIVESTA_TEST_MAIN(TestRepetition)
#include "tst_repetition.moc"
