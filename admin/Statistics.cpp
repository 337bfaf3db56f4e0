// The statistics of the learning record, each in a few grouped statements.
#include "admin/Statistics.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "data/AnswerCounts.h"
#include "data/Database.h"
#include "testing/Grading.h"

namespace Stats {

QVector<Question> questions(Database& db) {
    QVector<Question> out;
    QHash<qint64, int> at;
    const ResultSet bank = db.select("SELECT id_test, vopros_test, glava, page FROM test");
    out.reserve(bank.rows.size());
    for (const auto& r : bank.rows) {
        Question q;
        q.id = r[0].toLongLong();
        q.text = r[1].toString();
        q.chapter = r[2].isNull() ? 0 : r[2].toInt();
        q.page = r[3].isValid() && !r[3].isNull() ? r[3].toInt() : -1;
        at.insert(q.id, int(out.size()));
        out << q;
    }
    // The counts kept beside the answers: one row per question, letter and right letter.
    // Answers graded since the last fold: one batch is folded now, and what is left (none,
    // when the idle folding has caught up) is counted on reading, exact all the same.
    AnswerCounts::foldSome(db);
    const ResultSet answers = AnswerCounts::read(db);
    // The same wrong letter may come in several rows when the right letter changed since.
    QVector<QMap<QString, int>> wrong(out.size());
    // Discrimination: each answer's score r against the rest of its attempt's score,
    // rc − r. From per-question sums of r, rc, rc² and r·rc (r² = r), the rest's sums follow;
    // the counts keep rc and rc² summed per row, and r is the row's own.
    struct Sums {
        double n = 0, r = 0, rc = 0, rcSq = 0, rRc = 0;
    };
    QVector<Sums> sums(out.size());
    for (const auto& r : answers.rows) {
        const auto it = at.constFind(r[0].toLongLong());
        if (it == at.constEnd()) continue;  // a question deleted since
        Question& q = out[*it];
        const int n = r[3].toInt();
        const QString letter = r[1].toString();
        const bool right = !letter.isEmpty() && r[2].toInt() == 1;
        Sums& s = sums[*it];
        s.n += n;
        s.rc += r[4].toDouble();
        s.rcSq += r[5].toDouble();
        if (right) {
            s.r += n;
            s.rRc += r[4].toDouble();
        }
        q.asked += n;
        if (letter.isEmpty()) continue;  // not answered: wrong, but no letter chosen
        if (letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'E')
            q.chosen[letter[0].unicode() - 'A'] += n;
        if (right)
            q.right += n;
        else
            wrong[*it][letter] += n;
    }
    for (int i = 0; i < out.size(); ++i) {
        const Sums& s = sums[i];
        if (s.n > 0)
            out[i].discrimination =
                pointBiserial(s.n, s.r, s.rc - s.r, s.rRc - s.r, s.rcSq - 2 * s.rRc + s.r);
    }
    for (int i = 0; i < out.size(); ++i)
        for (auto w = wrong[i].constBegin(); w != wrong[i].constEnd(); ++w)
            if (w.value() > out[i].wrongCount) {  // in letter order, so a tie keeps the first
                out[i].wrongCount = w.value();
                out[i].wrongLetter = w.key();
            }
    std::stable_sort(out.begin(), out.end(), [](const Question& a, const Question& b) {
        const double x = a.share(), y = b.share();
        if ((x < 0) != (y < 0)) return y < 0;
        return x < y;
    });
    return out;
}

QVariant pointBiserial(double n, double sumX, double sumY, double sumXY, double sumYY) {
    const double vx = n * sumX - sumX * sumX;  // x is 0 or 1: its sum of squares is its sum
    const double vy = n * sumYY - sumY * sumY;
    if (n < 2 || vx <= 0 || vy <= 0) return {};
    return (n * sumXY - sumX * sumY) / std::sqrt(vx * vy);
}

QStringList groups(Database& db) {
    QStringList g;
    for (const auto& r : db.select("SELECT DISTINCT coalesce(\"Group\", '') FROM accounts").rows)
        g << r[0].toString();
    std::sort(g.begin(), g.end(), [](const QString& a, const QString& b) {
        return a.toCaseFolded() < b.toCaseFolded();
    });
    return g;
}

QVector<TestResult> classResults(Database& db, const QString& group) {
    QString where;
    QVariantMap params;
    if (group != kAllGroups) {
        where = " WHERE coalesce(a.\"Group\", '') = :g";
        params["g"] = group;
    }
    const int examPass = Testing::examPassMark(db);
    // Every mark column in one pass over the accounts, and which tests each one has tried.
    QStringList cols{"a.ID"};
    for (int t = 1; t <= 9; ++t) cols << (t == 9 ? QString("a.exam") : QString("a.g%1").arg(t));
    const ResultSet rs =
        db.select("SELECT " + cols.join(", ") + " FROM accounts a" + where, params);
    const ResultSet tried = db.select(
        "SELECT DISTINCT t.account_id, t.test FROM attempts t JOIN accounts a ON a.ID = "
        "t.account_id" +
            where,
        params);
    QSet<QPair<qint64, int>> triedSet;
    for (const auto& r : tried.rows) triedSet.insert({r[0].toLongLong(), r[1].toInt()});

    // The exam's bands: failed, then the three grade words' ranges, which shrink or go as
    // the pass mark rises.
    QVector<QPair<int, int>> examBands{{2, examPass - 1}};
    const int lows[] = {examPass, qMax(examPass, 30), qMax(examPass, 35)};
    const int highs[] = {29, 34, 40};
    for (int i = 0; i < 3; ++i)
        if (lows[i] <= highs[i]) examBands.append({lows[i], highs[i]});
    QVector<TestResult> out(9);
    for (int t = 1; t <= 9; ++t) {
        TestResult& r = out[t - 1];
        r.test = t;
        if (t == 9) {
            for (const auto& [lo, hi] : examBands)
                r.bands << (lo == hi ? QString::number(lo) : QString("%1–%2").arg(lo).arg(hi));
        } else {
            for (int m = 60; m <= 100; m += 10) r.bands << QString::number(m);
        }
        r.counts = QVector<int>(r.bands.size(), 0);
    }
    QVector<double> sums(9, 0);
    for (const auto& row : rs.rows) {
        const qint64 id = row[0].toLongLong();
        for (int t = 1; t <= 9; ++t) {
            TestResult& r = out[t - 1];
            const QVariant& v = row[t];
            if (!v.isValid() || v.isNull()) {
                if (triedSet.contains({id, t}))
                    ++r.failed;
                else
                    ++r.notStarted;
                continue;
            }
            const int mark = v.toInt();
            ++r.marked;
            sums[t - 1] += mark;
            int band = -1;
            if (t == 9) {
                // The exam keeps its count from 2 right answers, passed or not.
                if (mark >= examPass)
                    ++r.passed;
                else
                    ++r.failed;
                for (int b = 0; b < examBands.size(); ++b)
                    if (mark >= examBands[b].first && mark <= examBands[b].second) band = b;
            } else {
                ++r.passed;  // a chapter's mark is stored only when passed
                band = (mark - 60) / 10;
            }
            if (band >= 0 && band < r.counts.size()) ++r.counts[band];
        }
    }
    for (int t = 0; t < 9; ++t)
        if (out[t].marked > 0) out[t].average = sums[t] / out[t].marked;
    return out;
}

QVector<TrainerResult> trainer(Database& db) {
    QVector<TrainerResult> out;
    const ResultSet rs = db.select(
        "SELECT coalesce(a.\"Group\", ''), count(DISTINCT g.account_id), count(*), max(g.score), "
        "avg(g.score) FROM trainer_games g JOIN accounts a ON a.ID = g.account_id "
        "GROUP BY 1");
    for (const auto& r : rs.rows)
        out << TrainerResult{r[0].toString(), r[1].toInt(), r[2].toInt(), r[3].toInt(),
                             r[4].toDouble()};
    std::sort(out.begin(), out.end(), [](const TrainerResult& a, const TrainerResult& b) {
        return a.group.toCaseFolded() < b.group.toCaseFolded();
    });
    return out;
}

QString testName(int test) {
    return test == 9 ? QStringLiteral("Экзамен") : QStringLiteral("Глава %1").arg(test);
}

QString percent(double share) {
    return share < 0 ? QString() : QString("%1 %").arg(qRound(share * 100));
}

}  // namespace Stats
