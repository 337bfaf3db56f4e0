// The intro window: its layout, the natural end, the skip by link and by Esc, that the end
// step runs once for each showing; pause and replay, and the subtitles and their switch.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>

#include "accounts/Unit2.h"
#include "support/TestEnv.h"
#include "textbook/Unit4.h"
#include "textbook/Unit7.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "widgets/Skin.h"

namespace {

// What the sign-in does for a learner who has not seen the introduction.
int startIntro(TestEnv& env, int stored = 0) {
    const int id = env.addAccount("novice", "secret", stored);
    env.start();
    Authorization->current_user = {id, 0, stored};
    Movie->Show();
    Windows::requests().startIntro();
    return id;
}

// What the reader was last told without the focus moving.
QString announced() {
    auto* a = Movie->findChild<QWidget*>("announcer", Qt::FindDirectChildrenOnly);
    return a ? a->accessibleName() : QString();
}

// A key as a Latin or a Russian layout sends it.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods = {}) {
    const bool cyrillic = key >= 0x0400 && key <= 0x04FF;
    const QString text = key == Qt::Key_Space ? " " : cyrillic ? QString(QChar(key)) : "";
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key(key), text, mods);
}

bool scriptSaysPaused(const QString& script) {
    return script.trimmed().endsWith("(true)");
}

int storedProgress(TestEnv& env, int id) {
    return env.scalar("SELECT progress FROM accounts WHERE ID = :id", {{"id", id}}).toInt();
}

}  // namespace

class TestMovie : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Skin::apply(*qApp); }  // the program's own look and fonts
    void layout();
    void end_data();
    void end();
    void otherKeysDoNothing();
    void keys_data();
    void keys();
    void pauseHoldsTheTimer();
    void subtitlesFollowTheVideo();
    void subtitleSwitch();
    void oddCues();
    void noSubtitles_data();
    void noSubtitles();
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
    QCOMPARE(img.pixelColor(1, 320), QColor(Qt::black));
    QCOMPARE(img.pixelColor(220, 150), QColor(Qt::black));

    // The strip under the video: each control inside the window, its text whole, none on
    // another, in the order Tab takes them; the subtitles on from the start.
    const QList<QWidget*> strip{Movie->pauseButton, Movie->replayButton, Movie->sWebLabel1,
                                Movie->findChild<QLabel*>("skipKey"), Movie->subtitlesBox};
    for (int i = 0; i < strip.size(); ++i) {
        QWidget* w = strip[i];
        QVERIFY(w);
        QVERIFY2(QRect(0, 0, 440, 325).contains(w->geometry()), qPrintable(w->objectName()));
        QVERIFY2(w->geometry().top() >= 312 - 1, qPrintable(w->objectName()));
        if (i > 0)
            QVERIFY2(strip[i - 1]->geometry().right() < w->geometry().left(),
                     qPrintable(QString("%1 %2")
                                    .arg(strip[i - 1]->geometry().right())
                                    .arg(w->geometry().left())));
    }
    for (const char* t : {"Пауза (Пробел)", "Дальше (Пробел)"})
        QVERIFY(Movie->fontMetrics().horizontalAdvance(t) <= Movie->pauseButton->width());
    QVERIFY(Movie->subtitlesBox->sizeHint().width() <= Movie->subtitlesBox->width());
    Movie->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Movie));
    Movie->pauseButton->setFocus();
    for (QWidget* next : std::initializer_list<QWidget*>{Movie->replayButton, Movie->sWebLabel1,
                                                         Movie->subtitlesBox, Movie->pauseButton}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QVERIFY(Movie->subtitlesBox->isChecked());
    // Their keys, for the reader too.
    QCOMPARE(Movie->sWebLabel1->accessibleDescription(), QString("Клавиша Esc"));
    QCOMPARE(Movie->pauseButton->accessibleDescription(), QString("Клавиша Пробел"));
    QCOMPARE(Movie->replayButton->accessibleDescription(), QString("Клавиша R"));
    QCOMPARE(Movie->subtitlesBox->accessibleDescription(), QString("Клавиша C"));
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
    for (Qt::Key k : {Qt::Key_Enter, Qt::Key_Q, Qt::Key_Backspace, Qt::Key_P})
        QTest::keyClick(Movie->webbrowser, k);
    QVERIFY(!Movie->paused());
    // Esc with a modifier still skips: only the key is looked at.
    QVERIFY(Movie->isVisible());
    QVERIFY(Movie->Timer1->isActive());
    QCOMPARE(storedProgress(env, id), 0);
    QTest::keyClick(Movie->webbrowser, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(!Movie->isVisible());
    QCOMPARE(storedProgress(env, id), 1);
}

void TestMovie::keys_data() {
    QTest::addColumn<QString>("target");  // the control with the focus
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("effect");
    const int none = Qt::NoModifier;
    QTest::newRow("Space on the page") << "viewer" << int(Qt::Key_Space) << none << "pause";
    // Not the link's own press: Space would skip the video the learner meant to pause.
    QTest::newRow("Space on the skip link") << "skip" << int(Qt::Key_Space) << none << "pause";
    QTest::newRow("Space on the subtitle box") << "box" << int(Qt::Key_Space) << none << "pause";
    QTest::newRow("Enter on the pause link") << "pause" << int(Qt::Key_Return) << none << "pause";
    QTest::newRow("R") << "viewer" << int(Qt::Key_R) << none << "replay";
    QTest::newRow("Shift+R") << "viewer" << int(Qt::Key_R) << int(Qt::ShiftModifier) << "replay";
    QTest::newRow("К on a Russian layout") << "pause" << 0x041A << none << "replay";
    QTest::newRow("Enter on the replay link") << "replay" << int(Qt::Key_Enter) << none << "replay";
    QTest::newRow("C") << "viewer" << int(Qt::Key_C) << none << "subtitles";
    QTest::newRow("С on a Russian layout") << "skip" << 0x0421 << none << "subtitles";
    QTest::newRow("Enter on the subtitle box")
        << "box" << int(Qt::Key_Return) << none << "subtitles";
    QTest::newRow("Ctrl+R") << "viewer" << int(Qt::Key_R) << int(Qt::ControlModifier) << "nothing";
    QTest::newRow("Alt+C") << "viewer" << int(Qt::Key_C) << int(Qt::AltModifier) << "nothing";
    QTest::newRow("Ctrl+Space") << "viewer" << int(Qt::Key_Space) << int(Qt::ControlModifier)
                                << "nothing";
}

void TestMovie::keys() {
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, effect);
    TestEnv env;
    const int id = startIntro(env);
    QVERIFY(QTest::qWaitForWindowExposed(Movie));
    QWidget* w = target == "viewer"   ? static_cast<QWidget*>(Movie->webbrowser)
                 : target == "skip"   ? static_cast<QWidget*>(Movie->sWebLabel1)
                 : target == "pause"  ? static_cast<QWidget*>(Movie->pauseButton)
                 : target == "replay" ? static_cast<QWidget*>(Movie->replayButton)
                                      : static_cast<QWidget*>(Movie->subtitlesBox);
    w->setFocus();
    QTest::qWait(150);
    Movie->setPlayPosition(20000);
    press(w, key, Qt::KeyboardModifiers(mods));

    // None of them ends the introduction.
    QVERIFY(Movie->isVisible());
    QCOMPARE(storedProgress(env, id), 0);
    const QStringList& scripts = Movie->webbrowser->scripts;
    const bool restarted = !scripts.filter("currentTime = 0").isEmpty();
    QCOMPARE(Movie->paused(), effect == "pause");
    QCOMPARE(Movie->Timer1->isActive(), effect != "pause");
    QCOMPARE(restarted, effect == "replay");
    QCOMPARE(Movie->subtitlesBox->isChecked(), effect != "subtitles");
    if (effect == "pause") {
        QVERIFY(scriptSaysPaused(scripts.last()));
        QCOMPARE(announced(), QString("Пауза"));
        QCOMPARE(Movie->pauseButton->accessibleName(), QString("Дальше"));
        QVERIFY(Movie->pauseButton->text().startsWith("Дальше"));
    } else if (effect == "replay") {
        QCOMPARE(Movie->playPosition(), 0);
        QVERIFY(Movie->Timer1->remainingTime() > TMovie::kIntroMs - 100);
        QCOMPARE(announced(), QString("Вступление сначала"));
    } else {
        QVERIFY(Movie->Timer1->remainingTime() <= TMovie::kIntroMs - 150);
        QCOMPARE(announced(), effect == "subtitles" ? QString("Субтитры выключены") : QString());
    }

    // The same key again undoes a pause or the switch.
    if (effect == "pause" || effect == "subtitles") {
        press(w, key, Qt::KeyboardModifiers(mods));
        QVERIFY(!Movie->paused());
        QVERIFY(Movie->Timer1->isActive());
        QVERIFY(Movie->subtitlesBox->isChecked());
        QCOMPARE(announced(),
                 effect == "pause" ? QString("Воспроизведение") : QString("Субтитры включены"));
        if (effect == "pause") QVERIFY(!scriptSaysPaused(scripts.last()));
    }
}

void TestMovie::pauseHoldsTheTimer() {
    TestEnv env;
    const int id = startIntro(env);
    QVERIFY(QTest::qWaitForWindowExposed(Movie));
    // A key held down pauses once.
    QTest::qWait(200);
    QTest::keyPress(Movie->webbrowser, Qt::Key_Space);
    for (int i = 0; i < 2; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
        QApplication::sendEvent(Movie->webbrowser, &repeat);
    }
    QTest::keyRelease(Movie->webbrowser, Qt::Key_Space);
    QVERIFY(Movie->paused());
    QVERIFY(!Movie->Timer1->isActive());
    // However long the pause, the window then waits for what was left of the video.
    QTest::qWait(1000);
    QTest::keyClick(Movie->webbrowser, Qt::Key_Space);
    QVERIFY(!Movie->paused());
    QVERIFY(Movie->Timer1->isActive());
    const int left = Movie->Timer1->remainingTime();
    QVERIFY2(left > TMovie::kIntroMs - 200 - 400 && left <= TMovie::kIntroMs - 200,
             qPrintable(QString::number(left)));

    // Paused, Esc still skips; the next showing starts with the full time, playing.
    QTest::keyClick(Movie->webbrowser, Qt::Key_Space);
    QTest::keyClick(Movie->pauseButton, Qt::Key_Escape);
    QVERIFY(!Movie->isVisible());
    QCOMPARE(storedProgress(env, id), 1);
    QCOMPARE(Movie->Timer1->interval(), TMovie::kIntroMs);
    QVERIFY(!Movie->positionTimer->isActive());
    // Hidden, it takes no keys.
    QTest::keyClick(Book, Qt::Key_Space);
    QVERIFY(!Movie->paused());
    Movie->Show();
    Windows::requests().startIntro();
    QVERIFY(!Movie->paused());
    QCOMPARE(Movie->pauseButton->accessibleName(), QString("Пауза"));
    QVERIFY(Movie->Timer1->remainingTime() > TMovie::kIntroMs - 100);
}

// Each cue of the course's subtitles, at its time: its text in the band over the foot of
// the video, below everything the slides say (their last 50 rows hold only a footer line),
// in at most two lines that hold it whole.
void TestMovie::subtitlesFollowTheVideo() {
    TestEnv env;
    startIntro(env);
    QVERIFY(QTest::qWaitForWindowExposed(Movie));
    QVERIFY(Movie->positionTimer->isActive());
    QLabel* band = Movie->subtitles;
    QVERIFY(band->isHidden());  // until the video tells where it is
    const QList<WebVtt::Cue>& cues = Movie->track().cues;
    QVERIFY(cues.size() > 10);
    const int lines = band->fontMetrics().lineSpacing();
    for (const WebVtt::Cue& c : cues) {
        Movie->setPlayPosition((c.startMs + c.endMs) / 2);
        QVERIFY2(band->isVisible(), qPrintable(c.text));
        QCOMPARE(band->text(), c.text);
        const QRect r = band->geometry();
        QVERIFY2(r.top() >= 313 - 50 && r.bottom() < 313, qPrintable(c.text));
        QVERIFY2(r.left() >= 0 && r.right() < 440, qPrintable(c.text));
        QVERIFY(qAbs(r.center().x() - 220) <= 1);
        QVERIFY2(band->heightForWidth(r.width()) <= r.height(), qPrintable(c.text));
        QVERIFY2(r.height() <= 2 * lines + 8, qPrintable(c.text));
    }
    // Between cues (as between slides), before the first and with no video: nothing.
    qint64 gap = -1;
    for (int i = 1; i < cues.size() && gap < 0; ++i)
        if (cues[i].startMs > cues[i - 1].endMs) gap = (cues[i].startMs + cues[i - 1].endMs) / 2;
    QVERIFY(gap > 0);
    for (qint64 ms : {qint64(0), gap, qint64(60000), qint64(-1)}) {
        Movie->setPlayPosition(ms);
        QVERIFY2(band->isHidden(), qPrintable(QString::number(ms)));
    }
    // Visible on the black window, light on dark.
    Movie->setPlayPosition(1000);
    const QImage img = Movie->grab().toImage();
    const QRect r = band->geometry();
    QCOMPARE(img.pixelColor(r.left() + 2, r.center().y()).lightness() < 40, true);
}

void TestMovie::subtitleSwitch() {
    TestEnv env;
    startIntro(env);
    QVERIFY(QTest::qWaitForWindowExposed(Movie));
    Movie->setPlayPosition(1000);
    QCOMPARE(Movie->subtitles->text(), QString("Здравствуйте!"));
    QVERIFY(Movie->subtitles->isVisible());
    // By the mouse.
    QTest::mouseClick(Movie->subtitlesBox, Qt::LeftButton, {},
                      QPoint(6, Movie->subtitlesBox->height() / 2));
    QVERIFY(!Movie->subtitlesBox->isChecked());
    QVERIFY(Movie->subtitles->isHidden());
    QCOMPARE(announced(), QString("Субтитры выключены"));
    Movie->setPlayPosition(3000);
    QVERIFY(Movie->subtitles->isHidden());
    // By its key: the cue of the moment at once.
    QTest::keyClick(Movie->webbrowser, Qt::Key_C);
    QVERIFY(Movie->subtitles->isVisible());
    QVERIFY(Movie->subtitles->text().startsWith("Вас приветствует"));
    QCOMPARE(announced(), QString("Субтитры включены"));

    // The links by the mouse: pause and go on, from the start.
    QTest::mouseClick(Movie->pauseButton, Qt::LeftButton, {}, Movie->pauseButton->rect().center());
    QVERIFY(Movie->paused());
    QTest::mouseClick(Movie->pauseButton, Qt::LeftButton, {}, Movie->pauseButton->rect().center());
    QVERIFY(!Movie->paused());
    QTest::mouseClick(Movie->replayButton, Qt::LeftButton, {},
                      Movie->replayButton->rect().center());
    QCOMPARE(Movie->playPosition(), 0);
    QVERIFY(Movie->subtitles->isHidden());
    QVERIFY(Movie->isVisible());
}

// Cues no one should write, in a file someone may: they stay inside the window.
void TestMovie::oddCues() {
    TestEnv env;
    const int id = env.addAccount("novice", "secret", 0);
    env.start();
    QTemporaryDir content;
    QVERIFY(QDir().mkpath(content.filePath("content/video")));
    QFile f(content.filePath("content/video/intro.vtt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("WEBVTT\n\n00:00.000 --> 00:01.000\n" + QByteArray(300, 'w') +
            "\n\n00:01.000 --> 00:02.000\n" + QByteArray("строка\n").repeated(40));
    f.close();
    path = content.path();
    Authorization->current_user = {id, 0, 0};
    Movie->Show();
    Windows::requests().startIntro();
    QVERIFY(QTest::qWaitForWindowExposed(Movie));
    for (qint64 ms : {500, 1500}) {
        Movie->setPlayPosition(ms);
        QVERIFY(Movie->subtitles->isVisible());
        QVERIFY2(QRect(0, 0, 440, 313).contains(Movie->subtitles->geometry()),
                 qPrintable(QString::number(ms)));
    }
}

void TestMovie::noSubtitles_data() {
    QTest::addColumn<QByteArray>("file");  // null: no file at all
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("shownAt1500");
    QTest::newRow("missing") << QByteArray()
                             << "Субтитры вступления не показаны: нет файла .*intro.vtt"
                             << "";
    QTest::newRow("not WebVTT") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nА\n")
                                << "Субтитры вступления не показаны: первая строка не «WEBVTT»"
                                << "";
    QTest::newRow("no cue") << QByteArray("WEBVTT\n") << "нет ни одной реплики"
                            << "";
    QTest::newRow("one cue broken, the other shown")
        << QByteArray("WEBVTT\n\n00:00.000 --> 00:xx.000\nА\n\n00:01.000 --> 00:02.000\nБ\n")
        << "intro.vtt: строка 3: неверное время .* \\(пропущено\\)"
        << "Б";
}

// A broken or missing file: the intro plays and ends as ever, without subtitles, with a note
// in the log; the switch is greyed.
void TestMovie::noSubtitles() {
    QFETCH(QByteArray, file);
    QFETCH(QString, logged);
    QFETCH(QString, shownAt1500);
    TestEnv env;
    const int id = env.addAccount("novice", "secret", 0);
    env.start();
    QTemporaryDir content;
    QVERIFY(QDir().mkpath(content.filePath("content/video")));
    if (!file.isNull()) {
        QFile f(content.filePath("content/video/intro.vtt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    path = content.path();
    Authorization->current_user = {id, 0, 0};
    Movie->Show();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
    Windows::requests().startIntro();
    QVERIFY(QTest::qWaitForWindowExposed(Movie));

    Movie->setPlayPosition(1500);
    QCOMPARE(Movie->subtitles->isVisible(), !shownAt1500.isEmpty());
    QCOMPARE(Movie->subtitlesBox->isEnabled(), !shownAt1500.isEmpty());
    if (shownAt1500.isEmpty()) {
        QVERIFY(!Movie->subtitlesBox->toolTip().isEmpty());
        QTest::keyClick(Movie->webbrowser, Qt::Key_C);
        QVERIFY(Movie->subtitles->isHidden());
    } else {
        QCOMPARE(Movie->subtitles->text(), shownAt1500);
    }
    QVERIFY(Movie->isVisible());
    QTest::keyClick(Movie->webbrowser, Qt::Key_Escape);
    QVERIFY(!Movie->isVisible());
    QCOMPARE(storedProgress(env, id), 1);
    QVERIFY(env.boxes.isEmpty());
}

TRIVESTA_TEST_MAIN(TestMovie)
#include "tst_movie.moc"
