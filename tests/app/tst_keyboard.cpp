// Keyboard and screen-reader use of every window: focus order, names, Enter, Escape, answer keys.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

#include "accounts/Unit2.h"
#include "accounts/Unit5.h"
#include "admin/NewPassword.h"
#include "admin/Unit10.h"
#include "data/Unit6.h"
#include "review/Repetition.h"
#include "support/Driving.h"
#include "support/TestEnv.h"
#include "textbook/BookSearch.h"
#include "textbook/Unit7.h"
#include "trainer/Unit8.h"
#include "ui/Session.h"
#include "ui/Windows.h"

namespace {

// The controls Tab visits, in order, from the window itself.
QStringList focusChain(QWidget* win) {
    // Walks Qt's focus chain, which is a ring: starting from the window it passes each widget once
    // and comes back to the window, where the walk ends. The result holds object names, so a
    // control must have one to be told apart in the expected lists.
    QStringList names;
    QWidget* w = win;
    // The bound only keeps a chain that never returns to the window from hanging the test;
    // normally the break below ends the loop.
    for (int n = 0; n < 1000; ++n) {
        w = w->nextInFocusChain();
        if (w == win) break;
        // An editable combo box is visited through its edit; the box names the stop.
        QWidget* stop = qobject_cast<QComboBox*>(w->parentWidget()) ? w->parentWidget() : w;
        // A widget with a focus proxy is passed over; Tab lands on the proxy.
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->window() == win &&
            w->isVisibleTo(win) && w->isEnabled() &&
            (names.isEmpty() || names.last() != stop->objectName()))
            names << stop->objectName();
    }
    // Neighbouring stops with the same name were added once, so a combo box and the edit inside it
    // make a single entry. The same name further along the chain would be listed again.
    return names;
}

// Shows the window and makes it the active one, so keys reach its focused control.
void activate(QWidget* w) {
    // Keyboard focus takes effect only in the active window, so hasFocus() checks in the tests
    // depend on this wait. QVERIFY returns from the function it stands in, which is why this
    // helper and openTestPanel return void.
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Brings the textbook to a running test on chapter 1 without going through the sign-in window: the
// account's id is written straight into current_user. The user fields and exam_mode are set before
// sButton5 is clicked, because that click builds the question set. Callers count on the ten
// records checked at the end.
void openTestPanel(TestEnv& env) {
    const int id = env.addAccount("learner", "secret", 2);
    env.start();
    auto& u = Authorization->current_user;
    u.user_id = id;
    u.progress = 2;
    u.glava = 1;
    exam_mode = false;
    activate(Book);
    Book->showPanel(TBook::Panel::Start);
    click(Book->sButton5);
    QVERIFY(Book->stestpanel->isVisible());
    QCOMPARE(DM->ADOTtemp_test->RecordCount(), 10);
}

// A key press as a keyboard layout sends it: the key code and its text (Cyrillic too).
void press(QWidget* w, int key) {
    // The text is given explicitly because a Cyrillic key has no ASCII form to derive it from. It
    // is lower case because no Shift is reported: 0x0424 is sent with the text "ф", Qt::Key_A with
    // "a", and a digit is unchanged.
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key(key), QString(QChar(key).toLower()),
                        Qt::NoModifier);
}

// Reads the current record of the table, so the result depends on where MoveTo or the last
// navigation key left it. A question without an answer gives an empty string.
QString chosenNow() {
    return DM->ADOTtemp_test->FieldByName("vashotvet").AsString();
}

}  // namespace

// Drives the real windows through their global pointers or through windowNamed. Each test builds
// its own TestEnv and calls start() before it touches a window, so no test relies on the state
// another one left. The _data slots supply rows to the test of the same name.
class TestKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Tab follows reading order: top to bottom, left to right within a row.
    void tabOrder_data() {
        // The first column is the key given to windowNamed, the second the state to bring the
        // window into before the walk, the third the exact list focusChain must return. An empty
        // panel leaves the window as start() set it up.
        QTest::addColumn<QString>("win");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("start") << "Main"
                               << "" << QStringList{"sButton1", "sButton4", "sButton2"};
        QTest::newRow("sign-in") << "Authorization"
                                 << ""
                                 << QStringList{"sEdit1", "sEdit2", "sButton1", "sButton3",
                                                "sButton2"};
        QTest::newRow("registration")
            << "Registration"
            << "" << QStringList{"sEdit1", "sEdit2",     "sEdit3",   "sEdit4",
                                 "sEdit5", "sCheckBox1", "sButton1", "sButton2"};
        QTest::newRow("intro") << "Movie"
                               << ""
                               << QStringList{"pauseButton", "replayButton", "sWebLabel1",
                                              "subtitlesBox"};
        QTest::newRow("help") << "Correct"
                              << "" << QStringList{"sButton1"};
        // Controls on closed panels are absent here because focusChain leaves out what is not
        // visible to the window. The two rows below open a panel, and its controls then appear
        // between sButton11 and sButton6.
        QTest::newRow("textbook") << "Book"
                                  << ""
                                  << QStringList{"tree",       "sButton11", "sButton6", "sButton9",
                                                 "searchEdit", "sButton7",  "sButton8", "sButton10",
                                                 "sButton3",   "sButton4",  "darkBox"};
        // Differs from the plain textbook row only by sButton5, the button openTestPanel clicks to
        // begin a test.
        QTest::newRow("textbook, start panel")
            << "Book"
            << "start" << QStringList{"tree",      "sButton11",  "sButton5", "sButton6",
                                      "sButton9",  "searchEdit", "sButton7", "sButton8",
                                      "sButton10", "sButton3",   "sButton4", "darkBox"};
        // The question memo comes first, then the five answers in the order A to E, then the
        // buttons and the grid of questions. Inserting a control on this panel means changing this
        // list at the same place.
        QTest::newRow("textbook, test panel")
            << "Book"
            << "test"
            << QStringList{"tree",     "sButton11", "sDBMemo1", "sDBMemo2",   "sDBMemo3",
                           "sDBMemo4", "sDBMemo5",  "sDBMemo6", "sButton1",   "nextQuestionButton",
                           "DBGrid1",  "sButton6",  "sButton9", "searchEdit", "sButton7",
                           "sButton8", "sButton10", "sButton3", "sButton4",   "darkBox"};
        QTest::newRow("trainer") << "Trenazher"
                                 << "" << QStringList{"sButton1", "sDBMemo1"};
        // Starting the game brings Edit1 into the order between the button and the memo; the row
        // above checks that it is no stop before that.
        QTest::newRow("trainer, playing") << "Trenazher"
                                          << "play" << QStringList{"sButton1", "Edit1", "sDBMemo1"};
        QTest::newRow("profile") << "Infoprof"
                                 << ""
                                 << QStringList{"sDBEdit2", "sDBEdit1", "sDBEdit3", "sDBGrid1",
                                                "sButton1", "sButton2", "sButton3"};
        // One flat list covers the whole window, so a new editor control has to be added at the
        // position Tab reaches it, not at the end. Combo boxes are listed by their own names, even
        // where Tab lands on an inner edit.
        QTest::newRow("administration")
            << "testredaktor"
            << ""
            << QStringList{"DBGrid1",    "sDBComboBox3", "sDBMemo1", "sDBMemo2",     "sDBMemo3",
                           "sDBMemo4",   "sDBMemo5",     "sDBMemo6", "sDBComboBox1", "sDBComboBox2",
                           "anchorEdit", "sDBGrid1",     "sDBEdit1", "sDBEdit2",     "sDBEdit3",
                           "sDBGrid2",   "sDBEdit4",     "sButton4", "sButton10",    "sButton5",
                           "sButton1",   "sButton11",    "sButton3", "sButton2",     "sEdit2",
                           "sComboBox1", "sEdit1",       "sButton9", "sSpinEdit1",   "sButton7",
                           "sButton8",   "sButton6"};
        QTest::newRow("administrator password") << "Password"
                                                << "" << QStringList{"sEdit1", "sButton1"};
        QTest::newRow("textbook search") << "BookSearch"
                                         << "" << QStringList{"query", "findButton", "results"};
        QTest::newRow("question import")
            << "BankImport"
            << "" << QStringList{"fileEdit",   "chooseButton", "formatBox",    "encodingBox",
                                 "chapterBox", "previewList",  "importButton", "cancelButton"};
        QTest::newRow("question export")
            << "BankExport"
            << "" << QStringList{"scopeBox",     "formatBox",    "fileEdit",
                                 "chooseButton", "exportButton", "cancelButton"};
        QTest::newRow("review") << "Review"
                                << "" << QStringList{"attemptList", "answersView", "closeButton"};
        // qt_tabwidget_tabbar is the object name Qt itself gives to the tab bar inside a
        // QTabWidget, so it is not to be found in the window's own code.
        QTest::newRow("history") << "History"
                                 << ""
                                 << QStringList{"attemptsTable", "qt_tabwidget_tabbar",
                                                "closeButton"};
        // The questions page first: its tabs, the chapter filter above the table, the table.
        QTest::newRow("statistics")
            << "Statistics"
            << "" << QStringList{"qt_tabwidget_tabbar", "cbChapter", "sbMinAsked", "gridQuestions"};
        // The class: the group, the text filter, the frozen names, the tests.
        QTest::newRow("class") << "ClassWindow"
                               << "" << QStringList{"cbGroup", "edFind", "gridNames", "gridTests"};
        // A question due: its five answers, then Close (the verdict's buttons come later).
        QTest::newRow("repetition")
            << "Repetition"
            << "question"
            << QStringList{"optionA", "optionB", "optionC", "optionD", "optionE", "closeButton"};
        QTest::newRow("new password")
            << "NewPassword"
            << "" << QStringList{"edOld", "edNew", "edRepeat", "btnOk", "btnCancel"};
    }
    void tabOrder() {
        QFETCH(QString, win);
        QFETCH(QString, panel);
        QFETCH(QStringList, order);
        TestEnv env;
        env.start();
        // The state is set after start() and before the walk. A panel word without a branch here
        // would silently test the window in its initial state.
        if (panel == "start") Book->showPanel(TBook::Panel::Start);
        if (panel == "test") Book->showPanel(TBook::Panel::Test);
        if (panel == "play") click(Trenazher->sButton1);
        if (panel == "question") {
            // The account is made only for this row, and the session is pointed at it so that the
            // mistake recorded below belongs to the current user.
            Session::current().user.user_id = env.addAccount("learner", "secret", 3);
            Session::current().user.progress = 3;
            const int id = Session::current().user.user_id;
            // Makes one question due: a failed attempt is stored for the lowest id_test of chapter
            // 1, then its mistakes are entered for repetition as of now. This happens before
            // windowNamed is called, and without a due question the five options would have
            // nothing to show.
            Repetition::addAttemptMistakes(
                DM->ADOConnection_base, id,
                failedAttempt(
                    env, id,
                    {env.scalar("SELECT min(id_test) FROM test WHERE glava = 1").toLongLong()}),
                QDateTime::currentDateTimeUtc());
        }
        QWidget* w = windowNamed(win);
        QVERIFY(w);
        // The window need not be on the screen for this: focusChain asks isVisibleTo(win), which
        // tells whether a control would be seen if the window were shown.
        QCOMPARE(focusChain(w), order);
    }

    // Every control a screen reader can land on has a name.
    void accessibleNames_data() {
        QTest::addColumn<QString>("win");
        for (const char* w :
             {"Main", "Authorization", "Registration", "Movie", "Correct", "Book", "Trenazher",
              "Infoprof", "testredaktor", "Password", "BookSearch", "BankImport", "BankExport",
              "Review", "History", "Statistics", "NewPassword"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    // Searches all descendants instead of the focus chain. isHidden() looks only at the control's
    // own flag, so a control that is merely inside a closed panel is checked too, without opening
    // that panel.
    void accessibleNames() {
        QFETCH(QString, win);
        TestEnv env;
        env.start();
        QWidget* w = windowNamed(win);
        QVERIFY(w);
        int checked = 0;
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (!(c->focusPolicy() & Qt::TabFocus) || c->focusProxy() || c->isHidden() ||
                c->window() != w)
                continue;
            // The climb starts at the parent, so a combo box does not count as being inside itself
            // and is still checked. Of the widgets within one, only its line edit is kept.
            bool inCombo = false;
            for (QWidget* p = c->parentWidget(); p && p != w; p = p->parentWidget())
                inCombo = inCombo || qobject_cast<QComboBox*>(p);
            if (inCombo && !qobject_cast<QLineEdit*>(c)) continue;  // the box's popup list
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            QVERIFY(a);
            const QString name = a->text(QAccessible::Name).trimmed();
            // Trimmed first, so a name made of spaces counts as missing. The message gives the
            // class as well, since the object name may be empty.
            QVERIFY2(!name.isEmpty(), qPrintable(c->objectName() + " " +
                                                 c->metaObject()->className() + " has no name"));
            // A control that answers with the window's key tells the listener nothing about
            // itself, so such a name fails like an empty one.
            QVERIFY2(name != win, qPrintable(c->objectName() + " is named by its window"));
            ++checked;
        }
        // Without this a window whose controls were all filtered out above would pass with nothing
        // checked.
        QVERIFY(checked > 0);
    }

    // accessibleNames only demands that a name exists; this pins the actual words for a few
    // controls. The texts are compared exactly, so rewording a label means changing it here too.
    void namesSaySomething() {
        TestEnv env;
        env.start();
        auto name = [](QWidget* w) {
            return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        };
        QCOMPARE(name(Authorization->sEdit1), QStringLiteral("Логин"));
        QCOMPARE(name(Authorization->sEdit2), QStringLiteral("Пароль"));
        QCOMPARE(name(Book->sButton7), QStringLiteral("Назад"));
        // The answers start at sDBMemo2, since sDBMemo1 holds the question: A is sDBMemo2 and E is
        // sDBMemo6. answerKeys uses the same mapping.
        QCOMPARE(name(Book->sDBMemo2), QStringLiteral("Ответ A"));
        QCOMPARE(name(Trenazher->Edit1), QStringLiteral("Команда"));
        // The description has to mention the Cyrillic key that picks this answer as well;
        // answerKeys checks that Ф really chooses A.
        QVERIFY(QAccessible::queryAccessibleInterface(Book->sDBMemo2)
                    ->text(QAccessible::Description)
                    .contains(QStringLiteral("Ф")));
    }

    // Enter on a focused button presses it, as Space does; with Ctrl or Alt it does not.
    void enterPressesFocusedButton_data() {
        QTest::addColumn<QString>("win");
        QTest::addColumn<QString>("button");
        QTest::newRow("start") << "Main"
                               << "sButton1";
        QTest::newRow("sign-in") << "Authorization"
                                 << "sButton3";
        QTest::newRow("registration") << "Registration"
                                      << "sButton2";
        QTest::newRow("help") << "Correct"
                              << "sButton1";
        QTest::newRow("textbook") << "Book"
                                  << "sButton9";
        QTest::newRow("trainer") << "Trenazher"
                                 << "sButton1";
        QTest::newRow("profile") << "Infoprof"
                                 << "sButton1";
        QTest::newRow("administration") << "testredaktor"
                                        << "sButton3";
        QTest::newRow("administrator password") << "Password"
                                                << "sButton1";
        QTest::newRow("textbook search") << "BookSearch"
                                         << "findButton";
        QTest::newRow("review") << "Review"
                                << "closeButton";
        QTest::newRow("history") << "History"
                                 << "closeButton";
        // Not the dialog's default button: the focused one.
        QTest::newRow("question import") << "BankImport"
                                         << "cancelButton";
        QTest::newRow("question export") << "BankExport"
                                         << "cancelButton";
    }
    // Counts clicked signals instead of looking at what the button does, so one test fits every
    // window. The order of the key presses matters, because a plain Enter may close the window.
    void enterPressesFocusedButton() {
        QFETCH(QString, win);
        QFETCH(QString, button);
        TestEnv env;
        env.start();
        QWidget* w = windowNamed(win);
        QVERIFY(w);
        activate(w);
        auto* b = w->findChild<QPushButton*>(button);
        QVERIFY(b);
        b->setFocus();
        // If the focus were elsewhere, the later counts would say nothing about the focused
        // button.
        QVERIFY(b->hasFocus());
        QSignalSpy clicks(b, &QAbstractButton::clicked);
        // Looks for a default button other than the one under test, since a dialog could send
        // Enter to that one instead.
        QPushButton* byDefault = nullptr;
        for (QPushButton* d : w->findChildren<QPushButton*>())
            if (d->isDefault() && d != b) byDefault = d;
        // A spy needs a real object, so without another default button it watches b itself; its
        // count is then not examined.
        QSignalSpy defaults(byDefault ? byDefault : b, &QAbstractButton::clicked);
        // The presses that must do nothing come first, while the window is certainly still open
        // and the button still has the focus.
        QTest::keyClick(b, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(b, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(clicks.count(), 0);
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(clicks.count(), 1);
        if (byDefault) QCOMPARE(defaults.count(), 0);
        // The first click may have closed the window or moved the focus, as with a Close button.
        // The keypad key is tried only where the button can still receive it.
        if (b->isVisible() && b->window()->isActiveWindow() && b->hasFocus()) {
            // Keypad Enter is a separate key code and carries KeypadModifier. That modifier must
            // not block the press as Ctrl and Alt do, so the count goes from 1 to 2.
            QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
            QCOMPARE(clicks.count(), 2);
        }
    }

    // Covers both sides of the Enter handling: Space keeps working on a button, and Enter in an
    // edit still starts the sign-in.
    void spaceStillPressesAndEnterInAFieldSignsIn() {
        TestEnv env;
        env.start();
        activate(Authorization);
        QSignalSpy cancel(Authorization->sButton3, &QAbstractButton::clicked);
        Authorization->sButton3->setFocus();
        QTest::keyClick(Authorization->sButton3, Qt::Key_Space);
        QCOMPARE(cancel.count(), 1);

        // Activated again so that the second half starts from a shown, active window whatever the
        // click on sButton3 did to it.
        activate(Authorization);
        QSignalSpy signIn(Authorization->sButton1, &QAbstractButton::clicked);
        Authorization->sEdit1->setFocus();
        QTest::keyClick(Authorization->sEdit1, Qt::Key_Return);
        QCOMPARE(signIn.count(), 1);  // once: the field's Enter, not a default button too
    }

    // Checks both directions: the help dialog and the listed windows must close on Escape, while
    // the sign-in window must stay.
    void escapeClosesTheHelpDialog() {
        TestEnv env;
        env.start();
        activate(Correct);
        Correct->sButton1->setFocus();
        QTest::keyClick(Correct->sButton1, Qt::Key_Escape);
        QVERIFY(!Correct->isVisible());
        // So do the windows other windows open, from their first control.
        for (const char* name :
             {"BookSearch", "BankImport", "BankExport", "Review", "History", "Statistics"}) {
            QWidget* w = windowNamed(name);
            QVERIFY2(w, name);
            activate(w);
            // Takes the next widget in the chain as it is, without the filters focusChain applies.
            // Escape goes to this child and not to the window, so the key must have its effect
            // from there.
            QWidget* first = w->nextInFocusChain();
            first->setFocus();
            QTest::keyClick(first, Qt::Key_Escape);
            QVERIFY2(!w->isVisible(), name);
        }
        // Escape elsewhere leaves a window alone.
        activate(Authorization);
        QTest::keyClick(Authorization->sEdit1, Qt::Key_Escape);
        QVERIFY(Authorization->isVisible());
    }

    // Return on the focused link must do the whole step: the intro goes away and the textbook
    // appears. Either half alone would leave the keyboard user stranded.
    void skipLinkByKeyboard() {
        TestEnv env;
        env.start();
        QWidget* movie = windowNamed("Movie");
        activate(movie);
        QWidget* link = movie->findChild<QWidget*>("sWebLabel1");
        link->setFocus();
        QVERIFY(link->hasFocus());
        QTest::keyClick(link, Qt::Key_Return);
        QVERIFY(!movie->isVisible());
        QVERIFY(Book->isVisible());
    }

    // Letters, their Cyrillic twins and digits answer; the choice shows on its memo.
    void answerKeys_data() {
        // The key is a plain int because the Cyrillic letters are given by their Unicode values,
        // for which Qt::Key has no names.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("letter");
        QTest::newRow("A") << int(Qt::Key_A) << "A";
        QTest::newRow("E") << int(Qt::Key_E) << "E";
        // The pairs go by position on the Russian layout, not by look. Ф shares a key with A and И
        // with B, while В, which looks like a Latin B, shares its key with D and so must answer D.
        QTest::newRow("Ф") << 0x0424 << "A";
        QTest::newRow("И") << 0x0418 << "B";
        QTest::newRow("С") << 0x0421 << "C";
        QTest::newRow("В") << 0x0412 << "D";
        QTest::newRow("У") << 0x0423 << "E";
        // Digits count the answers from one, so 1 is A, 3 is C and 5 is E.
        QTest::newRow("1") << int(Qt::Key_1) << "A";
        QTest::newRow("3") << int(Qt::Key_3) << "C";
        QTest::newRow("5") << int(Qt::Key_5) << "E";
    }
    // Presses the same key from three controls and checks the result in the table, in the database
    // and on the memos.
    void answerKeys() {
        QFETCH(int, key);
        QFETCH(QString, letter);
        TestEnv env;
        openTestPanel(env);
        // From whichever control of the panel has the focus, the tree included.
        for (QWidget* focus :
             {static_cast<QWidget*>(Book->sDBMemo1), static_cast<QWidget*>(Book->DBGrid1),
              static_cast<QWidget*>(Book->tree)}) {
            // Returns to the first question so that the row checked is the one the query below
            // reads. From the second pass on the question already has this answer, so repeating a
            // key must keep the choice and not clear it.
            DM->ADOTtemp_test->MoveTo(0);
            focus->setFocus();
            press(focus, key);
            QCOMPARE(chosenNow(), letter);
            // Asks the database directly: the answer must have been stored, not just held in the
            // open table.
            QCOMPARE(
                env.scalar("SELECT vashotvet FROM temp_test ORDER BY rowid LIMIT 1").toString(),
                letter);
        }
        TDBMemo* memos[] = {Book->sDBMemo2, Book->sDBMemo3, Book->sDBMemo4, Book->sDBMemo5,
                            Book->sDBMemo6};
        // All five memos are checked, so a mark left on a wrong answer fails too. With the letter
        // B, i = 1 is the chosen one: sDBMemo3 has the border and the name "Ответ B, выбран",
        // while sDBMemo2 stays "Ответ A".
        for (int i = 0; i < 5; ++i) {
            const bool chosen = QStringLiteral("ABCDE")[i] == letter[0];
            QCOMPARE(memos[i]->property("chosen").toBool(), chosen);
            QCOMPARE(memos[i]->styleSheet().contains("border: 3px"), chosen);
            QCOMPARE(memos[i]->accessibleName(), QStringLiteral("Ответ ") +
                                                     QStringLiteral("ABCDE")[i] +
                                                     (chosen ? QStringLiteral(", выбран") : ""));
        }
    }

    void keysThatDoNotAnswer() {
        TestEnv env;
        openTestPanel(env);
        Book->sDBMemo1->setFocus();
        // F lies just past E, and 6 and 0 lie outside 1 to 5. Cyrillic А looks like a Latin A but
        // shares its key with F on the Russian layout, so it must not choose A.
        for (int k : {int(Qt::Key_F), int(Qt::Key_6), int(Qt::Key_0), 0x0410 /* А */})
            press(Book->sDBMemo1, k);
        // A and B are valid answer letters, so here only the modifier keeps them from answering.
        // Ctrl+A has its usual meaning in a text field.
        QTest::keyClick(Book->sDBMemo1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Book->sDBMemo1, Qt::Key_B, Qt::AltModifier);
        QCOMPARE(chosenNow(), QString());
        // chosenNow sees one record only; this count shows that no other question got an answer
        // either.
        QCOMPARE(env.scalar("SELECT count(*) FROM temp_test WHERE vashotvet <> ''").toInt(), 0);
        // Outside the test panel the letters are the controls' own.
        Book->showPanel(TBook::Panel::Browser);
        Book->tree->setFocus();
        // B without a modifier would answer on the test panel, so this shows that the panel in
        // view decides.
        QTest::keyClick(Book->tree, Qt::Key_B);
        QCOMPARE(chosenNow(), QString());
    }

    // Record numbers start at 0, so ten questions run from 0 to 9. The steps go 0, 0 (held at the
    // start), 1, 2, 1, then to the end at 9 and back to 8, with the keys sent to different
    // controls on the way.
    void movingBetweenQuestions() {
        TestEnv env;
        openTestPanel(env);
        Table* t = DM->ADOTtemp_test;
        t->MoveTo(0);
        Book->sDBMemo1->setFocus();
        QTest::keyClick(Book->sDBMemo1, Qt::Key_PageUp);  // already first
        QCOMPARE(t->RecNo(), 0);
        QTest::keyClick(Book->sDBMemo1, Qt::Key_PageDown);
        QCOMPARE(t->RecNo(), 1);
        // Answers record 1, so that leaving it and coming back can show whether the mark follows
        // the record.
        QTest::keyClick(Book->sDBMemo1, Qt::Key_B);
        QTest::keyClick(Book->DBGrid1, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(t->RecNo(), 2);
        QCOMPARE(Book->sDBMemo3->property("chosen").toBool(), false);  // a fresh question
        QTest::keyClick(Book->sDBMemo1, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(t->RecNo(), 1);
        QCOMPARE(chosenNow(), QStringLiteral("B"));
        QCOMPARE(Book->sDBMemo3->property("chosen").toBool(), true);  // its answer marked
        // The question's text must move together with the record and the marks, or the user would
        // answer a different question from the one shown.
        QCOMPARE(Book->sDBMemo1->toPlainText(), t->FieldByName("vopros_test").AsString());
        // Eight presses would do from record 1; the others must have no effect on the last
        // question instead of wrapping round to the first.
        for (int i = 0; i < 15; ++i) QTest::keyClick(Book->tree, Qt::Key_PageDown);
        QCOMPARE(t->RecNo(), 9);
        QTest::keyClick(Book->tree, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(t->RecNo(), 8);
    }

    // The countdown is a value of seconds to a screen reader, changed once a second, not
    // at every tick, under a name that stays.
    void countdownSpeaksOnceASecond() {
        TestEnv env;
        const int id = env.addAccount("learner", "secret", 2);
        env.start();
        Authorization->current_user.user_id = id;
        click(Trenazher->sButton1);
        // The interface is fetched once and kept, so the loop below observes the same object a
        // screen reader would hold.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Trenazher->sLabel5);
        // The label reports itself as a progress bar, which lets it offer a number with a range
        // instead of text alone.
        QCOMPARE(a->role(), QAccessible::ProgressBar);
        QAccessibleValueInterface* v = a->valueInterface();
        QVERIFY(v);
        QCOMPARE(v->maximumValue().toInt(), 30);
        QCOMPARE(v->currentValue().toInt(), 30);
        int value = v->currentValue().toInt(), valueChanges = 0, textChanges = 0;
        QString shown = Trenazher->sLabel5->text();
        // Calls the timer's handler directly, so the test does not wait for real time. Sixty calls
        // make one second: 180 calls take the countdown from 30 to 27.
        for (int i = 0; i < 180; ++i) {
            Trenazher->Timer1Timer();
            // Each value is compared with the one before it, so three changes in 180 calls mean
            // one per second. A value that moved at every tick would give a far higher count.
            if (v->currentValue().toInt() != value) ++valueChanges;
            if (Trenazher->sLabel5->text() != shown) ++textChanges;
            value = v->currentValue().toInt();
            shown = Trenazher->sLabel5->text();
        }
        QCOMPARE(textChanges, 3);  // the text shows whole seconds too
        QCOMPARE(valueChanges, 3);
        QCOMPARE(value, 27);
        // The spoken value and the visible text are worded separately, "сек" against "с", and both
        // must show the same number. The name holds no number, so it does not change as time runs.
        QCOMPARE(a->text(QAccessible::Value), QStringLiteral("Осталось 27 сек"));
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Время до конца игры"));
        QCOMPARE(Trenazher->sLabel5->text(), QStringLiteral("Осталось 27 с"));
    }
};

TRIVESTA_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
