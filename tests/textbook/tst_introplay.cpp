// The intro window on the real web engine with the course's video: the subtitles keep time
// with the video as it plays and when it jumps, Space stops and restarts the video itself,
// R takes it back to its start. With TRIVESTA_SHOTS set to a folder, the window is
// photographed there at a one-line and at a two-line subtitle.
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "accounts/Unit2.h"
#include "support/TestEnv.h"
#include "textbook/Unit4.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "widgets/Skin.h"

namespace {

void photograph(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TRIVESTA_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QTest::qWait(300);  // let the engine paint its frame
    QPixmap shot;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        // What the X server shows.
        shot = w->screen()->grabWindow(0, w->x(), w->y(), w->width(), w->height());
    else
        shot = w->grab();
    const QString scale = QString::number(w->devicePixelRatioF());
    QVERIFY(shot.save(QDir(dir).filePath(scale + "-intro-" + name + ".png")));
}

// Moves the video itself, as a learner dragging a slider would.
void seek(double seconds) {
    Movie->webbrowser->runScript(
        QString("document.querySelector('video').currentTime = %1").arg(seconds));
}

// The engine's own widget, where a learner's keys land once the video has the focus.
QWidget* pageWidget() {
    QWidget* view = Movie->webbrowser->view();
    if (!view) return nullptr;
    while (view->focusProxy()) view = view->focusProxy();
    return view;
}

}  // namespace

class TestIntroPlay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Skin::apply(*qApp); }
    void playsInTime();
};

void TestIntroPlay::playsInTime() {
    TestEnv env(true);
    const int id = env.addAccount("novice", "secret", 0);
    env.start();
    Authorization->current_user = {id, 0, 0};
    Movie->Show();
    Windows::requests().startIntro();
    QVERIFY(QTest::qWaitForWindowExposed(Movie));
    QCOMPARE(Movie->track().cues.size() > 10, true);

    // It plays by itself, and the first words come with their subtitle.
    QTRY_VERIFY_WITH_TIMEOUT(Movie->playPosition() >= 700, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(Movie->subtitles->isVisible(), 3000);
    QCOMPARE(Movie->subtitles->text(), QString("Здравствуйте!"));
    photograph(Movie, "1-line");
    QWidget* keys = pageWidget();
    QVERIFY(keys);

    // A jump of the video: the subtitle of that moment follows within a few questions.
    seek(8.0);
    QTRY_VERIFY_WITH_TIMEOUT(Movie->playPosition() >= 8000 && Movie->playPosition() < 11000, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(
        Movie->subtitles->text(),
        QString("на серверах, в смартфонах на Android, в роутерах, телевизорах"), 2000);
    photograph(Movie, "2-lines");

    // Space: the video itself stands still, and goes on after the second Space.
    QTest::keyClick(keys, Qt::Key_Space);
    QVERIFY(Movie->paused());
    QTest::qWait(400);
    const qint64 stopped = Movie->playPosition();
    QTest::qWait(700);
    QCOMPARE(Movie->playPosition(), stopped);
    photograph(Movie, "paused");
    QTest::keyClick(keys, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(Movie->playPosition() > stopped + 300, 3000);

    // The last slide's words over the slide that fills its foot the most.
    seek(44.5);
    QTRY_VERIFY_WITH_TIMEOUT(Movie->subtitles->text().startsWith("десять очков"), 3000);
    photograph(Movie, "trainer");

    // R: from the first frame.
    QTest::keyClick(keys, Qt::Key_R);
    QTRY_VERIFY_WITH_TIMEOUT(Movie->playPosition() < 2000, 3000);
    QVERIFY(Movie->Timer1->remainingTime() > TMovie::kIntroMs - 3000);

    // C: off and on, on the real window too.
    QTest::keyClick(keys, Qt::Key_C);
    QVERIFY(!Movie->subtitlesBox->isChecked());
    QTest::qWait(300);
    QVERIFY(Movie->subtitles->isHidden());

    QTest::keyClick(keys, Qt::Key_Escape);
    QVERIFY(!Movie->isVisible());
    QCOMPARE(env.scalar("SELECT progress FROM accounts WHERE ID = :id", {{"id", id}}).toInt(), 1);
}

TRIVESTA_TEST_MAIN(TestIntroPlay)
#include "tst_introplay.moc"
