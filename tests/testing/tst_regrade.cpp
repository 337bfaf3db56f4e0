// Regrading after a mended key: what the preview tells, what one transaction changes (the
// attempts, the learners' marks, a newly passed test's progress step), what it leaves alone.
#include <QTest>

#include "data/Errors.h"
#include "support/PgServer.h"
#include "support/TestEnv.h"
#include "testing/Regrade.h"

namespace {

struct Class {
    qint64 question = 0;
    int x = 0, y = 0, z = 0, w = 0;  // account IDs
};

// An attempt whose answers are the question (chosen `mine`, recorded key "A") and `others`
// answers of questions deleted since, `right` of them right. Its right count is as graded.
void addAttempt(TestEnv& env, int id, int account, int test, const Class& c, const char* mine,
                int others, int right, const QVariant& mark) {
    const int total = others + 1;
    const int rightCount = right + (QString(mine) == "A" ? 1 : 0);
    env.sql(
        "INSERT INTO attempts (id, account_id, test, finished_at, right_count, total, mark) "
        "VALUES (:id, :a, :t, :f, :r, :n, :m)",
        {{"id", id},
         {"a", account},
         {"t", test},
         {"f", QString("2026-12-0%1T10:00:00Z").arg(id)},
         {"r", rightCount},
         {"n", total},
         {"m", mark}});
    env.sql(
        "INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, chosen, "
        "correct) VALUES (:id, 1, :q, 'Вопрос', :c, 'A')",
        {{"id", id}, {"q", c.question}, {"c", QString(mine)}});
    for (int p = 0; p < others; ++p)
        env.sql(
            "INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, chosen, "
            "correct) VALUES (:id, :p, NULL, 'Другой', :c, 'D')",
            {{"id", id}, {"p", p + 2}, {"c", p < right ? "D" : "E"}});
}

// The bank now says "B" for a question the record graded with "A":
//  x (progress 1): chapter 1 with 5 right, chose B: now 6, passes;
//  y (progress 2, g1 60): chapter 1 with 6 right, chose A: now 5, fails;
//  z: chose C, wrong either way (8 right, passed 80);
//  w (progress 9): the exam with 5 right, chose B: now 6, passes.
Class addClass(TestEnv& env) {
    Class c;
    c.question = env.scalar("SELECT min(id_test) FROM test WHERE glava = 1").toLongLong();
    env.sql("UPDATE test SET pravilno = 'B' WHERE id_test = :q", {{"q", c.question}});
    c.x = env.addAccount("x", "pw", 1);
    c.y = env.addAccount("y", "pw", 2);
    c.z = env.addAccount("z", "pw", 2);
    c.w = env.addAccount("w", "pw", 9);
    env.sql("UPDATE accounts SET g1 = 60 WHERE ID = :a", {{"a", c.y}});
    env.sql("UPDATE accounts SET g1 = 80 WHERE ID = :a", {{"a", c.z}});
    env.sql("UPDATE accounts SET exam = 5 WHERE ID = :a", {{"a", c.w}});
    addAttempt(env, 1, c.x, 1, c, "B", 9, 5, QVariant());
    addAttempt(env, 2, c.y, 1, c, "A", 9, 5, 60);
    addAttempt(env, 3, c.z, 1, c, "C", 9, 8, 80);
    addAttempt(env, 4, c.w, 9, c, "B", 39, 5, QVariant());
    return c;
}

QString account(TestEnv& env, int id) {
    const QVariantMap r =
        env.rows("SELECT progress, g1, exam FROM accounts WHERE ID = :a", {{"a", id}}).value(0);
    return QString("%1|%2|%3")
        .arg(r["progress"].toString(), r["g1"].toString(), r["exam"].toString());
}

QString attempt(TestEnv& env, int id) {
    const QVariantMap r =
        env.rows("SELECT right_count, mark FROM attempts WHERE id = :id", {{"id", id}}).value(0);
    return r["right_count"].toString() + "|" + r["mark"].toString();
}

}  // namespace

class TestRegrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void previewThenApply() {
        TestEnv env;
        const Class c = addClass(env);
        Database db;
        env.connect(db);
        QCOMPARE(Regrade::storedKey(db, c.question), QString("B"));

        const Regrade::Preview p = Regrade::preview(db, c.question, "B");
        QCOMPARE(p.attempts, 4);
        QCOMPARE(p.markChanged, 3);
        QCOMPARE(p.passChanged, 3);
        QCOMPARE(p.learners, 3);
        QCOMPARE(p.newlyPassed, 2);
        QCOMPARE(attempt(env, 1), QString("5|"));  // the preview wrote nothing

        const Regrade::Preview done = Regrade::apply(db, c.question, "B");
        QCOMPARE(done.markChanged, 3);
        QCOMPARE(attempt(env, 1), QString("6|60"));
        QCOMPARE(attempt(env, 2), QString("5|"));
        QCOMPARE(attempt(env, 3), QString("8|80"));
        QCOMPARE(attempt(env, 4), QString("6|6"));
        // Passed now: the mark and the progress step; failed now: no mark, progress kept.
        QCOMPARE(account(env, c.x), QString("2|60|"));
        QCOMPARE(account(env, c.y), QString("2||"));
        QCOMPARE(account(env, c.z), QString("2|80|"));
        QCOMPARE(account(env, c.w), QString("10||6"));
        // The record reads the new key, so the statistics do.
        QCOMPARE(env.scalar("SELECT count(*) FROM attempt_answers WHERE question_id = :q AND "
                            "correct <> 'B'",
                            {{"q", c.question}})
                     .toInt(),
                 0);
        // Done once: nothing left to regrade, and a second run changes nothing.
        QCOMPARE(Regrade::preview(db, c.question, "B").attempts, 0);
        Regrade::apply(db, c.question, "B");
        QCOMPARE(account(env, c.x), QString("2|60|"));
    }

    // A learner already past the test keeps their progress; a raised exam pass mark holds.
    void progressOnlyForTheTestDue() {
        TestEnv env;
        const Class c = addClass(env);
        env.sql("UPDATE accounts SET progress = 5 WHERE ID = :a", {{"a", c.x}});
        env.sql("INSERT INTO meta (key, value) VALUES ('exam_pass_mark', '7')");
        Database db;
        env.connect(db);
        Regrade::apply(db, c.question, "B");
        QCOMPARE(account(env, c.x), QString("5|60|"));
        QCOMPARE(attempt(env, 4), QString("6|"));  // 6 right is below the exam's 7
        QCOMPARE(account(env, c.w), QString("9||6"));
    }

    void refusedKeyChangesNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("lower case") << "b";
        QTest::newRow("empty") << "";
        QTest::newRow("Cyrillic В") << QString::fromUtf8("В");
    }
    void refusedKeyChangesNothing() {
        QFETCH(QString, key);
        TestEnv env;
        const Class c = addClass(env);
        Database db;
        env.connect(db);
        QCOMPARE(Regrade::preview(db, c.question, key).attempts, 0);
        QVERIFY_THROWS_EXCEPTION(AppError, Regrade::apply(db, c.question, key));
        QCOMPARE(attempt(env, 1), QString("5|"));
        QCOMPARE(env.scalar("SELECT count(*) FROM attempt_answers WHERE correct = 'A'").toInt(), 4);
    }

    // A write refused halfway lands nothing: the answers keep their old key.
    void allOrNothing() {
        TestEnv env;
        const Class c = addClass(env);
        env.refuse("no_regrade", "BEFORE UPDATE ON accounts", "запись запрещена");
        Database db;
        env.connect(db);
        QVERIFY_THROWS_EXCEPTION(std::exception, Regrade::apply(db, c.question, "B"));
        QCOMPARE(attempt(env, 1), QString("5|"));
        QCOMPARE(env.scalar("SELECT count(*) FROM attempt_answers WHERE correct = 'A'").toInt(), 4);
    }
};

TRIVESTA_TEST_MAIN(TestRegrade)
#include "tst_regrade.moc"
