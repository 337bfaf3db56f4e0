/*
 * Regrades attempts already stored when a question's right letter changes, either as a count of
 * the effects or for real. Both preview and apply take their list from regraded, which works out
 * new counts and marks without writing. apply then rewrites the answers' keys, the attempts and
 * finally the accounts, all in one transaction. The list has to be built before the keys are
 * rewritten, because attempts are found by their recorded key differing from the new one. The
 * question's own row in test is only read here.
 */
#include "testing/Regrade.h"

#include <QSet>
#include <QVariant>
#include <QVector>

#include "data/AnswerCounts.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "testing/Grading.h"

namespace Regrade {

namespace {

// One attempt as it will stand under the new key; account and test say which account column may
// need updating after it.
struct Changed {
    qint64 id = 0;
    int account = 0;
    int test = 0;
    int right = 0;
    QVariant mark;  // null: failed
    // markChanged also covers a changed count without a changed mark: a failed chapter attempt
    // going from 3 to 4 right sets it, but not passChanged.
    bool markChanged = false, passChanged = false, newlyPassed = false;
};

// Each attempt that recorded another key for the question, graded again under `key`.
QVector<Changed> regraded(Database& db, qint64 questionId, const QString& key) {
    // The current pass mark judges old exams as well: one regraded to 10 right fails if the mark
    // is now 12, even if it passed under 6.
    const int examPass = Testing::examPassMark(db);
    // The inner count puts the new key in place of the recorded one for this question only, so the
    // new total is known before any row changes. coalesce makes a null recorded key count as
    // different; a bare comparison with null would skip that row.
    const ResultSet rs = db.select(
        "SELECT t.id, t.account_id, t.test, t.right_count, t.mark, "
        "(SELECT count(*) FROM attempt_answers x WHERE x.attempt_id = t.id AND x.chosen = "
        "CASE WHEN x.question_id = :q THEN :k ELSE x.correct END) "
        "FROM attempts t WHERE t.id IN (SELECT attempt_id FROM attempt_answers "
        "WHERE question_id = :q AND coalesce(correct, '') <> :k) ORDER BY t.id",
        {{"q", questionId}, {"k", key}});
    QVector<Changed> out;
    out.reserve(rs.rows.size());
    for (const auto& r : rs.rows) {
        Changed c;
        c.id = r[0].toLongLong();
        c.account = r[1].toInt();
        c.test = r[2].toInt();
        c.right = r[5].toInt();
        const bool exam = c.test == 9;
        const bool passed = c.right >= (exam ? examPass : Testing::kPassRight);
        // A failed attempt leaves mark as a null QVariant, which is later bound as SQL NULL.
        if (passed) c.mark = exam ? c.right : c.right * 10;
        const bool wasPassed = !r[4].isNull();
        c.markChanged = c.right != r[3].toInt() || wasPassed != passed ||
                        (passed && r[4].toInt() != c.mark.toInt());
        c.passChanged = wasPassed != passed;
        c.newlyPassed = passed && !wasPassed;
        out << c;
    }
    return out;
}

Preview summary(const QVector<Changed>& cs) {
    Preview p;
    // A set, so a learner with several changed attempts is counted once.
    QSet<int> learners;
    p.attempts = int(cs.size());
    for (const Changed& c : cs) {
        if (c.markChanged) {
            ++p.markChanged;
            learners.insert(c.account);
        }
        if (c.passChanged) ++p.passChanged;
        if (c.newlyPassed) ++p.newlyPassed;
    }
    p.learners = int(learners.size());
    return p;
}

// Capitals only: "a", "AB" and an empty key are refused. The size test comes first so that key[0]
// is never read from an empty string.
bool isLetter(const QString& key) {
    return key.size() == 1 && key[0] >= 'A' && key[0] <= 'E';
}

}  // namespace

// An empty result can mean either no such question or a question with no key.
QString storedKey(Database& db, qint64 questionId) {
    const ResultSet rs =
        db.select("SELECT pravilno FROM test WHERE id_test = :q", {{"q", questionId}});
    return rs.rows.isEmpty() ? QString() : rs.rows.first().value(0).toString();
}

// A key that is not a letter gives a default Preview here, whereas apply throws.
Preview preview(Database& db, qint64 questionId, const QString& key) {
    if (!isLetter(key)) return {};
    return summary(regraded(db, questionId, key));
}

Preview apply(Database& db, qint64 questionId, const QString& key) {
    if (!isLetter(key))
        throw AppError(
            QString("Попытки пересчитываются только по букве от A до E, не «%1»").arg(key));
    Transaction tr(db);
    const QVector<Changed> cs = regraded(db, questionId, key);
    // Every attempt whose answers change: the teacher's counts take them again from here.
    QVector<qint64> ids;
    ids.reserve(cs.size());
    // Attempts whose count stays the same are included, since their recorded key changes too: a
    // chosen B is wrong under both A and C.
    for (const Changed& c : cs) ids << c.id;
    AnswerCounts::unfold(db, ids);
    // Selects by the same condition as regraded, so exactly the listed attempts are rewritten, and
    // a second run with the same key finds nothing.
    db.exec(
        "UPDATE attempt_answers SET correct = :k WHERE question_id = :q AND "
        "coalesce(correct, '') <> :k",
        {{"q", questionId}, {"k", key}});
    // Which learner's tests to bring into line, and which of them now pass for the first time.
    QSet<QPair<int, int>> touched, passedNow;
    for (const Changed& c : cs) {
        if (!c.markChanged) continue;
        db.exec("UPDATE attempts SET right_count = :r, mark = :m WHERE id = :id",
                {{"r", c.right}, {"m", c.mark}, {"id", c.id}});
        touched.insert({c.account, c.test});
        // As a set of pairs, two attempts that newly pass the same test advance progress once at
        // most. The later update also requires progress to equal the test number: for test 3, a
        // learner at 3 moves to 4 and one at 5 stays.
        if (c.newlyPassed) passedNow.insert({c.account, c.test});
    }
    // Runs after all attempts are updated, because the marks below are read back from the attempts
    // table.
    for (const auto& [account, test] : touched) {
        const QVariantMap who{{"a", account}, {"t", test}};
        if (test >= 1 && test <= 8) {
            // A chapter's mark is the best of its passing attempts; none passing, none kept.
            const ResultSet best = db.select(
                "SELECT max(mark) FROM attempts WHERE account_id = :a AND test = :t", who);
            // The range check above keeps the joined column name within g1 to g8. max skips nulls,
            // so marks of 60, null and 80 give 80, and all nulls clear the column.
            db.exec(QString("UPDATE accounts SET g%1 = :m WHERE ID = :a").arg(test),
                    {{"a", account}, {"m", best.rows.value(0).value(0)}});
        } else if (test == 9) {
            // The exam keeps the count of the latest attempt, from 2 right answers on.
            const ResultSet last = db.select(
                "SELECT right_count FROM attempts WHERE account_id = :a AND test = :t "
                "ORDER BY finished_at DESC, id DESC LIMIT 1",
                who);
            // The latest attempt decides even when only an older one was regraded.
            const int right = last.rows.value(0).value(0).toInt();
            if (right > 1)
                db.exec("UPDATE accounts SET exam = :r WHERE ID = :a",
                        {{"a", account}, {"r", right}});
        }
        // A test that is due and now passes opens what follows, once.
        if (passedNow.contains({account, test}))
            db.exec(Testing::progressStatement(account) +
                    " AND progress = " + QString::number(test));
    }
    tr.commit();
    return summary(cs);
}

}  // namespace Regrade
