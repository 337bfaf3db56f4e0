// The command trainer window: a game from "Старт!" to the stored score, answers, closing.
#include <QDateTime>
#include <QSet>

#include "accounts/Unit2.h"
#include "data/Unit6.h"
#include "support/Driving.h"
#include "support/TestEnv.h"
#include "textbook/Unit7.h"
#include "trainer/Unit8.h"

namespace {

int signIn(TestEnv& env) {
    const int id = signInAs(env, "learner", "secret", 3);
    env.sql(QStringLiteral("UPDATE accounts SET commands_record=77 WHERE ID=%1").arg(id));
    return id;
}

QVariant stored(TestEnv& env, int id) {
    return env.scalar(QStringLiteral("SELECT commands_record FROM accounts WHERE ID=%1").arg(id));
}

QString commandOnShow(TestEnv& env) {
    return env.scalar("SELECT command FROM commands WHERE id=:id", {{"id", Trenazher->command_id}})
        .toString();
}

void type(const QString& text) {
    QTest::keyClicks(Trenazher->Edit1, text);
    QTest::keyClick(Trenazher->Edit1, Qt::Key_Return);
}

void ticks(int n) {
    for (int i = 0; i < n; ++i) Trenazher->Timer1Timer();
}

void verifyIdle() {
    TTrenazher* t = Trenazher;
    QVERIFY(!t->Edit1->isEnabled());
    QVERIFY(t->sLabel5->isHidden());
    QVERIFY(!t->Timer1->isActive());
    QCOMPARE(t->sLabel3->text(), QStringLiteral("Верно: 0"));
    QCOMPARE(t->sLabel4->text(), QStringLiteral("Неверно: 0"));
}

}  // namespace

class TestTrainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createdIdleAndLaidOut() {
        TestEnv env;
        signIn(env);
        TTrenazher* t = Trenazher;
        verifyIdle();
        QCOMPARE(t->command_id, 1);
        QCOMPARE(t->size(), QSize(500, 250));
        QCOMPARE(t->windowTitle(), QStringLiteral("# Командный тренажер"));
        QCOMPARE(t->sLabelFX1->text(),
                 QStringLiteral("Интерактивное приложение \"Командный тренажер\""));
        QCOMPARE(t->sLabelFX1->geometry(), QRect(27, 16, 447, 24));
        QCOMPARE(t->sButton1->geometry(), QRect(212, 40, 75, 25));
        QCOMPARE(t->sButton1->text(), QStringLiteral("Старт!"));
        QCOMPARE(t->Edit1->geometry(), QRect(21, 72, 457, 49));
        QCOMPARE(t->sDBMemo1->geometry(), QRect(21, 131, 457, 65));
        QVERIFY(t->sDBMemo1->isReadOnly());
        QCOMPARE(t->sLabel5->geometry(), QRect(167, 208, 162, 25));
        QCOMPARE(t->sLabel3->pos(), QPoint(50, 208));
        QCOMPARE(t->sLabel4->pos(), QPoint(400, 208));
        QCOMPARE(t->Timer1->interval(), 16);
        QCOMPARE(t->Timer1->timerType(), Qt::PreciseTimer);
        // The entry box's look: black, silver, bold.
        t->ensurePolished();
        t->Edit1->ensurePolished();
        QCOMPARE(t->Edit1->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(t->Edit1->palette().color(QPalette::Text), QColor(192, 192, 192));
        QVERIFY(t->Edit1->font().bold());
    }

    void startShowsACommand() {
        TestEnv env;
        signIn(env);
        TTrenazher* t = Trenazher;
        click(t->sButton1);
        QVERIFY(t->Edit1->isEnabled());
        QVERIFY(!t->sLabel5->isHidden());
        QVERIFY(t->Timer1->isActive());
        QVERIFY(t->Edit1->text().isEmpty());
        QCOMPARE(env.scalar("SELECT count(*) FROM commands WHERE id=:id", {{"id", t->command_id}})
                     .toInt(),
                 1);
        const QString description =
            env.scalar("SELECT discription FROM commands WHERE id=:id", {{"id", t->command_id}})
                .toString();
        QVERIFY(!description.isEmpty());
        QCOMPARE(t->sDBMemo1->text(), description);

        ticks(1);
        QCOMPARE(t->sLabel5->text(), QStringLiteral("Осталось 29 сек 59 мc "));
        ticks(1255 - 1);
        QCOMPARE(t->sLabel5->text(), QStringLiteral("Осталось 09 сек 05 мc "));
    }

    // Every task of the table comes up, the ones past the first 19 too and one added after
    // the table was made, and never the same one twice in a row.
    void eachIdComesUp() {
        TestEnv env;
        signIn(env);
        env.sql(
            "INSERT INTO commands (id, command, discription, accept) VALUES "
            "(40, 'uname -r', 'Выведите версию ядра', 'flags=r'), "
            "(41, 'uptime', 'Сколько времени работает система', '')");
        QSet<int> ids;
        for (const QVariantMap& r : env.rows("SELECT id FROM commands"))
            ids.insert(r["id"].toInt());
        QVERIFY(ids.contains(40) && ids.size() > 20);
        QSet<int> seen;
        click(Trenazher->sButton1);
        int previous = 0;
        for (int i = 0; i < 2000 && seen.size() < ids.size(); ++i) {
            const int id = Trenazher->command_id;
            QVERIFY2(ids.contains(id), qPrintable(QString("нет задания %1").arg(id)));
            QVERIFY2(id != previous, qPrintable(QString("задание %1 дважды подряд").arg(id)));
            seen.insert(id);
            previous = id;
            type("x");
        }
        QCOMPARE(seen, ids);
    }

    // The box always shows what is stored: 10 per right answer, minus 5 per wrong one.
    void scores_data() {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<int>("score");
        QTest::newRow("no answers") << 0 << 0 << 0;
        QTest::newRow("0 right 3 wrong") << 0 << 3 << -15;
        QTest::newRow("1 right 3 wrong") << 1 << 3 << -5;
        QTest::newRow("4 right 1 wrong") << 4 << 1 << 35;
    }
    void scores() {
        QFETCH(int, right);
        QFETCH(int, wrong);
        QFETCH(int, score);
        TestEnv env;
        const int id = signIn(env);
        TTrenazher* t = Trenazher;
        click(t->sButton1);
        for (int i = 0; i < right; ++i) type(commandOnShow(env));
        for (int i = 0; i < wrong; ++i) type("no-such-command");
        QCOMPARE(t->verno, right);
        QCOMPARE(t->neverno, wrong);
        QCOMPARE(t->sLabel3->text(), QStringLiteral("Верно: %1").arg(right));
        QCOMPARE(t->sLabel4->text(), QStringLiteral("Неверно: %1").arg(wrong));

        bool timerAtBox = true;
        QVariant storedAtBox;
        env.onBox = [&](const Msg::Box&) {
            timerAtBox = t->Timer1->isActive();
            storedAtBox = stored(env, id);
        };
        ticks(1799);
        QVERIFY(env.boxes.isEmpty());
        QCOMPARE(t->sLabel5->text(), QStringLiteral("Осталось 00 сек 01 мc "));
        ticks(1);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].kind, Msg::Kind::Plain);
        QCOMPARE(env.boxes[0].text, QStringLiteral("Ваши очки равны: %1").arg(score));
        QVERIFY(!timerAtBox);
        QCOMPARE(storedAtBox.toInt(), 77);  // stored only once the box is closed
        QCOMPARE(stored(env, id).toInt(), score);
        // The game's row in the learning record goes with the score.
        const QList<QVariantMap> games = env.rows(
            "SELECT \"right\", wrong, score, played_at FROM trainer_games "
            "WHERE account_id = :id",
            {{"id", id}});
        QCOMPARE(games.size(), 1);
        QCOMPARE(games[0]["right"].toInt(), right);
        QCOMPARE(games[0]["wrong"].toInt(), wrong);
        QCOMPARE(games[0]["score"].toInt(), score);
        QVERIFY(QDateTime::fromString(games[0]["played_at"].toString(), Qt::ISODate).isValid());
        verifyIdle();
        QCOMPARE(t->command_id, 1);
        QCOMPARE(t->sLabel5->text(), QStringLiteral("Осталось 00 сек 00 мc "));
    }

    // The score and the game row land together: a refused game row keeps the old score.
    void scoreAndGameTogether() {
        TestEnv env;
        const int id = signIn(env);
        QCOMPARE(stored(env, id).toInt(), 77);
        env.refuse("no_games", "BEFORE INSERT ON trainer_games", "game refused");
        click(Trenazher->sButton1);
        type(commandOnShow(env));
        ticks(1799);
        // The handler's error (the error box, through the guard, in the running program).
        QVERIFY_THROWS_EXCEPTION(DbError, Trenazher->Timer1Timer());
        QCOMPARE(env.boxes.size(), 1);  // the score, shown before it is stored
        QCOMPARE(stored(env, id).toInt(), 77);
        QCOMPARE(env.scalar("SELECT count(*) FROM trainer_games").toInt(), 0);
    }

    void enterAndOtherKeys() {
        TestEnv env;
        signIn(env);
        TTrenazher* t = Trenazher;
        click(t->sButton1);
        QTest::keyClick(t->Edit1, Qt::Key_Return);  // empty box
        QCOMPARE(t->neverno, 1);
        QCOMPARE(t->sLabel4->text(), QStringLiteral("Неверно: 1"));

        const QString cmd = commandOnShow(env);
        QTest::keyClicks(t->Edit1, cmd);
        for (Qt::Key k :
             {Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Backspace, Qt::Key_Left})
            QTest::keyClick(t->Edit1, k);
        QTest::keyClick(t->Edit1, Qt::Key_A, Qt::ShiftModifier);
        QCOMPARE(t->verno + t->neverno, 1);

        // The keypad's Enter and Enter with a shift key count too.
        t->Edit1->clear();
        QTest::keyClicks(t->Edit1, commandOnShow(env));
        QTest::keyClick(t->Edit1, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(t->verno, 1);
        QVERIFY(t->Edit1->text().isEmpty());
        QTest::keyClicks(t->Edit1, commandOnShow(env));
        QTest::keyClick(t->Edit1, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(t->verno, 2);
    }

    // Every task asks for `ls -la` here, so whatever id comes up, these lines are judged.
    void answersReadAsAShellDoes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("right");
        QTest::newRow("as stored") << "ls -la" << true;
        QTest::newRow("options reordered") << "ls -al" << true;
        QTest::newRow("options apart") << "ls -a -l" << true;
        QTest::newRow("spaces around") << "  ls   -l -a " << true;
        QTest::newRow("long option") << "ls --all -l" << true;
        QTest::newRow("quoted words") << "'ls' \"-la\"" << true;
        QTest::newRow("capitals") << "LS -LA" << false;
        QTest::newRow("capital option") << "ls -lA" << false;
        QTest::newRow("capital name") << "Ls -la" << false;
        QTest::newRow("an option less") << "ls -l" << false;
        QTest::newRow("another task's command") << "pwd" << false;
        QTest::newRow("lone quote") << "'" << false;
        QTest::newRow("empty line") << "" << false;
    }
    void answersReadAsAShellDoes() {
        QFETCH(QString, typed);
        QFETCH(bool, right);
        TestEnv env;
        signIn(env);
        env.sql("UPDATE commands SET command = 'ls -la', accept = :a",
                {{"a", "flags=aAlhrtR --all=-a --almost-all=-A --human-readable=-h"}});
        TTrenazher* t = Trenazher;
        t->Show();
        click(t->sButton1);
        type(typed);
        QCOMPARE(t->verno, right ? 1 : 0);
        QCOMPARE(t->neverno, right ? 0 : 1);
        // A wrong answer shows the expected command under the counters; a right one does not.
        QCOMPARE(t->sLabel6->isVisible(), !right);
        if (!right) QCOMPARE(t->sLabel6->text(), QStringLiteral("Правильно: ls -la"));
    }

    void wrongCaseAndAnotherTasksCommand() {
        TestEnv env;
        signIn(env);
        TTrenazher* t = Trenazher;
        t->Show();
        click(t->sButton1);
        QString cmd = commandOnShow(env);
        QVERIFY(cmd != cmd.toUpper());
        type(cmd.toUpper());
        QCOMPARE(t->neverno, 1);
        QCOMPARE(t->sLabel6->text(), QStringLiteral("Правильно: ") + cmd);

        cmd = commandOnShow(env);
        const QString other =
            env.scalar("SELECT command FROM commands WHERE id <> :id AND command <> :c LIMIT 1",
                       {{"id", t->command_id}, {"c", cmd}})
                .toString();
        QVERIFY(!other.isEmpty());
        type(other);
        QCOMPARE(t->neverno, 2);
        QCOMPARE(t->sLabel6->text(), QStringLiteral("Правильно: ") + cmd);
        QCOMPARE(t->verno, 0);

        // The stored command typed as it is counts, and clears the hint.
        type(commandOnShow(env));
        QCOMPARE(t->verno, 1);
        QVERIFY(t->sLabel6->isHidden());
    }

    void expectedCommandShowsForAMoment() {
        TestEnv env;
        signIn(env);
        TTrenazher* t = Trenazher;
        t->Show();
        QCOMPARE(t->Timer2->interval(), 3000);
        QVERIFY(t->Timer2->isSingleShot());
        QVERIFY(t->sLabel6->isHidden());
        // Free space: under the counters, inside the window, over no other control.
        const QRect hint = t->sLabel6->geometry();
        QVERIFY(t->rect().contains(hint));
        for (QWidget* w : {static_cast<QWidget*>(t->sLabel3), static_cast<QWidget*>(t->sLabel4),
                           static_cast<QWidget*>(t->sDBMemo1), static_cast<QWidget*>(t->Edit1)})
            QVERIFY2(!hint.intersects(w->geometry()), qPrintable(w->objectName()));

        click(t->sButton1);
        t->Timer2->setInterval(50);
        type("wrong");
        QVERIFY(t->sLabel6->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(t->sLabel6->isHidden(), 2000);

        // A long command is cut with an ellipsis, whole in the tooltip.
        const QString longCmd = QStringLiteral("find / -name ") + QString(180, QLatin1Char('x'));
        env.sql("UPDATE commands SET command = :c", {{"c", longCmd}});
        t->Timer2->setInterval(3000);
        type("wrong");
        QVERIFY(t->sLabel6->isVisible());
        QVERIFY(t->sLabel6->text().endsWith(QChar(0x2026)));
        QVERIFY(t->sLabel6->fontMetrics().horizontalAdvance(t->sLabel6->text()) <=
                t->sLabel6->width());
        QCOMPARE(t->sLabel6->toolTip(), QStringLiteral("Правильно: ") + longCmd);

        // Start, the end of a game and closing take it away.
        click(t->sButton1);
        QVERIFY(t->sLabel6->isHidden());
        type("wrong");
        ticks(1800);
        QVERIFY(t->sLabel6->isHidden());
        click(t->sButton1);
        type("wrong");
        t->close();
        QVERIFY(t->sLabel6->isHidden());
        QVERIFY(!t->Timer2->isActive());
    }

    // Pasted lines the shell would refuse, or absurdly long: wrong, and the game goes on.
    void badLinesAreWrong_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("10 000 characters") << QString(10000, QLatin1Char('l'));
        QTest::newRow("control characters") << QStringLiteral("ls\x01 -la\x1b[A");
        QTest::newRow("unclosed quote") << QStringLiteral("ls \"-la");
        QTest::newRow("only spaces") << QStringLiteral("     ");
    }
    void badLinesAreWrong() {
        QFETCH(QString, line);
        TestEnv env;
        signIn(env);
        env.sql("UPDATE commands SET command = 'ls -la', accept = 'flags=al'");
        TTrenazher* t = Trenazher;
        click(t->sButton1);
        t->Edit1->setMaxLength(32767);
        t->Edit1->insert(line);
        QTest::keyClick(t->Edit1, Qt::Key_Return);
        QCOMPARE(t->neverno, 1);
        QVERIFY(t->Edit1->text().isEmpty());
        type("ls -al");
        QCOMPARE(t->verno, 1);
    }

    void missingCommandCountsEveryAnswerWrong() {
        TestEnv env;
        signIn(env);
        env.sql("DELETE FROM commands");
        click(Trenazher->sButton1);
        QVERIFY(Trenazher->sDBMemo1->text().isEmpty());
        for (const char* a : {"ls", "", "pwd"}) type(QString::fromLatin1(a));
        QCOMPARE(Trenazher->verno, 0);
        QCOMPARE(Trenazher->neverno, 3);
        QVERIFY(Trenazher->sDBMemo1->text().isEmpty());
        QVERIFY(env.boxes.isEmpty());
    }

    void typedTextIsOnlyCompared() {
        TestEnv env;
        signIn(env);
        env.sql("UPDATE commands SET command = :c", {{"c", "echo 'a' \"b\""}});
        click(Trenazher->sButton1);
        for (const char* a : {"' OR '1'='1", "x' OR 1=1 --", "\"; DELETE FROM commands; --", "%",
                              "echo 'a' \"b\" OR 1=1"})
            type(QString::fromLatin1(a));
        QCOMPARE(Trenazher->verno, 0);
        QCOMPARE(Trenazher->neverno, 5);
        QCOMPARE(env.scalar("SELECT count(*) FROM commands").toInt(), 19);
        type("echo 'a' \"b\"");  // the stored text with its quotes, typed exactly
        QCOMPARE(Trenazher->verno, 1);
    }

    void restartDuringGame() {
        TestEnv env;
        const int id = signIn(env);
        TTrenazher* t = Trenazher;
        click(t->sButton1);
        type(commandOnShow(env));
        type("wrong");
        type("wrong");
        ticks(700);
        click(t->sButton1);
        // Every count on screen starts again from zero with the score.
        QCOMPARE(t->verno, 0);
        QCOMPARE(t->neverno, 0);
        QCOMPARE(t->sLabel3->text(), QStringLiteral("Верно: 0"));
        QCOMPARE(t->sLabel4->text(), QStringLiteral("Неверно: 0"));
        QVERIFY(t->sLabel6->isHidden());  // the last game's expected command goes too
        ticks(1);
        QCOMPARE(t->sLabel5->text(), QStringLiteral("Осталось 29 сек 59 мc "));
        type("wrong");
        QCOMPARE(t->sLabel3->text(), QStringLiteral("Верно: 0"));
        QCOMPARE(t->sLabel4->text(), QStringLiteral("Неверно: 1"));
        QVERIFY(env.boxes.isEmpty());
        QCOMPARE(stored(env, id).toInt(), 77);
        ticks(1799);
        QCOMPARE(env.boxes.size(), 1);
        // The stored score is the one the counts on screen gave: 0 right, 1 wrong.
        QCOMPARE(env.boxes[0].text, QStringLiteral("Ваши очки равны: -5"));
        QCOMPARE(stored(env, id).toInt(), -5);
    }

    void closeDuringGameStoresNothing() {
        TestEnv env;
        const int id = signIn(env);
        TTrenazher* t = Trenazher;
        t->Show();
        click(t->sButton1);
        type(commandOnShow(env));
        type("wrong");
        ticks(300);
        t->close();
        QVERIFY(!t->isVisible());
        verifyIdle();
        QVERIFY(t->sDBMemo1->text().isEmpty());
        QVERIFY(!DM->ADOQuery3->Active());
        QVERIFY(env.boxes.isEmpty());
        QCOMPARE(stored(env, id).toInt(), 77);

        // Opened again from the textbook window: still idle, and a new game starts afresh.
        click(Book->sButton6);
        QVERIFY(t->isVisible());
        verifyIdle();
        click(t->sButton1);
        ticks(1800);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].text, QStringLiteral("Ваши очки равны: 0"));
        QCOMPARE(stored(env, id).toInt(), 0);
    }
};

TRIVESTA_TEST_MAIN(TestTrainer)
#include "tst_trainer.moc"
