// The bank editor offers to regrade when a question's right letter is saved and the record
// graded it otherwise: a preview in the question, then the regrade or nothing.
#include "AdminTest.h"
#include "data/Unit6.h"

namespace {

// Checks what becomes of a learner's attempt when a question's right letter is changed in the
// editor and saved. addCase writes the question and the attempt before env.start, setKey then
// picks a letter and posts it, and the tests read the boxes gathered in env.boxes and the stored
// rows. Case carries the two ids by which those rows are found again.
struct Case {
    qint64 question = 0;
    int learner = 0;
};

// One failed chapter 1 attempt, 5 of 10 right; it chose B for the question graded with A.
Case addCase(TestEnv& env) {
    Case c;
    c.question = env.scalar("SELECT min(id_test) FROM test WHERE glava = 1").toLongLong();
    // The key is forced to A so that the bank and the answer row below agree until a test changes
    // it.
    env.sql("UPDATE test SET pravilno = 'A' WHERE id_test = :q", {{"q", c.question}});
    c.learner = env.addAccount("x", "pw", 1, "Ольга", "Орлова");
    env.sql(
        "INSERT INTO attempts (id, account_id, test, finished_at, right_count, total, mark) "
        "VALUES (1, :a, 1, '2026-12-01T10:00:00Z', 5, 10, NULL)",
        {{"a", c.learner}});
    env.sql(
        "INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, chosen, "
        "correct) VALUES (1, 1, :q, 'Вопрос', 'B', 'A')",
        {{"q", c.question}});
    // Positions 2 to 6 choose D and are right, 7 to 10 choose E and are wrong; with the wrong
    // first answer that makes the 5 of 10 stored above. They have no question_id, so a new key for
    // the question concerns position 1 alone.
    for (int p = 2; p <= 10; ++p)
        env.sql(
            "INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, chosen, "
            "correct) VALUES (1, :p, NULL, 'Другой', :c, 'D')",
            {{"p", p}, {"c", p <= 6 ? "D" : "E"}});
    return c;
}

// setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is emitted by
// hand before Post.
void setKey(const QString& letter) {
    const int i = testredaktor->sDBComboBox1->findText(letter);
    testredaktor->sDBComboBox1->setCurrentIndex(i);
    Q_EMIT testredaktor->sDBComboBox1->activated(i);
    click(testredaktor->sDBNavigator1->button(TDBNavigator::Post));
}

// Progress and the chapter 1 mark as one string; a NULL mark gives an empty part, so an untouched
// account reads "1|".
QString learner(TestEnv& env, int id) {
    const QVariantMap r =
        env.rows("SELECT progress, g1 FROM accounts WHERE ID = :a", {{"a", id}}).value(0);
    return r["progress"].toString() + "|" + r["g1"].toString();
}

}  // namespace

class TestRegradeOffer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mendedKeyRegradesOnYes() {
        TestEnv env;
        const Case c = addCase(env);
        env.start();
        openAdministration();
        testredaktor->openQuestion(c.question);
        setKey("B");
        // The boxes may come after the click has returned, so the test waits for both: the
        // question and the report.
        QVERIFY(QTest::qWaitFor([&] { return env.boxes.size() >= 2; }));
        QCOMPARE(env.boxes[0].kind, Msg::Kind::Confirmation);
        QVERIFY2(env.boxes[0].text.contains("Правильный ответ вопроса теперь B. Попыток, где он "
                                            "записан иначе: 1."),
                 qPrintable(env.boxes[0].text));
        QVERIFY(env.boxes[0].text.contains("Пересчитать попытки"));
        QVERIFY(env.boxes[0].text.contains("Изменится оценка попыток: 1 (у учеников: 1)"));
        QCOMPARE(env.boxes[1].text,
                 QString("Попытки пересчитаны: изменена оценка попыток: 1, учеников: 1."));
        // With B as the key the first answer counts too: 6 of 10 is 60, and progress goes from 1
        // to 2.
        QCOMPARE(learner(env, c.learner), QString("2|60"));
        QCOMPARE(env.scalar("SELECT mark FROM attempts WHERE id = 1").toInt(), 60);
    }

    void noLeavesTheRecord() {
        TestEnv env;
        const Case c = addCase(env);
        env.answers << 1;  // "&No"
        env.start();
        openAdministration();
        testredaktor->openQuestion(c.question);
        setKey("B");
        QVERIFY(QTest::qWaitFor([&] { return env.boxes.size() >= 1; }));
        // Time for a second box to turn up, so that the count of 1 means no report followed.
        QTest::qWait(50);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(learner(env, c.learner), QString("1|"));
        QCOMPARE(env.scalar("SELECT right_count FROM attempts WHERE id = 1").toInt(), 5);
        // The bank keeps the new key all the same.
        QCOMPARE(env.scalar("SELECT pravilno FROM test WHERE id_test = :q", {{"q", c.question}})
                     .toString(),
                 QString("B"));
    }

    // Saving anything else, or the key the record already has, asks nothing.
    void otherChangesAskNothing() {
        TestEnv env;
        const Case c = addCase(env);
        env.start();
        openAdministration();
        testredaktor->openQuestion(c.question);
        testredaktor->sDBMemo1->setPlainText("Вопрос, сказанный иначе");
        click(testredaktor->sDBNavigator1->button(TDBNavigator::Post));
        setKey("A");
        QTest::qWait(50);
        QVERIFY(env.boxes.isEmpty());
        QCOMPARE(learner(env, c.learner), QString("1|"));
    }
};

TRIVESTA_TEST_MAIN(TestRegradeOffer)
#include "tst_regradeoffer.moc"
