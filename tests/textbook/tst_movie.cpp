// The intro window: its layout, the natural end, the skip by link and by Esc, and that the
// end step runs once for each showing.
#include <QLabel>

#include "accounts/Unit2.h"
#include "support/TestEnv.h"
#include "textbook/Unit4.h"
#include "textbook/Unit7.h"
#include "ui/Session.h"

namespace {

// What the sign-in does for a learner who has not seen the introduction.
int startIntro(TestEnv& env, int stored = 0) {
    const int id = env.addAccount("novice", "secret", stored);
    env.start();
    Authorization->current_user = {id, 0, stored};
    Movie->Show();
    Movie->webbrowser->Navigate(path + "/content/intro.html");
    Movie->Timer1->start();
    return id;
}

int storedProgress(TestEnv& env, int id) {
    return env.scalar("SELECT progress FROM accounts WHERE ID = :id", {{"id", id}}).toInt();
}

}  // namespace

class TestMovie : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void end_data();
    void end();
    void otherKeysDoNothing();
};

void TestMovie::layout() {
    TestEnv env;
    env.start();
    QVERIFY(Movie->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(Movie->size(), QSize(440, 325));
    QCOMPARE(Movie->webbrowser->geometry(), QRect(0, 0, 440, 313));
    QCOMPARE(Movie->sWebLabel1->text(), "Пропустить");
    // At its place, and wide enough for its text.
    const QRect r = Movie->sWebLabel1->geometry();
    QVERIFY(r.width() >= 59 && r.height() >= 13);
    QCOMPARE(r.center().x(), QRect(190, 312, 59, 13).center().x());
    QVERIFY(Movie->sWebLabel1->fontMetrics().horizontalAdvance("Пропустить") <= r.width());
    QVERIFY(!Movie->Timer1->isActive());
    QCOMPARE(Movie->Timer1->interval(), 54850);
    QVERIFY(!Movie->isVisible());
    // Black behind the page.
    Movie->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Movie));
    const QImage img = Movie->grab().toImage();
    QCOMPARE(img.pixelColor(5, 320), QColor(Qt::black));
    QCOMPARE(img.pixelColor(220, 150), QColor(Qt::black));
}

void TestMovie::end_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("lastPage");
    QTest::newRow("natural end") << "timer"
                                 << "intro.html";
    QTest::newRow("skip link") << "link"
                               << "black.html";
    QTest::newRow("Esc on the viewer") << "esc-viewer"
                                       << "black.html";
    QTest::newRow("Esc on the link") << "esc-link"
                                     << "black.html";
}

void TestMovie::end() {
    QFETCH(QString, how);
    QFETCH(QString, lastPage);
    TestEnv env;
    const int id = startIntro(env);
    QVERIFY(QTest::qWaitForWindowExposed(Movie));

    // The textbook appears before the progress is raised.
    int storedWhenShown = -1;
    struct ShowSpy : QObject {
        std::function<void()> onShow;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) onShow();
            return false;
        }
    } spy;
    spy.onShow = [&] { storedWhenShown = storedProgress(env, id); };
    Book->installEventFilter(&spy);

    if (how == "timer") {
        QVERIFY(Movie->Timer1->isActive());
        Movie->Timer1Timer();  // what the tick runs
    } else if (how == "link") {
        QTest::mouseClick(Movie->sWebLabel1, Qt::LeftButton, {},
                          Movie->sWebLabel1->rect().center());
    } else {
        QWidget* target = how == "esc-viewer" ? static_cast<QWidget*>(Movie->webbrowser)
                                              : static_cast<QWidget*>(Movie->sWebLabel1);
        QTest::keyClick(target, Qt::Key_Escape);
    }
    Book->removeEventFilter(&spy);

    QCOMPARE(storedWhenShown, 0);
    QVERIFY(!Movie->isVisible());
    QVERIFY(Book->isVisible());
    QVERIFY(!Movie->Timer1->isActive());
    QCOMPARE(storedProgress(env, id), 1);
    QCOMPARE(Authorization->current_user.progress, 1);
    QCOMPARE(Movie->webbrowser->navigations.last(), path + "/content/" + lastPage);
    QCOMPARE(Movie->webbrowser->navigations.size(), lastPage == "intro.html" ? 1 : 2);
    // Nothing is loaded into the textbook and no node is chosen for the learner.
    QVERIFY(Book->browser->navigations.isEmpty());
    QVERIFY(Book->tree->selectedItems().isEmpty());

    // The end step does not come again: not from a late skip, nor from the timer.
    Movie->sWebLabel1Click();
    QTest::keyClick(Book, Qt::Key_Escape);
    QTest::qWait(50);
    QCOMPARE(storedProgress(env, id), 1);
    QCOMPARE(Authorization->current_user.progress, 1);
    QVERIFY(!Movie->Timer1->isActive());
    QVERIFY(env.boxes.isEmpty());
}

void TestMovie::otherKeysDoNothing() {
    TestEnv env;
    const int id = startIntro(env);
    QVERIFY(QTest::qWaitForWindowExposed(Movie));
    for (Qt::Key k : {Qt::Key_Enter, Qt::Key_Space, Qt::Key_Q, Qt::Key_Backspace})
        QTest::keyClick(Movie->webbrowser, k);
    // Esc with a modifier still skips: only the key is looked at.
    QVERIFY(Movie->isVisible());
    QVERIFY(Movie->Timer1->isActive());
    QCOMPARE(storedProgress(env, id), 0);
    QTest::keyClick(Movie->webbrowser, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(!Movie->isVisible());
    QCOMPARE(storedProgress(env, id), 1);
}

TRIVESTA_TEST_MAIN(TestMovie)
#include "tst_movie.moc"
