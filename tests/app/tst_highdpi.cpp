// Every window at the scale it runs with (QT_SCALE_FACTOR): no text cut by its control.
// With TRIVESTA_SHOTS set to a folder, each window is also photographed there.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>

#include "accounts/Unit2.h"
#include "admin/NewPassword.h"
#include "admin/Unit10.h"
#include "data/Unit6.h"
#include "review/Repetition.h"
#include "support/Driving.h"
#include "support/TestEnv.h"
#include "textbook/BookSearch.h"
#include "textbook/Unit7.h"
#include "trainer/RepetitionWindow.h"
#include "trainer/Unit8.h"
#include "ui/Windows.h"
#include "widgets/Skin.h"

namespace {

// The room a control gives its text, and the text's own size, in the control's font.
struct Fit {
    // These two sizes settle whether the text fits its own control. The rectangle below also has a
    // position, so it can be followed through the parents that might cut it.
    QSize room, need;
    QRect text;  // where the text lands, in the control's coordinates
};

// Measures what can be taken as plain text, in labels and buttons. An empty result means skip: it
// covers other widgets, empty texts, and labels that wrap or hold rich text, for which one
// unwrapped size says nothing.
std::optional<Fit> textFit(QWidget* w) {
    const QFontMetrics fm = w->fontMetrics();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || l->wordWrap() || Qt::mightBeRichText(l->text())) return {};
        const QRect room =
            l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QString text = QString(l->text()).remove(QLatin1Char('&'));
        // The huge rectangle keeps the text from being limited, so only its own line breaks shape
        // it. Just the size is used; the position comes from alignedRect below.
        const QSize need =
            fm.boundingRect(QRect(0, 0, 100000, 100000), int(l->alignment()), text).size();
        return Fit{room.size(), need,
                   QStyle::alignedRect(l->layoutDirection(), l->alignment(), need, room)};
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return {};
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        // A check box loses room to its square, so the style is asked for that kind's contents
        // area; other buttons are measured as push buttons.
        const bool box = qobject_cast<QCheckBox*>(b) != nullptr;
        const QRect room = b->style()->subElementRect(
            box ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &opt, b);
        // An & marks the shortcut letter and takes no room: "&Да" is drawn as "Да".
        const QSize need(fm.horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))),
                         fm.height());
        // A text wider than the room sticks out on both sides instead of being trimmed: with a
        // room 80 wide from x = 10 and a text of 100, it starts at 10 + 40 - 50 = 0. That lets the
        // check against the parents see it.
        return Fit{room.size(), need,
                   QStyle::alignedRect(b->layoutDirection(), Qt::AlignCenter, need, room)};
    }
    return {};
}

void photograph(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TRIVESTA_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QTest::qWait(300);  // let it paint
    QPixmap shot;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // What the X server shows, frame and all.
        const QRect f = w->frameGeometry();
        // Window 0 stands for the whole screen, so the frame's position picks the part to copy.
        // The other branch renders the widget itself, without the frame.
        shot = w->screen()->grabWindow(0, f.x(), f.y(), f.width(), f.height());
    } else {
        shot = w->grab();
    }
    // The scale leads the file name, so runs at different scales into one folder do not overwrite
    // each other: 1.5-Main.png lies beside 1-Main.png.
    const QString scale = QString::number(w->devicePixelRatioF());
    QVERIFY(shot.save(QDir(dir).filePath(scale + "-" + name + ".png")));
}

}  // namespace

class TestHighDpi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The program's own fonts and style sheet, as it starts with them.
    void initTestCase() { Skin::apply(*qApp); }

    void windows_data() {
        // The name goes to windowNamed(), except "Box", which windows() builds itself. The state
        // picks what is prepared before the window opens and what is done in it afterwards; an
        // empty one leaves it as it opens.
        QTest::addColumn<QString>("win");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("dark");
        for (const char* w :
             {"Main", "Authorization", "Registration", "Movie", "Correct", "Infoprof",
              "testredaktor", "Password", "Trenazher", "BookSearch", "BankImport", "BankExport",
              "Review", "History", "Statistics", "ClassWindow", "NewPassword"})
            QTest::newRow(w) << QString::fromLatin1(w) << QString() << false;
        QTest::newRow("Book, start panel") << "Book"
                                           << "start" << false;
        QTest::newRow("Book, test panel") << "Book"
                                          << "test" << false;
        QTest::newRow("Trenazher, wrong answer") << "Trenazher"
                                                 << "wrong" << false;
        QTest::newRow("Repetition, question answered wrong") << "Repetition"
                                                             << "question" << false;
        QTest::newRow("Repetition, task answered right") << "Repetition"
                                                         << "task" << false;
        QTest::newRow("Authorization, refused") << "Authorization"
                                                << "refused" << false;
        QTest::newRow("Box") << "Box" << QString() << false;
        // The dark look of the windows a learner sees once signed in, and its boxes.
        for (const char* w :
             {"Book", "Infoprof", "Trenazher", "BookSearch", "Review", "History", "Box"})
            QTest::newRow(qPrintable(QString::fromLatin1(w) + ", dark"))
                << QString::fromLatin1(w) << QString() << true;
        QTest::newRow("Book, start panel, dark") << "Book"
                                                 << "start" << true;
        QTest::newRow("Book, test panel, dark") << "Book"
                                                << "test" << true;
        QTest::newRow("Trenazher, wrong answer, dark") << "Trenazher"
                                                       << "wrong" << true;
        QTest::newRow("Repetition, question answered wrong, dark") << "Repetition"
                                                                   << "question" << true;
        QTest::newRow("Authorization, refused, dark") << "Authorization"
                                                      << "refused" << true;
    }
    void windows() {
        QFETCH(QString, win);
        QFETCH(QString, state);
        QFETCH(bool, dark);
        TestEnv env;
        const int id = env.addAccount("learner", "secret", 2);
        env.start();
        // Signs the learner in by filling the fields directly instead of going through the form;
        // progress repeats the 2 given to addAccount.
        auto& u = Authorization->current_user;
        u.user_id = id;
        u.progress = 2;
        u.glava = 1;
        exam_mode = false;
        // Mistakes are stored before the window is looked up and shown, so that a question or a
        // task is waiting when it opens.
        if (state == "question") {
            // The longest question of chapter 1, for the most text to fit.
            const qint64 q =
                env.scalar(
                       "SELECT id_test FROM test WHERE glava = 1 ORDER BY "
                       "length(vopros_test) + length(a) + length(b) + length(c) DESC LIMIT 1")
                    .toLongLong();
            env.sql("UPDATE test SET page = 12 WHERE id_test = :q", {{"q", q}});
            Repetition::addAttemptMistakes(DM->ADOConnection_base, id, failedAttempt(env, id, {q}),
                                           QDateTime::currentDateTimeUtc());
        }
        // Command 3 is used again below, where the right answer is read from the same row; the two
        // numbers have to agree.
        if (state == "task")
            Repetition::addMistakes(DM->ADOConnection_base, id, Repetition::Kind::Task, {3},
                                    Repetition::Origin::Trainer, QDateTime::currentDateTimeUtc());
        Skin::setDark(*qApp, dark);
        // The look belongs to the application, not to one window. A failed check returns from this
        // function early, and the destructor still puts the light look back, so the next row does
        // not start dark.
        struct Light {
            ~Light() { Skin::setDark(*qApp, false); }
        } light;
        std::unique_ptr<QMessageBox> box;
        if (win == "Box")
            box = std::make_unique<QMessageBox>(QMessageBox::Question, "Подтверждение",
                                                "Прервать тест? Ответы этого теста не сохранятся.",
                                                QMessageBox::Yes | QMessageBox::No);
        QWidget* w = box ? box.get() : windowNamed(win);
        QVERIFY(w);
        // The box is shown with show(), not exec(), which would hold the test here until the box
        // was closed.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        if (state == "refused") Authorization->showMessage(TAuthorization::refusedText(), true);
        if (win == "Book") Book->Timer1Timer();  // the clock shows the time
        if (state == "start") Book->showPanel(TBook::Panel::Start);
        if (state == "test") {
            Book->showPanel(TBook::Panel::Start);
            click(Book->sButton5);
            QTest::keyClick(Book->sDBMemo1, Qt::Key_C);  // a chosen answer shows
        }
        if (state == "wrong") {
            click(Trenazher->sButton1);
            // The timer's handler is called 75 times by hand, so the test does not wait for real
            // time to pass.
            for (int i = 0; i < 75; ++i) Trenazher->Timer1Timer();
            QTest::keyClicks(Trenazher->Edit1, "LS -LA");
            QTest::keyClick(Trenazher->Edit1, Qt::Key_Return);
            QVERIFY(Trenazher->sLabel6->isVisible());
        }
        if (state == "question") {
            // Nothing checks the type here, so a row with this state has to name Repetition as its
            // window.
            auto* r = static_cast<TRepetition*>(w);
            // The question on screen is looked up by its text, and its letter becomes an index: C
            // gives 2, so option 0 is pressed. Only when A is right, index 0, is option 1 pressed
            // instead. Either way the answer is wrong.
            const int right = int(QString("ABCDE").indexOf(
                env.scalar("SELECT pravilno FROM test WHERE vopros_test = :q",
                           {{"q", r->promptLabel->text()}})
                    .toString()));
            click(r->optionButtons[right == 0 ? 1 : 0]);
            QVERIFY(r->rereadButton->isVisible() && r->nextButton->isVisible());
        }
        if (state == "task") {
            auto* r = static_cast<TRepetition*>(w);
            QTest::keyClicks(r->commandEdit,
                             env.scalar("SELECT command FROM commands WHERE id = 3").toString());
            QTest::keyClick(r->commandEdit, Qt::Key_Return);
            QVERIFY(r->knowButton->isVisible() && r->dontKnowButton->isVisible());
        }
        // The window keeps its size in logical pixels; the screen gets more of them.
        const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
        // Qt multiplies QT_SCALE_FACTOR by the screen's own ratio, so this equality needs a screen
        // whose ratio is 1.
        QCOMPARE(w->devicePixelRatioF(), scale);

        int checked = 0;
        for (QWidget* c : w->findChildren<QWidget*>()) {
            // findChildren also returns children that are windows of their own. They do not lie
            // inside w, so its edges say nothing about their text.
            if (!c->isVisible() || c->window() != w) continue;
            const auto fit = textFit(c);
            if (!fit) continue;
            ++checked;
            const QString what = QStringLiteral("%1 «%2»: room %3×%4, text %5×%6")
                                     .arg(c->objectName(), c->property("text").toString())
                                     .arg(fit->room.width())
                                     .arg(fit->room.height())
                                     .arg(fit->need.width())
                                     .arg(fit->need.height());
            // Advances are rounded up to whole pixels; the last one is side bearing, not ink.
            QVERIFY2(fit->need.width() <= fit->room.width() + 1, qPrintable(what));
            // A line may lose a pixel of its leading, never a stroke of a letter.
            QVERIFY2(fit->need.height() <= fit->room.height() + 2, qPrintable(what));
            // The text is not cut by any control it lies in, nor by the window, give or
            // take a pixel of its edge.
            const QRect text = fit->text.adjusted(1, 1, -1, -1);
            // Inside a scrolling window, the content is whole; scrolling shows the rest.
            for (QWidget* p = c; p != w && p->objectName() != "screenFitContent";
                 p = p->parentWidget()) {
                // Moves the text into the coordinates of each parent in turn, up to w. A text 30
                // wide at the left of a label at x = 190 covers 191 to 218 once a pixel is trimmed
                // from each side. A parent 200 wide ends at 199, so the check fails there even if
                // the label is wide enough.
                const QRect inP(c->mapTo(p->parentWidget(), text.topLeft()), text.size());
                QVERIFY2(p->parentWidget()->rect().contains(inP),
                         qPrintable(what + " is cut by " + p->parentWidget()->objectName()));
            }
        }
        // Without this, a window whose controls were all skipped would pass with nothing measured.
        // Movie is let through even with no measurable text.
        QVERIFY(checked > 0 || win == "Movie");
        // The whole frame on the screen, title bar included.
        const QRect area = w->screen()->availableGeometry();
        const QRect frame = w->frameGeometry();
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1: frame %2,%3 %4×%5 on %6×%7")
                                                      .arg(win)
                                                      .arg(frame.x())
                                                      .arg(frame.y())
                                                      .arg(frame.width())
                                                      .arg(frame.height())
                                                      .arg(area.width())
                                                      .arg(area.height())));
        // Comes last, so a row that failed a check above has already returned and leaves no
        // picture. The parts build names such as Book-test-dark.
        photograph(w, win + (state.isEmpty() ? QString() : "-" + state) + (dark ? "-dark" : ""));
    }
};

TRIVESTA_TEST_MAIN(TestHighDpi)
#include "tst_highdpi.moc"
