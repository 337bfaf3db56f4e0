// Every window on the screen it runs with (the offscreen screen's size, QT_SCALE_FACTOR):
// its frame lies on the screen, and a window designed larger than the screen scrolls its
// content instead of cutting it.
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "accounts/Unit2.h"
#include "support/TestEnv.h"
#include "textbook/Unit7.h"
#include "widgets/Form.h"
#include "widgets/ScreenFit.h"
#include "widgets/Skin.h"

// Checks the geometry of shown windows against whatever screen the test runs on, so one run takes
// either the fitting or the scrolling branch for a window, depending on its size.
class TestScreenFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this once before the first test. The look is applied before any window is
    // measured, since style and fonts can affect sizes.
    void initTestCase() { Skin::apply(*qApp); }

    void windows_data() {
        QTest::addColumn<QString>("win");
        for (const char* w :
             {"Main", "Authorization", "Registration", "Movie", "Correct", "Book", "Infoprof",
              "testredaktor", "Password", "Trenazher", "BookSearch", "BankImport", "BankExport",
              "Review", "History", "Statistics", "NewPassword"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void windows() {
        QFETCH(QString, win);
        TestEnv env;
        const int id = env.addAccount("learner", "secret", 2);
        env.start();
        // Set before the window is looked up and shown, so that windows working with the current
        // user find one.
        Authorization->current_user = {id, 1, 2};
        QWidget* w = windowNamed(win);
        QVERIFY(w);
        w->show();
        // Position and frame are settled only once the window is really on the screen, so nothing
        // is measured before this.
        QVERIFY(QTest::qWaitForWindowExposed(w));

        const QRect area = w->screen()->availableGeometry();
        // geometry() leaves out the title bar and borders, so the frame's margins are added before
        // comparing with the area.
        const QRect frame = w->geometry().marginsAdded(ScreenFit::frameOf(w));
        const QString where = QStringLiteral("%1: frame %2,%3 %4×%5 on %6×%7")
                                  .arg(win)
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height())
                                  .arg(area.width())
                                  .arg(area.height());
        QVERIFY2(area.contains(frame), qPrintable(where));

        auto* form = qobject_cast<TForm*>(w);
        // The remaining checks need TForm's designed size and scroller; other windows are held
        // only to the frame check above.
        if (!form) return;
        const QSize designed = form->clientSize();
        // Both directions must fit; a window too large in just one of them has to scroll as well.
        const bool fits = designed.width() <= ScreenFit::room(w).width() &&
                          designed.height() <= ScreenFit::room(w).height();
        if (fits) {
            // A form with enough room must open exactly as designed and without a scroller.
            QCOMPARE(w->size(), designed);
            QVERIFY2(!form->scroller(), qPrintable(where));
            return;
        }
        // Too large: the content keeps its designed size inside a scrolling frame.
        QScrollArea* s = form->scroller();
        QVERIFY2(s, qPrintable(where));
        QCOMPARE(s->widget()->size(), designed);
        QCOMPARE(s->geometry(), w->rect());
        // Direct children only, because a deeper widget's geometry is relative to its own parent
        // and could not be compared with this rectangle.
        for (QWidget* c : s->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!c->isHidden())
                QVERIFY2(s->widget()->rect().contains(c->geometry()),
                         qPrintable(win + "." + c->objectName() + " outside its window"));
        // The scroll bars reach the far corner: the bottom-right control can be seen.
        s->horizontalScrollBar()->setValue(s->horizontalScrollBar()->maximum());
        s->verticalScrollBar()->setValue(s->verticalScrollBar()->maximum());
        // The last pixel is one less than the size: for a content of 1000×700 it is (999, 699).
        // Mapped to the viewport after scrolling to both ends, it must be in view.
        const QPoint corner =
            s->widget()->mapTo(s->viewport(), QPoint(designed.width() - 1, designed.height() - 1));
        QVERIFY2(s->viewport()->rect().contains(corner), qPrintable(where));
    }

    // A keyboard user who tabs to a control out of view has it scrolled into view.
    void focusScrollsIntoView() {
        TestEnv env;
        const int id = env.addAccount("learner", "secret", 2);
        env.start();
        Authorization->current_user = {id, 1, 2};
        Book->show();
        QVERIFY(QTest::qWaitForWindowExposed(Book));
        QScrollArea* s = Book->scroller();
        // With enough room there is nothing to scroll, so the test is skipped and not counted as
        // passed.
        if (!s) QSKIP("the textbook fits this screen");
        Book->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Book));
        Book->sButton4->setFocus(Qt::TabFocusReason);
        // The button's place is converted from content to viewport coordinates, which include the
        // current scroll offset; the whole button must then be visible.
        const QRect seen(s->widget()->mapTo(s->viewport(), Book->sButton4->geometry().topLeft()),
                         Book->sButton4->size());
        QVERIFY(s->viewport()->rect().contains(seen));
        Book->tree->setFocus(Qt::TabFocusReason);
        // Only the top left pixel is required here, since a tall tree might not fit in the
        // viewport as a whole. Going back to it checks scrolling in the other direction.
        const QRect tree(s->widget()->mapTo(s->viewport(), Book->tree->geometry().topLeft()),
                         QSize(1, 1));
        QVERIFY(s->viewport()->rect().contains(tree));
    }
};

TRIVESTA_TEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
