// What a screen reader is told in the textbook and the trainer: roles, names, the focus
// and the events sent, recorded as the platform's bridge would receive them.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QFrame>
#include <QLineEdit>
#include <QTabBar>
#include <QTreeWidgetItemIterator>

#include "accounts/Unit2.h"
#include "data/Unit6.h"
#include "support/TestEnv.h"
#include "testing/Record.h"
#include "textbook/HistoryWindow.h"
#include "textbook/PageMap.h"
#include "textbook/Unit4.h"
#include "textbook/Unit7.h"
#include "trainer/Unit8.h"
#include "ui/Session.h"
#include "widgets/Accessible.h"

namespace {

// The last announcement in the window of `w`, while it is still shown; else empty.
QString announced(QWidget* w) {
    // Looks in the top-level window that holds `w`, so any widget of a window can be passed to
    // read that window's announcer.
    auto* a = w->window()->findChild<QWidget*>(QStringLiteral("announcer"));
    // The text is read through the accessibility interface, not the widget's own property, so the
    // tests compare what a screen reader would get. A hidden or absent announcer counts as
    // silence.
    return a && a->isVisible() ? QAccessible::queryAccessibleInterface(a)->text(QAccessible::Name)
                               : QString();
}

// Focus checks need this first: QApplication::focusWidget() is null while no window of the program
// is active. A failed QVERIFY leaves only this helper, so the calling test still runs on, already
// marked as failed.
void activate(QWidget* w) {
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Puts the learner straight into current_user, with no use of the sign-in form. The stored
// progress and the one in memory start out equal. The account is added before env.start(), and the
// id is returned for tests that write records under it.
int signIn(TestEnv& env, int progress) {
    const int id = env.addAccount("learner", "secret", progress);
    env.start();
    auto& u = Authorization->current_user;
    u.user_id = id;
    u.progress = progress;
    return id;
}

// Call signIn() first, as this sets only the chapter and the mode. The button gets the focus
// before click(), which does not move focus by itself, so a test can tell that the program then
// took it to the question.
void startTest() {
    Authorization->current_user.glava = 1;
    exam_mode = false;
    activate(Book);
    Book->showPanel(TBook::Panel::Start);
    Book->sButton5->setFocus();
    Book->sButton5->click();
    QVERIFY(Book->stestpanel->isVisible());
}

}  // namespace

// Each test builds its own TestEnv and signs in its own learner where it needs one, so none relies
// on another having run before it.
class TestReader : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // Panels are panes, not windows; a password field has no text to give away.
    void roles() {
        TestEnv env;
        env.start();
        for (QWidget* p : {Book->sstartpanel, Book->stestpanel, Book->sbrowserpanel, Book->sPanel1})
            QCOMPARE(QAccessible::queryAccessibleInterface(p)->role(), QAccessible::Pane);
        QFrame line;
        line.setFrameShape(QFrame::HLine);
        QCOMPARE(QAccessible::queryAccessibleInterface(&line)->role(), QAccessible::Separator);

        QLineEdit* pw = Authorization->sEdit2;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(pw);
        QVERIFY(a->state().passwordEdit);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Пароль"));
        // A text interface would let a reader ask for the characters one by one, so there must be
        // none at all, not just an empty value.
        QVERIFY(!a->textInterface());
        pw->setText(QStringLiteral("Secret1"));
        QCOMPARE(a->text(QAccessible::Value), QString());
        QVERIFY(!a->text(QAccessible::Name).contains(QStringLiteral("Secret1")));
        // The login field keeps its text for the reader.
        QVERIFY(QAccessible::queryAccessibleInterface(Authorization->sEdit1)->textInterface());
    }

    // The test starts at its question and moves with it; the chosen answer says so.
    void testFollowsTheFocus() {
        TestEnv env;
        signIn(env, 2);
        startTest();
        // Retried, because the focus may arrive only after the event loop has run.
        QTRY_COMPARE(QApplication::focusWidget(), Book->sDBMemo1);
        QCOMPARE(Book->sDBMemo1->accessibleName(), QStringLiteral("Вопрос 1 из 10"));
        QTest::keyClick(Book->sDBMemo1, Qt::Key_PageDown);
        QCOMPARE(QApplication::focusWidget(), Book->sDBMemo1);
        QCOMPARE(Book->sDBMemo1->accessibleName(), QStringLiteral("Вопрос 2 из 10"));
        // The focus stays on the same field here, so no focus event tells the reader of the new
        // question; the announcement has to carry both the number and the text.
        QCOMPARE(announced(Book), "Вопрос 2 из 10. " + Book->sDBMemo1->toPlainText());
        QTest::keyClick(Book->sDBMemo1, Qt::Key_B);
        QCOMPARE(Book->sDBMemo3->accessibleName(), QStringLiteral("Ответ B, выбран"));
        QCOMPARE(announced(Book), QStringLiteral("Выбран ответ B"));
        // Only the chosen answer carries the suffix: B has it, A keeps its bare name.
        QCOMPARE(Book->sDBMemo2->accessibleName(), QStringLiteral("Ответ A"));
        // From the list beside it, Page Down brings the reader to the question too.
        Book->DBGrid1->setFocus();
        QTest::keyClick(Book->DBGrid1, Qt::Key_PageDown);
        QTRY_COMPARE(QApplication::focusWidget(), Book->sDBMemo1);
        QCOMPARE(Book->sDBMemo1->accessibleName(), QStringLiteral("Вопрос 3 из 10"));
        QCOMPARE(Book->sDBMemo3->accessibleName(), QStringLiteral("Ответ B"));  // a fresh one
        // The answer column has a name.
        QCOMPARE(Book->DBGrid1->model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Ответ"));
    }

    // The rows lie on either side of the `right > 5` split below: 7 of 10 passes, 3 of 10 does
    // not.
    void resultSaysTheCount_data() {
        QTest::addColumn<int>("right");
        QTest::newRow("passed") << 7;
        QTest::newRow("failed") << 3;
    }
    // Answers the first `right` questions correctly by handing each row's own `pravilno` value to
    // answer(), and leaves the others unanswered. With 3, rows 0 to 2 are answered and the message
    // must still count out of all 10.
    void resultSaysTheCount() {
        QFETCH(int, right);
        TestEnv env;
        signIn(env, 1);
        startTest();
        Table* t = DM->ADOTtemp_test;
        for (int i = 0; i < right; ++i) {
            // Placed by index on each pass, so the loop does not depend on where answer() leaves
            // the table.
            t->MoveTo(i);
            Book->answer(t->FieldByName("pravilno").AsString());
        }
        // Emptied so that first() below is the box raised by finishing the test.
        env.boxes.clear();
        Book->sButton1->setFocus();
        QCOMPARE(QApplication::focusWidget(), Book->sButton1);
        Book->sButton1->click();
        QVERIFY(!env.boxes.isEmpty());
        QCOMPARE(env.boxes.first().detail, QStringLiteral("Верно %1 из 10").arg(right));
        QCOMPARE(QApplication::focusWidget(), Book->tree);  // not the row of buttons
        // A passed chapter opens the next one to the reader too.
        const bool passed = right > 5;
        // UserRole holds the node's page number. With 7 right the spoken text of page 20 must not
        // end in ", закрыта"; with 3 it must.
        for (QTreeWidgetItemIterator it(Book->tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == 20)
                QCOMPARE((*it)->data(0, Qt::AccessibleTextRole).toString().endsWith(", закрыта"),
                         !passed);
    }

    // With progress 2, nodes of chapters 1 and 2 are open and those from 3 on are closed. An open
    // node leaves AccessibleTextRole empty, and Qt then gives the reader the visible text.
    void closedNodesSaySo() {
        TestEnv env;
        signIn(env, 2);
        Book->show();
        for (QTreeWidgetItemIterator it(Book->tree); *it; ++it) {
            const int page = (*it)->data(0, Qt::UserRole).toInt();
            const QString spoken = (*it)->data(0, Qt::AccessibleTextRole).toString();
            if (PageMap::chapterOf(page) > 2)
                QCOMPARE(spoken, (*it)->text(0) + ", закрыта");
            else
                QVERIFY2(spoken.isEmpty(), qPrintable(spoken));
        }
    }

    // The trainer's task comes with the entry's focus; right, wrong and F2 are announced.
    void trainerIsSpoken() {
        TestEnv env;
        signIn(env, 2);
        activate(Trenazher);
        Trenazher->sButton1->click();
        QTRY_COMPARE(QApplication::focusWidget(), Trenazher->Edit1);
        const QString task = Trenazher->sDBMemo1->toPlainText();
        QCOMPARE(Trenazher->Edit1->accessibleDescription(), QStringLiteral("Задание: ") + task);

        QTest::keyClick(Trenazher->Edit1, Qt::Key_F2);
        QCOMPARE(announced(Trenazher),
                 QStringLiteral("Задание: %1. Осталось %2 сек. Верно: 0, неверно: 0.")
                     .arg(task)
                     .arg(Trenazher->countdown.seconds));
        // A lower bound, not an exact figure, leaves room for the countdown to tick while the test
        // runs.
        QVERIFY(Trenazher->countdown.seconds >= 28);
        // Asks the database anew on each call, so it gives the right command for whatever task
        // command_id points to at that moment.
        auto command = [&env] {
            return env
                .scalar(QStringLiteral("SELECT command FROM commands WHERE id = %1")
                            .arg(Trenazher->command_id))
                .toString();
        };
        QTest::keyClicks(Trenazher->Edit1, command());
        QTest::keyClick(Trenazher->Edit1, Qt::Key_Return);
        QCOMPARE(announced(Trenazher),
                 QStringLiteral("Верно. Задание: ") + Trenazher->sDBMemo1->toPlainText());
        // Kept before the wrong answer is sent: the announcement names the command of the old task
        // but the text of the new one, and by then command() would follow the new one.
        const QString expected = command();
        QTest::keyClicks(Trenazher->Edit1, "no such command");
        QTest::keyClick(Trenazher->Edit1, Qt::Key_Return);
        QCOMPARE(announced(Trenazher), QStringLiteral("Неверно. Правильно: ") + expected +
                                           ". Задание: " + Trenazher->sDBMemo1->toPlainText());
        Trenazher->Timer1->stop();
    }

    // Tab leaves the history's table; the charts' points are a table of their own.
    void historyReadsAsTables() {
        // Both games are written before the history opens. The last argument of writeGame comes
        // back as the third column and the second column numbers the games, so the calls ending in
        // 45 and 5 give "Очки 1 45" and "Очки 2 5".
        TestEnv env;
        const int id = signIn(env, 2);
        Record::writeGame(DM->ADOConnection_base, id, 5, 1, 45);
        Record::writeGame(DM->ADOConnection_base, id, 2, 3, 5);
        Book->openHistory();
        THistory* h = Book->history();
        activate(h);
        QTableWidget* p = h->pointsTable;
        QCOMPARE(p->rowCount(), 2);
        QStringList rows;
        for (int r = 0; r < p->rowCount(); ++r)
            rows << p->item(r, 0)->text() + " " + p->item(r, 1)->text() + " " +
                        p->item(r, 2)->text();
        QCOMPARE(rows, (QStringList{"Очки 1 45", "Очки 2 5"}));
        // indexOf() gives -1 for a widget that is not one of the tabs.
        QVERIFY(h->charts->indexOf(p) >= 0);
        h->attemptsTable->setFocus();
        // By default a Qt table uses Tab to step from cell to cell, which would hold a keyboard
        // user inside it.
        QTest::keyClick(h->attemptsTable, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), h->charts->tabBar());
    }

    // The intro's "Пропустить" is a button to the reader, and its press skips.
    void skipIsAButton() {
        TestEnv env;
        signIn(env, 0);
        Movie->Show();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Movie->sWebLabel1);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Пропустить видео"));
        QVERIFY(a->actionInterface());
        // value(0) gives an empty string when there are no actions, so the comparison fails
        // without reading past the list.
        QCOMPARE(a->actionInterface()->actionNames().value(0),
                 QAccessibleActionInterface::pressAction());
        // Skips the way a reader would, with neither mouse nor key, and the window must be hidden
        // by the time the call returns.
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!Movie->isVisible());
    }
};

TRIVESTA_TEST_MAIN(TestReader)
#include "tst_reader.moc"
