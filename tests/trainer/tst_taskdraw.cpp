// The trainer's draw between its tasks: every id of the table, never the same twice in a row.
#include <QHash>
#include <QTest>
#include <cmath>

#include "testing/Draw.h"
#include "testing/TrainerTasks.h"

using TrainerTasks::next;

namespace {

// Replays fixed positions and notes the bound of each call.
class Scripted : public Testing::RandomSource {
public:
    explicit Scripted(QVector<int> v) : v_(std::move(v)) {}
    void reseed() override {}
    int bounded(int bound) override {
        bounds.append(bound);
        return v_.isEmpty() ? 0 : v_.takeFirst();
    }
    QVector<int> bounds;

private:
    QVector<int> v_;
};

}  // namespace

class TestTaskDraw : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Positions over the ids without the previous one, which is stepped over.
    void stepsOverThePrevious_data() {
        QTest::addColumn<QVector<int>>("ids");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("task");
        const QVector<int> ids{3, 5, 8, 9};
        QTest::newRow("before it") << ids << 5 << 0 << 3 << 3;
        QTest::newRow("at its place") << ids << 5 << 1 << 3 << 8;
        QTest::newRow("last") << ids << 5 << 2 << 3 << 9;
        QTest::newRow("previous first") << ids << 3 << 0 << 3 << 5;
        QTest::newRow("previous last") << ids << 9 << 2 << 3 << 8;
        QTest::newRow("no previous") << ids << 0 << 3 << 4 << 9;
        QTest::newRow("previous not in the table") << ids << 4 << 0 << 4 << 3;
        QTest::newRow("one task") << QVector<int>{7} << 7 << 0 << 1 << 7;
    }
    void stepsOverThePrevious() {
        QFETCH(QVector<int>, ids);
        QFETCH(int, previous);
        QFETCH(int, position);
        QFETCH(int, bound);
        QFETCH(int, task);
        Scripted s({position});
        QCOMPARE(next(ids, previous, s), task);
        QCOMPARE(s.bounds, QVector<int>{bound});
    }

    void emptyTableGivesNone() {
        Scripted s({});
        QCOMPARE(next({}, 5, s), 0);
        QVERIFY(s.bounds.isEmpty());
    }

    // Over many draws from the clock every task comes up about equally often, 81 tasks.
    void everyTaskAboutEquallyOften() {
        QVector<int> ids;
        for (int i = 1; i <= 81; ++i) ids << i;
        Testing::ClockRandom rnd;
        QHash<int, int> seen;
        int previous = 0;
        const int draws = 81 * 200;
        for (int d = 0; d < draws; ++d) {
            rnd.reseed();
            const int id = next(ids, previous, rnd);
            QVERIFY2(id != previous, qPrintable(QString("задание %1 дважды подряд").arg(id)));
            ++seen[id];
            previous = id;
        }
        QCOMPARE(seen.size(), ids.size());
        // 80 degrees of freedom: mean 80, deviation about 13; the bound is far above.
        double chi2 = 0;
        for (int id : ids) chi2 += std::pow(seen.value(id) - 200.0, 2) / 200.0;
        QVERIFY2(chi2 < 180, qPrintable(QString("χ² = %1").arg(chi2)));
    }
};

QTEST_APPLESS_MAIN(TestTaskDraw)
#include "tst_taskdraw.moc"
