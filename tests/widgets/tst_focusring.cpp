// The focus ring: it follows the keyboard focus from control to control and window to
// window, sits two pixels around the control, and stays inside the control's parent.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "support/TestEnv.h"
#include "widgets/FocusRing.h"
#include "widgets/Skin.h"

class TestFocusRing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Skin::apply(*qApp); }

    void followsTheFocus() {
        QWidget w;
        w.resize(300, 200);
        auto* b = new QPushButton("Далее", &w);
        b->setGeometry(20, 20, 80, 25);
        auto* memo = new QPlainTextEdit(&w);
        memo->setGeometry(20, 60, 200, 50);
        auto* edge = new QTreeWidget(&w);
        edge->setGeometry(0, 120, 300, 80);  // flush with the window's edges
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        const struct {
            QWidget* control;
            QRect ring;
        } cases[] = {
            {b, QRect(18, 18, 84, 29)},
            {memo, QRect(18, 58, 204, 54)},
            {edge, QRect(0, 118, 300, 82)},  // no room outside: on its own edge
        };
        for (const auto& c : cases) {
            c.control->setFocus(Qt::TabFocusReason);
            FocusRing* r = FocusRing::instance();
            QVERIFY(r);
            QCOMPARE(r->target(), c.control);
            QCOMPARE(r->parentWidget(), &w);
            QVERIFY(r->isVisible());
            QCOMPARE(r->geometry(), c.ring);
        }
        // It moves with its control and goes when the control does.
        b->setFocus();
        b->move(40, 30);
        QCOMPARE(FocusRing::instance()->geometry(), QRect(38, 28, 84, 29));
        b->hide();
        QVERIFY(FocusRing::instance()->target() != b);
        QVERIFY(!FocusRing::instance()->geometry().intersects(QRect(38, 28, 84, 29)));
    }

    // A ring drawn, not only placed: its pixels stand out from the window around it, in the
    // dark look too.
    void isDrawn_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void isDrawn() {
        QFETCH(bool, dark);
        Skin::setDark(*qApp, dark);
        QWidget w;
        w.resize(200, 80);
        auto* first = new QPushButton("Отмена", &w);
        first->setGeometry(130, 20, 60, 25);
        auto* b = new QPushButton("OK", &w);
        b->setGeometry(40, 20, 80, 25);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        first->setFocus();
        QCoreApplication::processEvents();
        const QImage before = w.grab().toImage();
        b->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage after = w.grab().toImage();
        const qreal dpr = after.devicePixelRatio();
        // The ring's left side, one pixel outside the button.
        const QPoint on(int(39 * dpr), int(30 * dpr));
        auto lum = [](QRgb c) {
            auto lin = [](int v) {
                const double x = v / 255.0;
                return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
        };
        const double a = lum(before.pixel(on)), b2 = lum(after.pixel(on));
        const double contrast = (std::max(a, b2) + 0.05) / (std::min(a, b2) + 0.05);
        Skin::setDark(*qApp, false);
        QVERIFY2(contrast >= 3, qPrintable(QString::number(contrast)));
    }
};

TRIVESTA_TEST_MAIN(TestFocusRing)
#include "tst_focusring.moc"
