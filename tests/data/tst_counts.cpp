// The teacher's answer counts and the discrimination's sums against the answers themselves,
// through grading, regrading and deletions, folded or not, on each backend; in a file also
// late answers and hand-made changes, what grading leaves to the fold and what a file that
// cannot be written still shows.
#include <QMap>
#include <QTest>

#include "CountSums.h"
#include "DataFixture.h"
#include "admin/Statistics.h"
#include "data/AnswerCounts.h"
#include "robust/Disks.h"
#include "testing/Regrade.h"

namespace {

using Counts = QMap<QString, qint64>;

QString key(const QVariant& q, const QVariant& chosen, const QVariant& right) {
    return QString("%1:%2:%3").arg(q.toLongLong()).arg(chosen.toString()).arg(right.toInt());
}

// What the counts must say: every answer with a question, grouped.
Counts fromAnswers(Database& db) {
    Counts c;
    const ResultSet rs = db.select(
        "SELECT question_id, coalesce(chosen, ''), coalesce(chosen, '') = coalesce(correct, "
        "''), count(*) FROM attempt_answers WHERE question_id IS NOT NULL GROUP BY 1, 2, 3");
    for (const auto& r : rs.rows) c[key(r[0], r[1], r[2])] += r[3].toLongLong();
    return c;
}

Counts read(Database& db) {
    Counts c;
    for (const auto& r : AnswerCounts::read(db).rows) c[key(r[0], r[1], r[2])] += r[3].toLongLong();
    return c;
}

// The stored table alone, without the answers still to fold.
Counts stored(Database& db) {
    Counts c;
    for (const auto& r :
         db.select("SELECT question_id, chosen, chosen = correct, n FROM answer_counts").rows)
        c[key(r[0], r[1], r[2])] += r[3].toLongLong();
    return c;
}

// One graded test as grading writes it: the attempt, then its answers {question, chosen}.
qint64 grade(Database& db, qint64 account, const QList<QPair<int, QString>>& answers) {
    Transaction tx(db);
    db.exec(
        "INSERT INTO attempts (account_id, test, right_count, total, mark) "
        "VALUES (:a, 1, 5, 10, NULL)",
        {{"a", account}});
    const qint64 id = db.select("SELECT max(id) FROM attempts").rows[0][0].toLongLong();
    int pos = 0;
    for (const auto& [q, chosen] : answers)
        db.exec(
            "INSERT INTO attempt_answers (attempt_id, position, question_id, chosen, correct) "
            "VALUES (:id, :p, :q, :c, 'B')",
            {{"id", id}, {"p", ++pos}, {"q", q}, {"c", chosen.isEmpty() ? QVariant() : chosen}});
    tx.commit();
    return id;
}

// Two learners' tests over four questions of the bank, each attempt's right count as
// grading stores it.
qint64 gradeRight(Database& db, qint64 account, const QList<QPair<qint64, QString>>& answers,
                  const QMap<qint64, QString>& keys) {
    Transaction tx(db);
    int right = 0;
    for (const auto& [q, chosen] : answers) right += chosen == keys.value(q);
    db.exec(
        "INSERT INTO attempts (account_id, test, right_count, total, mark) "
        "VALUES (:a, 1, :r, :t, NULL)",
        {{"a", account}, {"r", right}, {"t", int(answers.size())}});
    const qint64 id = db.select("SELECT max(id) FROM attempts").rows[0][0].toLongLong();
    int pos = 0;
    for (const auto& [q, chosen] : answers)
        db.exec(
            "INSERT INTO attempt_answers (attempt_id, position, question_id, chosen, correct) "
            "VALUES (:id, :p, :q, :c, :k)",
            {{"id", id},
             {"p", ++pos},
             {"q", q},
             {"c", chosen.isEmpty() ? QVariant() : chosen},
             {"k", keys.value(q)}});
    tx.commit();
    return id;
}

}  // namespace

class TestCounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What the teacher reads (the counts, the discrimination's sums, the statistics'
    // discrimination) equals a full scan of the answers at every step, whether nothing,
    // part or all was folded before each step.
    void keptFiguresEqualAFullScan_data() {
        QTest::addColumn<int>("batch");  // answers folded before each step; 0 none, -1 all
        QTest::newRow("folded by the statistics' looks alone") << 0;
        QTest::newRow("folded in part") << 7;
        QTest::newRow("folded before each step") << -1;
    }
    void keptFiguresEqualAFullScan() {
        QFETCH(int, batch);
        DataFixture f;
        Database& db = f.raw;
        QMap<qint64, QString> keys;
        QList<qint64> qs;
        for (const auto& r :
             db.select("SELECT id_test, pravilno FROM test ORDER BY id_test LIMIT 4").rows) {
            keys[r[0].toLongLong()] = r[1].toString();
            qs << r[0].toLongLong();
        }
        QCOMPARE(qs.size(), 4);
        const QString k0 = keys[qs[0]], other = k0 == "A" ? "B" : "A";
        auto foldFirst = [&] {
            if (batch < 0)
                QVERIFY(AnswerCounts::fold(db));
            else if (batch > 0)
                QVERIFY(AnswerCounts::foldSome(db, batch) != AnswerCounts::Step::Failed);
        };
        auto same = [&](const char* step) {
            QVERIFY2(keptSums(db) == sumsFromAnswers(db), step);
            QVERIFY2(read(db) == fromAnswers(db), step);
            // The statistics' own figure, from the same sums as a full scan gives them.
            const CountSums full = sumsFromAnswers(db);
            for (const Stats::Question& q : Stats::questions(db)) {
                const QVector<qint64> s = full.value(q.id);
                const QVariant want =
                    s.isEmpty() ? QVariant()
                                : Stats::pointBiserial(s[0], s[1], s[2] - s[1], s[4] - s[1],
                                                       s[3] - 2 * s[4] + s[1]);
                QVERIFY2(want.isNull() == q.discrimination.isNull() &&
                             qFuzzyCompare(1 + want.toDouble(), 1 + q.discrimination.toDouble()),
                         step);
            }
        };
        const qint64 ivan = f.addAccount("ivan"), anna = f.addAccount("anna", "Анна");
        foldFirst();
        gradeRight(db, ivan, {{qs[0], k0}, {qs[1], keys[qs[1]]}, {qs[2], "E"}, {qs[3], ""}}, keys);
        gradeRight(db, anna, {{qs[0], other}, {qs[1], keys[qs[1]]}, {qs[2], keys[qs[2]]}}, keys);
        gradeRight(db, anna, {{qs[0], k0}, {qs[3], keys[qs[3]]}}, keys);
        same("graded");
        foldFirst();
        gradeRight(db, ivan, {{qs[0], other}, {qs[2], keys[qs[2]]}, {qs[3], "C"}}, keys);
        same("graded after a fold");

        // The first question's key mended: its answers and their attempts' right counts
        // change, folded or not.
        foldFirst();
        db.exec("UPDATE test SET pravilno = :k WHERE id_test = :q", {{"k", other}, {"q", qs[0]}});
        const Regrade::Preview p = Regrade::apply(db, qs[0], other);
        QCOMPARE(p.attempts, 4);
        QVERIFY(p.markChanged > 0);
        same("regraded");

        foldFirst();
        db.exec("DELETE FROM accounts WHERE ID = :id", {{"id", anna}});
        same("account deleted");

        // A question deleted from the bank keeps its answers in the record; the statistics
        // no longer list it.
        foldFirst();
        db.exec("DELETE FROM test WHERE id_test = :q", {{"q", qs[1]}});
        same("question deleted");
        for (const Stats::Question& q : Stats::questions(db)) QVERIFY(q.id != qs[1]);

        gradeRight(db, f.addAccount("anna2"), {{qs[2], "E"}, {qs[3], keys[qs[3]]}}, keys);
        same("graded again");
        QVERIFY(AnswerCounts::fold(db));
        QVERIFY(keptSums(db) == sumsFromAnswers(db));
        QVERIFY(!keptSums(db).isEmpty());
        if (!f.serverDb.isEmpty()) QCOMPARE(f.count("answers_to_count"), 0);
        db.exec("DELETE FROM accounts");
        QCOMPARE(keptSums(db), CountSums{});
        QCOMPARE(stored(db), Counts{});
    }

    // Two teachers' programs folding at once on a server: the second skips the attempts the
    // first holds (it would wait only for a count row the first has written), neither
    // counts an attempt twice, and a read meanwhile is exact.
    void twoFoldsAtOnce() {
        if (!PgServer::selected()) QSKIP("a file has one writer at a time");
        DataFixture f;
        const qint64 ivan = f.addAccount("ivan");
        for (int i = 0; i < 6; ++i)
            grade(f.raw, ivan,
                  {{i < 2 ? 11 : 13, "B"}, {i < 2 ? 12 : 14, QString(QChar('A' + i))}});
        Database other;
        other.openServer(PgServer::instance().conninfo(f.serverDb),
                         PgServer::instance().password());
        {
            Transaction held(f.raw);
            QCOMPARE(AnswerCounts::foldSome(f.raw, 20), AnswerCounts::Step::More);
            QCOMPARE(keptSums(other), sumsFromAnswers(other));
            QVERIFY(AnswerCounts::fold(other));
            // The two the first holds, as others see them until it commits.
            QCOMPARE(other.select("SELECT count(*) FROM answers_to_count").rows[0][0].toInt(), 2);
            held.commit();
        }
        QCOMPARE(f.count("answers_to_count"), 0);
        QCOMPARE(stored(other), fromAnswers(other));
        QCOMPARE(keptSums(other), sumsFromAnswers(other));
    }

    // A file's triggers follow the answers changed by other hands too: after each step the
    // counts equal the answers; grading writes no count and the fold moves the answers
    // graded since into the table.
    void countsFollowTheAnswers() {
        if (PgServer::selected()) QSKIP("on a server only the program writes the record");
        DataFixture f;
        Database& db = f.raw;
        const qint64 ivan = f.addAccount("ivan"), anna = f.addAccount("anna", "Анна");

        const qint64 first = grade(db, ivan, {{11, "B"}, {12, "A"}, {11, ""}});
        QCOMPARE(read(db), fromAnswers(db));
        QCOMPARE(read(db).value("11:B:1"), 1);
        QCOMPARE(stored(db), Counts{});

        QVERIFY(AnswerCounts::fold(db));
        QCOMPARE(stored(db), fromAnswers(db));
        QCOMPARE(db.select("SELECT value FROM meta WHERE key = :k",
                           {{"k", AnswerCounts::kCountedThrough}})
                     .rows[0][0]
                     .toLongLong(),
                 first);
        QVERIFY(AnswerCounts::fold(db));  // nothing new: nothing counted twice
        QCOMPARE(stored(db), fromAnswers(db));

        // An answer added to an attempt already counted is counted at once.
        db.exec(
            "INSERT INTO attempt_answers (attempt_id, position, question_id, chosen, correct) "
            "VALUES (:id, 4, 12, 'B', 'B')",
            {{"id", first}});
        QCOMPARE(stored(db), fromAnswers(db));

        // Changes to a counted and to a not yet counted answer, and to a counted attempt's
        // right count.
        const qint64 second = grade(db, anna, {{12, "C"}, {13, "B"}});
        db.exec("UPDATE attempt_answers SET chosen = 'B' WHERE attempt_id = :id AND position = 2",
                {{"id", first}});
        db.exec(
            "UPDATE attempt_answers SET question_id = 14 WHERE attempt_id = :id AND "
            "position = 2",
            {{"id", second}});
        db.exec("UPDATE attempts SET right_count = 3 WHERE id = :id", {{"id", first}});
        QCOMPARE(read(db), fromAnswers(db));
        QCOMPARE(keptSums(db), sumsFromAnswers(db));

        // A learner deleted: the counted answers leave the table, the others the answers.
        db.exec("DELETE FROM accounts WHERE ID = :id", {{"id", ivan}});
        QCOMPARE(read(db), fromAnswers(db));
        QCOMPARE(keptSums(db), sumsFromAnswers(db));
        QVERIFY(AnswerCounts::fold(db));
        QCOMPARE(stored(db), fromAnswers(db));
        QVERIFY(!stored(db).contains("12:A:0"));
        db.exec("DELETE FROM accounts WHERE ID = :id", {{"id", anna}});
        QCOMPARE(stored(db), Counts{});
        QCOMPARE(read(db), Counts{});
    }

    // Folded a few at a time, the counts stay exact after every batch, no batch splits an
    // attempt or takes far more than it was given, and the idle folding finishes the rest.
    void foldsInBatches() {
        if (PgServer::selected()) QSKIP("the fold is a file's own");
        DataFixture f;
        Database& db = f.raw;
        const qint64 ivan = f.addAccount("ivan");
        QList<QPair<int, QString>> ten;
        for (int i = 0; i < 10; ++i) ten.append({30 + i % 4, QString(QChar(u"ABCDE"[i % 5]))});
        for (int i = 0; i < 7; ++i) grade(db, ivan, ten);
        auto through = [&db] {
            return db
                .select("SELECT value FROM meta WHERE key = :k",
                        {{"k", AnswerCounts::kCountedThrough}})
                .rows[0][0]
                .toLongLong();
        };
        const qint64 start = through();
        QCOMPARE(AnswerCounts::foldSome(db, 25), AnswerCounts::Step::More);
        QCOMPARE(through() - start, 3);  // the 25th answer is in the third attempt: whole
        QCOMPARE(read(db), fromAnswers(db));
        QVERIFY(stored(db) != fromAnswers(db));
        QCOMPARE(AnswerCounts::foldSome(db, 25), AnswerCounts::Step::More);
        QCOMPARE(read(db), fromAnswers(db));
        // Fewer left than a batch: all of them, and then nothing more to do.
        QCOMPARE(AnswerCounts::foldSome(db, 25), AnswerCounts::Step::Done);
        QCOMPARE(stored(db), fromAnswers(db));
        QCOMPARE(AnswerCounts::foldSome(db, 25), AnswerCounts::Step::Done);
        QCOMPARE(stored(db), fromAnswers(db));

        for (int i = 0; i < 3; ++i) grade(db, ivan, ten);
        AnswerCounts::IdleFold idle(db, nullptr);
        idle.start();
        QVERIFY(idle.active());
        QTRY_VERIFY_WITH_TIMEOUT(!idle.active(), 5000);
        QCOMPARE(stored(db), fromAnswers(db));
    }

    // A file that cannot be written keeps its answers unfolded and still shows them.
    void readOnlyFileCountsOnReading() {
        if (PgServer::selected()) QSKIP("the fold is a file's own");
        DataFixture f;
        const qint64 ivan = f.addAccount("ivan");
        grade(f.raw, ivan, {{21, "B"}, {22, "D"}});
        f.db.close();
        f.raw.close();
        const QByteArray before = digest(f.file);
        ReadOnly locked(f.file);
        if (!locked.ok()) QSKIP("this machine cannot make a file read-only for this user");
        Database ro;
        ro.open(f.file, Settings::kDefaultPassword);
        QVERIFY(!AnswerCounts::fold(ro));
        QCOMPARE(stored(ro), Counts{});
        QCOMPARE(read(ro), fromAnswers(ro));
        QCOMPARE(read(ro).size(), 2);
        QCOMPARE(digest(f.file), before);
    }
};

QTEST_GUILESS_MAIN(TestCounts)
#include "tst_counts.moc"
