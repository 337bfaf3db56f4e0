// The spaced review's memory model against FSRS-6's own published examples for the default
// weights, and the limits of its schedule.
#include <QTest>

#include "review/Fsrs.h"

using Fsrs::Rating;

Q_DECLARE_METATYPE(Rating)

class TestFsrs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Again, then Good five times, 0, 0, 1, 3, 8 and 21 days after the one before: the
    // reference stability 53.62691 days and difficulty 6.3574867.
    void referenceMemoryState() {
        const Rating ratings[] = {Rating::Good, Rating::Good, Rating::Good, Rating::Good,
                                  Rating::Good};
        const int elapsed[] = {0, 1, 3, 8, 21};
        Fsrs::State s = Fsrs::first(Rating::Again);
        QCOMPARE(s.stability, 0.212);
        for (int i = 0; i < 5; ++i) s = Fsrs::next(s, elapsed[i], ratings[i]);
        QVERIFY2(qAbs(s.stability - 53.62691) < 1e-4, qPrintable(QString::number(s.stability)));
        QVERIFY2(qAbs(s.difficulty - 6.3574867) < 1e-4, qPrintable(QString::number(s.difficulty)));
    }

    // The reference run of Good ×6, Again ×2, Good ×5, each review on the day it fell due:
    // intervals 2, 11, 46, 163, 498 days; after the lapses 2, 4, 7, 12, 21. Same-day steps
    // (elapsed 0) use the short-term formula.
    void referenceIntervals_data() {
        QTest::addColumn<QVector<int>>("elapsed");  // -1: the first rating
        QTest::addColumn<QVector<int>>("ratings");
        QTest::addColumn<QVector<int>>("intervals");  // 0: not compared (a same-day step)
        QTest::newRow("good run, two lapses, recovery")
            << QVector<int>{-1, 0, 2, 11, 46, 163, 498, 0, 0, 2, 4, 7, 12}
            << QVector<int>{3, 3, 3, 3, 3, 3, 1, 1, 3, 3, 3, 3, 3}
            << QVector<int>{0, 2, 11, 46, 163, 498, 0, 0, 2, 4, 7, 12, 21};
    }
    void referenceIntervals() {
        QFETCH(QVector<int>, elapsed);
        QFETCH(QVector<int>, ratings);
        QFETCH(QVector<int>, intervals);
        Fsrs::State s;
        for (int i = 0; i < elapsed.size(); ++i) {
            const auto g = Rating(ratings[i]);
            s = elapsed[i] < 0 ? Fsrs::first(g) : Fsrs::next(s, elapsed[i], g);
            if (intervals[i] > 0)
                QVERIFY2(Fsrs::intervalDays(s.stability) == intervals[i],
                         qPrintable(QString("review %1: %2 days, expected %3")
                                        .arg(i + 1)
                                        .arg(Fsrs::intervalDays(s.stability))
                                        .arg(intervals[i])));
        }
    }

    // Easy again and again, on one day, drives the difficulty to its floor of 1.
    void easyFloorsDifficulty() {
        Fsrs::State s = Fsrs::first(Rating::Easy);
        for (int i = 0; i < 9; ++i) s = Fsrs::next(s, 0, Rating::Easy);
        QCOMPARE(s.difficulty, 1.0);
        // Again drives it up near 10 (the mean reversion holds it a little below), never past.
        for (int i = 0; i < 30; ++i) s = Fsrs::next(s, 1, Rating::Again);
        QVERIFY2(s.difficulty > 9.9 && s.difficulty <= 10.0,
                 qPrintable(QString::number(s.difficulty)));
    }

    // The forgetting curve is 0.9 at t = S whatever S, so at retention 0.9 the interval is
    // the stability itself; it is at least a day and at most a hundred years.
    void curveAndIntervalLimits() {
        for (double s : {0.5, 3.7, 120.0}) {
            QVERIFY(qAbs(Fsrs::retrievability(s, s) - 0.9) < 1e-12);
            QCOMPARE(Fsrs::retrievability(0, s), 1.0);
            QVERIFY(Fsrs::retrievability(2 * s, s) < 0.9);
        }
        QCOMPARE(Fsrs::intervalDays(3.7), 4);
        QCOMPARE(Fsrs::intervalDays(0.212), 1);
        QCOMPARE(Fsrs::intervalDays(1e9), Fsrs::kMaxInterval);
        // A lower retention asks again later.
        QVERIFY(Fsrs::intervalDays(10, 0.8) > Fsrs::intervalDays(10, 0.9));
    }

    // A lapse never leaves more stability than before it; a recall never less, Hard less
    // than Good, Easy more.
    void ratingsOrderStability() {
        const Fsrs::State s{20.0, 5.0};
        const double again = Fsrs::next(s, 20, Rating::Again).stability;
        const double hard = Fsrs::next(s, 20, Rating::Hard).stability;
        const double good = Fsrs::next(s, 20, Rating::Good).stability;
        const double easy = Fsrs::next(s, 20, Rating::Easy).stability;
        QVERIFY(again < s.stability);
        QVERIFY(s.stability <= hard && hard < good && good < easy);
    }
};

QTEST_APPLESS_MAIN(TestFsrs)
#include "tst_fsrs.moc"
