// Picking question ids: no repeats, small pools, and a fair spread over questions and positions.
#include <QTest>
#include <algorithm>

#include "testing/Draw.h"

using Testing::pick;

namespace {

// Replays a fixed list of positions.
class Scripted : public Testing::RandomSource {
public:
    explicit Scripted(QVector<int> v) : v_(std::move(v)) {}
    void reseed() override { ++reseeds; }
    int bounded(int bound) override {
        bounds.append(bound);
        return v_.isEmpty() ? 0 : v_.takeFirst();
    }
    int reseeds = 0;
    QVector<int> bounds;

private:
    QVector<int> v_;
};

// A faulty generator: never picks the last live position.
class NeverLast : public Testing::RandomSource {
public:
    void reseed() override { fair.reseed(); }
    int bounded(int bound) override { return bound > 1 ? fair.bounded(bound - 1) : 0; }
    Testing::ClockRandom fair;
};

QVector<qint64> range(int n, qint64 first = 1) {
    QVector<qint64> v;
    for (int i = 0; i < n; ++i) v.append(first + i);
    return v;
}

struct Spread {
    double chi2 = 0;
    int emptyCells = 0;
};

// How often each of `pool` questions lands in each of `size` positions over many draws,
// each reseeded as the window's draw is; Pearson's statistic against a uniform spread.
Spread spread(Testing::RandomSource& rnd, int pool, int size, int draws) {
    QVector<QVector<int>> count(pool, QVector<int>(size, 0));
    const QVector<qint64> ids = range(pool, 0);
    for (int d = 0; d < draws; ++d) {
        rnd.reseed();
        const QVector<qint64> got = pick(ids, size, rnd);
        for (int pos = 0; pos < got.size(); ++pos) ++count[int(got[pos])][pos];
    }
    Spread s;
    const double expected = double(draws) / pool;
    for (const auto& row : count)
        for (int c : row) {
            s.chi2 += (c - expected) * (c - expected) / expected;
            if (c == 0) ++s.emptyCells;
        }
    return s;
}

// 25 questions × 10 positions: 240 degrees of freedom (mean 240, deviation about 22).
// The bound sits more than seven deviations above the mean.
constexpr double kChi2Bound = 400;

}  // namespace

class TestPick : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsPositionsAndClosesGaps_data() {
        QTest::addColumn<QVector<int>>("positions");
        QTest::addColumn<QVector<qint64>>("expected");
        // 30, then 10 from [10 20 40 50], then 50 from [20 40 50].
        QTest::newRow("2 0 2") << QVector<int>{2, 0, 2} << QVector<qint64>{30, 10, 50};
        // The first live one each time: the gap closed by shifting keeps the bank's order,
        // where swapping the last one in would give 10, 50, 40.
        QTest::newRow("0 0 0") << QVector<int>{0, 0, 0} << QVector<qint64>{10, 20, 30};
    }
    void followsPositionsAndClosesGaps() {
        QFETCH(QVector<int>, positions);
        QFETCH(QVector<qint64>, expected);
        Scripted s(positions);
        QCOMPARE(pick({10, 20, 30, 40, 50}, 3, s), expected);
        // Each pick ranges over the ids still live.
        QCOMPARE(s.bounds, (QVector<int>{5, 4, 3}));
    }

    void lastLivePositionEachTime() {
        Scripted s({4, 3, 2, 1, 0});
        QCOMPARE(pick(range(5), 5, s), (QVector<qint64>{5, 4, 3, 2, 1}));
    }

    void poolSizes_data() {
        QTest::addColumn<int>("pool");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        QTest::newRow("exactly ten") << 10 << 10 << 10;
        QTest::newRow("more than needed") << 25 << 10 << 10;
        QTest::newRow("smaller than the draw") << 4 << 10 << 4;
        QTest::newRow("one question") << 1 << 40 << 1;
        QTest::newRow("empty") << 0 << 10 << 0;
    }
    void poolSizes() {
        QFETCH(int, pool);
        QFETCH(int, size);
        QFETCH(int, expected);
        Testing::ClockRandom rnd;
        for (int round = 0; round < 200; ++round) {
            rnd.reseed();
            QVector<qint64> got = pick(range(pool), size, rnd);
            QCOMPARE(got.size(), expected);
            std::sort(got.begin(), got.end());
            QVERIFY2(std::adjacent_find(got.begin(), got.end()) == got.end(), "an id drawn twice");
            for (qint64 id : got) QVERIFY(id >= 1 && id <= pool);
            if (expected == pool) QCOMPARE(got, range(pool));
        }
    }

    void fairSpreadOverQuestionsAndPositions() {
        Testing::ClockRandom fair;
        const Spread s = spread(fair, 25, 10, 5000);
        qInfo("chi-square of a fair draw: %.1f (bound %.0f)", s.chi2, kChi2Bound);
        QCOMPARE(s.emptyCells, 0);
        QVERIFY2(s.chi2 < kChi2Bound, qPrintable(QString::number(s.chi2)));
    }

    // The same check must catch a generator that leaves out one live position.
    void biasedGeneratorIsCaught() {
        NeverLast biased;
        const Spread s = spread(biased, 25, 10, 5000);
        qInfo("chi-square of a biased draw: %.1f", s.chi2);
        QVERIFY2(s.chi2 > kChi2Bound, qPrintable(QString::number(s.chi2)));
        QVERIFY(s.emptyCells > 0);
    }

    // Reseeding before every draw must not make consecutive draws repeat.
    void reseededDrawsDiffer() {
        Testing::ClockRandom rnd;
        QSet<QString> seen;
        for (int d = 0; d < 100; ++d) {
            rnd.reseed();
            QStringList s;
            for (qint64 id : pick(range(25), 10, rnd)) s << QString::number(id);
            seen.insert(s.join(','));
        }
        // 25·24·…·16 orders: two equal draws by chance are out of the question.
        QCOMPARE(seen.size(), 100);
    }
};

QTEST_APPLESS_MAIN(TestPick)
#include "tst_pick.moc"
