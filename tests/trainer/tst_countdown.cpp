// The trainer's countdown in ticks, its label, and the score and its message.
#include <QTest>

#include "trainer/Countdown.h"

using Trainer::Countdown;

class TestCountdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstTickAndLabel() {
        Countdown c;
        c.start();
        QVERIFY(!c.tick());
        QCOMPARE(c.seconds, 29);
        QCOMPARE(c.ticks, 59);
        // Whole seconds only, in the Cyrillic unit.
        QCOMPARE(c.label(), QStringLiteral("Осталось 29 с"));
        QCOMPARE(c.label().right(1), QString::fromUtf16(u"\u0441"));
    }

    void gameLastsEighteenHundredTicks() {
        Countdown c;
        c.start();
        int n = 0;
        while (!c.tick()) {
            ++n;
            QVERIFY(c.seconds >= 0 && c.seconds <= 29 && c.ticks >= 0 && c.ticks <= 59);
            QCOMPARE(c.hours, 0);
            QCOMPARE(c.minutes, 0);
            QVERIFY(n < 1800);
        }
        QCOMPARE(n + 1, 1800);
        QCOMPARE(c.label(), QStringLiteral("Осталось 0 с"));
    }

    void padding_data() {
        QTest::addColumn<int>("ticksDone");
        QTest::addColumn<QString>("label");
        QTest::newRow("9 s 5") << (30 - 10) * 60 + 55 << QStringLiteral("Осталось 9 с");
        QTest::newRow("10 s 10") << (30 - 11) * 60 + 50 << QStringLiteral("Осталось 10 с");
        QTest::newRow("0 s 1") << 1799 << QStringLiteral("Осталось 0 с");
        QTest::newRow("29 s 0") << 60 << QStringLiteral("Осталось 29 с");
    }
    void padding() {
        QFETCH(int, ticksDone);
        QFETCH(QString, label);
        Countdown c;
        c.start();
        for (int i = 0; i < ticksDone; ++i) c.tick();
        QCOMPARE(c.label(), label);
    }

    void scores_data() {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << 0 << 0 << QStringLiteral("Ваши очки равны: 0");
        QTest::newRow("0 right 3 wrong") << 0 << 3 << QStringLiteral("Ваши очки равны: -15");
        QTest::newRow("1 right 3 wrong") << 1 << 3 << QStringLiteral("Ваши очки равны: -5");
        QTest::newRow("4 right 1 wrong") << 4 << 1 << QStringLiteral("Ваши очки равны: 35");
    }
    void scores() {
        QFETCH(int, right);
        QFETCH(int, wrong);
        QFETCH(QString, message);
        QCOMPARE(Trainer::scoreMessage(Trainer::score(right, wrong)), message);
    }
};

QTEST_APPLESS_MAIN(TestCountdown)
#include "tst_countdown.moc"
