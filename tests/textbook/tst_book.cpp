// The textbook window driven by control name: layout, tree, navigation and access, the due
// check, the panels, the clock, minimising and the exit question.
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>

#include "accounts/Unit2.h"
#include "accounts/Unit9.h"
#include "app/Unit1.h"
#include "data/Unit6.h"
#include "support/TestEnv.h"
#include "textbook/PageMap.h"
#include "textbook/ReviewWindow.h"
#include "textbook/Unit7.h"
#include "trainer/Unit8.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {

const QString kPassed = QStringLiteral("Вы уже прошли тестирование по данной главе");
const QString kClosed = QStringLiteral("Тестирование по данной главе вам недоступно");
const QString kExit = QStringLiteral("Вы действительно хотите выйти?");
const QString kLeave = QStringLiteral("Прервать тест? Ответы этого теста не сохранятся.");

// A learner whose stored progress is `stored` and whose in-memory copy is `inMemory`.
int signIn(TestEnv& env, int stored, int inMemory) {
    // The two progress values go to different places: `stored` into the account's database row,
    // `inMemory` into Authorization->current_user. Tests pass unequal values to find out which of
    // the two a decision reads.
    const int id = env.addAccount("learner", "secret", stored);
    env.start();
    Authorization->current_user = {id, 0, inMemory};
    return id;
}

// Walks headings and nested nodes alike and returns the first whose Qt::UserRole data equals the
// page number, the key the tests use to address the tree.
QTreeWidgetItem* node(int page) {
    for (QTreeWidgetItemIterator it(Book->tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == page) return *it;
    // qFatal ends the whole test program, so callers may use the returned pointer without a null
    // check.
    qFatal("no node for page %d", page);
}

// Changes the current item as a click or an arrow key would, so the window's own handlers run.
// Selecting the node that is already current changes nothing; to trigger the handlers again,
// select another page in between, as panelsAfterEverySwitch does with 35, 33, 35.
void select(int page) {
    Book->tree->setCurrentItem(node(page));
}

// Built from the global `path` at call time, in the same form as the entries in
// browser->navigations, so the two can be compared as plain strings.
QString file(int page) {
    return path + "/content/" + QString::number(page) + ".html";
}
// The page expected in place of a content page that the learner's progress does not open yet.
QString denied() {
    return path + "/content/accessx.html";
}

// Gives a null string when nothing was loaded, so a comparison with a real path fails normally
// instead of reading past an empty list.
QString lastLoad() {
    const QStringList& n = Book->browser->navigations;
    return n.isEmpty() ? QString() : n.last();
}

// Which panel shows, as a letter (S, B, T), or "?" when not one: the start panel is a
// strip under the page, which stays in view above it (shortened to make room).
QString panels() {
    const bool s = !Book->sstartpanel->isHidden();
    const bool b = !Book->sbrowserpanel->isHidden();
    const bool t = !Book->stestpanel->isHidden();
    if (s && b && !t)
        return Book->sbrowserpanel->geometry().bottom() < Book->sstartpanel->geometry().top() ? "S"
                                                                                              : "?";
    if (s + b + t != 1 || s) return "?";
    return b ? "B" : "T";
}

// Collected in tree order. Comparing the result with a one-item list proves both that the right
// node is underlined and that no other one is.
QList<QTreeWidgetItem*> underlined() {
    QList<QTreeWidgetItem*> out;
    for (QTreeWidgetItemIterator it(Book->tree); *it; ++it)
        if ((*it)->font(0).underline()) out << *it;
    return out;
}

// Runs `act` inside the application's own event loop; returns whether the program was told
// to end within `ms`. (The application's loop, since only it recovers from being ended.)
bool endsProgram(const std::function<void()>& act, int ms = 300) {
    // The fallback that ends the loop when `act` does not. Its exit code 7 only has to differ from
    // the 0 of an ordinary quit.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    // Queued with a zero timer so that `act` runs once exec() is under way; an exit requested
    // before the loop starts would have no loop to end. The waiting time starts after `act`
    // returns, so a slow action does not use it up.
    QTimer::singleShot(0, qApp, [&] {
        act();
        giveUp.start(ms);
    });
    // Blocks until one side ends the loop: a quit from the program gives 0 and thus true, while
    // silence for `ms` gives 7 and thus false. The references captured above stay valid because
    // this frame outlives the loop.
    const int rc = QCoreApplication::exec();
    giveUp.stop();
    return rc == 0;
}

}  // namespace

class TestBook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Skin::apply(*qApp); }  // the program's own look and fonts
    void layout_data();
    void layout();
    void textsFit();
    void treeAtStart();
    void focusSelectsNothing();
    void underlineAndExpand();
    void contentNode_data();
    void contentNode();
    void testNode_data();
    void testNode();
    void refusalKeepsEarlierTest_data();
    void refusalKeepsEarlierTest();
    void arrowKeysRunTheDueCheck();
    void nextBack_data();
    void nextBack();
    void panelsAfterEverySwitch();
    void leavingATest_data();
    void leavingATest();
    void continueWhereLeft_data();
    void continueWhereLeft();
    void pagesRemembered();
    void linksTaken_data();
    void linksTaken();
    void pageLinks_data();
    void pageLinks();
    void treeMarks();
    void zoomSteps_data();
    void zoomSteps();
    void zoomAndDarkKept();
    void clock();
    void minimiseAll();
    void trainerAndProfile();
    void exitQuestion_data();
    void exitQuestion();
    void missingFilePage();
};

void TestBook::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    auto row = [](const char* n, QRect g, const QString& t, bool shown = true) {
        QTest::newRow(n) << QString(n) << g << t << shown;
    };
    row("tree", {8, 56, 241, 529}, {});
    row("sbrowserpanel", {256, 56, 697, 529}, {});
    row("browser", {0, 0, 697, 529}, {});
    // A strip under the test's page, not a panel over it.
    row("sstartpanel", {256, 56 + 529 - TBook::kStartStrip, 697, TBook::kStartStrip}, {}, false);
    row("stestpanel", {255, 57, 698, 528}, {}, false);
    row("sLabel2", {408, 24, 418, 20}, "Учебное пособие по операционной системе Linux");
    row("sPanel1", {872, 16, 81, 25}, {});
    row("sLabelFX1", {8, 1, 81, 24}, "sLabelFX1");
    row("sLabel1", {40, 2, 353, 87}, "   \"Тривеста\"\r\n\r\n                      Тестирование");
    row("sButton5", {420, 29, 249, 33}, "Начать тестирование");
    row("sButton6", {64, 592, 145, 25}, "# Командный тренажер");
    row("sButton9", {256, 592, 137, 25}, "Информация о профиле");
    row("sButton7", {528, 592, 75, 25}, "< Назад");
    row("sButton8", {616, 592, 75, 25}, "Далее >");
    row("sButton3", {784, 592, 81, 25}, "Свернуть");
    row("sButton4", {872, 592, 81, 25}, "Выход");
    row("sButton2", {-56, 592, 97, 25}, "test load", false);
}

void TestBook::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, shown);
    TestEnv env;
    env.start();
    QCOMPARE(Book->windowTitle(), "Тривеста [интерактивное обучение]");
    QCOMPARE(Book->size(), QSize(968, 630));
    // Finds the control by its objectName, so the names in the table must equal the object names
    // set in the window.
    auto* w = Book->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    // Compares the control's own hidden flag, since the window is not shown in this test.
    QCOMPARE(!w->isHidden(), shown);
    if (auto* l = qobject_cast<QLabel*>(w)) QCOMPARE(l->text(), text);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->text(), text);

    // The greeting at the top left and the tree's title, sized to their texts.
    QCOMPARE(Book->Label2->text(), "Здравствуйте, ");
    QCOMPARE(Book->Label2->pos(), QPoint(16, 8));
    QCOMPARE(Book->Label1->text(), "НАВИГАЦИЯ");
    QCOMPARE(Book->Label1->pos(), QPoint(88, 35));
}

// No caption is cut: every label's and button's text fits its control in the font it has.
void TestBook::textsFit() {
    TestEnv env;
    env.start();
    // A long name and a late time stand in for demanding run-time texts, because the captions
    // present at start are shorter than what the greeting and the clock must hold.
    Book->Label2->setText("Здравствуйте, Александра Константинопольская!");
    Book->sLabelFX1->setText(TBook::clockText(QTime(23, 59, 58)));
    // Shown before measuring so that style and fonts are settled when the metrics are taken.
    Book->show();
    QVERIFY(QTest::qWaitForWindowExposed(Book));
    for (QWidget* w : Book->findChildren<QWidget*>()) {
        // Left out because this button is hidden, as the layout table expects.
        if (w == Book->sButton2) continue;
        QString text;
        int room = 0, height = 0;
        QFontMetrics fm(w->font());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // Measures what Msg::displayText makes of the label's text rather than the raw string.
            text = Msg::displayText(l->text());
            // The clock's label reaches past its frame; what shows is the frame's inside.
            room =
                l == Book->sLabelFX1 ? Book->sPanel1->width() - l->x() : l->contentsRect().width();
            height = l->contentsRect().height();
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            text = b->text();
            // Six pixels are kept back for the button's edges: a 75 pixel button must hold its
            // caption in 69.
            room = b->width() - 6;
            height = b->height();
        } else {
            continue;
        }
        // The huge rectangle keeps the text from being limited or wrapped, so `need` is its
        // natural size. Line breaks in the text still count, which matters for the multi-line
        // sLabel1.
        const QRect need =
            fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, text);
        QVERIFY2(need.width() <= room && need.height() <= height,
                 qPrintable(QString("%1: %2x%3 needed, %4x%5 there")
                                .arg(w->objectName())
                                .arg(need.width())
                                .arg(need.height())
                                .arg(room)
                                .arg(height)));
    }
}

void TestBook::treeAtStart() {
    TestEnv env;
    env.start();
    QTreeWidget* t = Book->tree;
    QCOMPARE(t->topLevelItemCount(), 11);
    int i = 0;
    // The iterator goes depth first, parent before children, so PageMap::nodes() has to list its
    // entries in that same order.
    for (QTreeWidgetItemIterator it(t); *it; ++it, ++i) {
        // value(i) gives a default node past the end of the list, so a surplus tree item fails a
        // comparison instead of reading out of range.
        const PageMap::Node& n = PageMap::nodes().value(i);
        QCOMPARE((*it)->text(0), n.text);
        QCOMPARE((*it)->data(0, Qt::UserRole).toInt(), n.page);
        // The tree has two levels: level 0 is a top item, level 1 a child of one.
        QCOMPARE((*it)->parent() ? 1 : 0, n.level);
        QVERIFY(!(*it)->isExpanded());
    }
    // The loop alone would also pass on a tree that is too short; the count rules that out.
    QCOMPARE(i, 60);
    QVERIFY(t->selectedItems().isEmpty());
    QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(t->indentation(), 19);
    QVERIFY(t->isHeaderHidden());
    // Double-clicking a node edits nothing.
    Book->show();
    QVERIFY(QTest::qWaitForWindowExposed(Book));
    const QRect r = t->visualItemRect(node(0));
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, r.center());
    QVERIFY(!t->isPersistentEditorOpen(node(0)));
    QCOMPARE(node(0)->text(0), "Введение");
    // The background below the last node.
    const QImage img = t->viewport()->grab().toImage();
    // Sampled in the middle, 5 pixels above the bottom edge. With the branches closed, the 11 top
    // rows do not reach that far down.
    QCOMPARE(img.pixelColor(img.width() / 2, img.height() - 5), QColor(242, 242, 245));
}

// Showing the window and giving the tree the focus neither selects a node nor loads a page.
void TestBook::focusSelectsNothing() {
    TestEnv env;
    signIn(env, 1, 1);
    Book->Show();
    QVERIFY(QTest::qWaitForWindowActive(Book));
    // Qt's item views may pick a current item by themselves when they gain the focus without
    // having one, so the focus must really be on the tree for the checks below to mean anything.
    QCOMPARE(QApplication::focusWidget(), Book->tree);
    // Gives events still in the queue time to arrive before the absence of a selection is checked.
    QTest::qWait(50);
    QVERIFY(Book->tree->selectedItems().isEmpty());
    QVERIFY(Book->browser->navigations.isEmpty());
    QVERIFY(underlined().isEmpty());
    // 0 is also the introduction's page number, so this check could not tell "nothing loaded" from
    // "introduction loaded" without the navigation check above.
    QCOMPARE(page, 0);
}

void TestBook::underlineAndExpand() {
    TestEnv env;
    // Progress 10 opens every content page, so access plays no part in this test.
    signIn(env, 10, 10);
    select(11);
    QCOMPARE(underlined(), QList<QTreeWidgetItem*>{node(11)});
    QVERIFY(node(10)->isExpanded());
    // Moving from chapter 1 to chapter 2 must open heading 20 and close heading 10: one branch is
    // open at a time.
    select(21);
    QCOMPARE(underlined(), QList<QTreeWidgetItem*>{node(21)});
    QVERIFY(!node(10)->isExpanded());
    QVERIFY(node(20)->isExpanded());
    // A heading opens itself and closes the branch that was open.
    select(30);
    QCOMPARE(underlined(), QList<QTreeWidgetItem*>{node(30)});
    QVERIFY(node(30)->isExpanded());
    QVERIFY(!node(20)->isExpanded());
    select(0);
    QCOMPARE(underlined(), QList<QTreeWidgetItem*>{node(0)});
    // The introduction belongs to no chapter, so selecting it leaves all eight chapter headings
    // closed.
    for (int h = 10; h <= 80; h += 10) QVERIFY(!node(h)->isExpanded());
    // The underline is the tree's own font with the underline added.
    QFont f = Book->tree->font();
    f.setUnderline(true);
    // Comparing whole fonts also catches a changed family, size or weight, which a check of
    // underline() alone would miss.
    QCOMPARE(node(0)->font(0), f);
}

// The rows follow one rule: a page opens when progress is at least page / 10 in whole numbers.
// Page 17 gives 1 and opens at progress 1; page 84 gives 8 and is refused at 7; page 100 gives 10
// and is refused at 9; page 0 is open from the start.
void TestBook::contentNode_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("open");
    QTest::newRow("introduction at 0") << 0 << 0 << true;
    QTest::newRow("chapter 1 heading at 0") << 0 << 10 << false;
    QTest::newRow("chapter 1 reading at 1") << 1 << 17 << true;
    QTest::newRow("chapter 2 heading at 1") << 1 << 20 << false;
    QTest::newRow("chapter 2 heading at 2") << 2 << 20 << true;
    QTest::newRow("chapter 8 last page at 7") << 7 << 84 << false;
    QTest::newRow("chapter 8 last page at 8") << 8 << 84 << true;
    QTest::newRow("conclusion at 9") << 9 << 100 << false;
    QTest::newRow("conclusion at 10") << 10 << 100 << true;
}

void TestBook::contentNode() {
    QFETCH(int, progress);
    QFETCH(int, page);
    QFETCH(bool, open);
    TestEnv env;
    // The in-memory progress decides; the stored one differs on purpose.
    signIn(env, 0, progress);
    // Set beforehand so that the later check proves that selecting a content node clears it,
    // whether the page opens or is refused.
    exam_mode = true;
    select(page);
    // The fetched local `page` hides the global of the same name, hence the `::`.
    QCOMPARE(::page, page);
    QVERIFY(!exam_mode);
    // The whole list is compared, so a second load, even of the right page, fails.
    QCOMPARE(Book->browser->navigations, QStringList{open ? file(page) : denied()});
    QCOMPARE(panels(), "B");
    QVERIFY(env.boxes.isEmpty());
}

// Here the stored progress is compared with page / 10: equal means due, greater means passed,
// smaller means closed. At 3, page 35 gives 3 and is due, 27 gives 2 and is passed, 47 gives 4 and
// is closed. The final exam is page 90, so it is due at 9, and it is the only row that turns on
// exam mode.
void TestBook::testNode_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("inMemory");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("box");  // empty: the start panel opens
    QTest::addColumn<bool>("exam");
    QTest::newRow("chapter 3 due at 3") << 3 << 3 << 35 << QString() << false;
    QTest::newRow("chapter 2 passed at 3") << 3 << 3 << 27 << kPassed << false;
    QTest::newRow("chapter 4 closed at 3") << 3 << 3 << 47 << kClosed << false;
    QTest::newRow("exam closed at 3") << 3 << 3 << 90 << kClosed << false;
    QTest::newRow("exam due at 9") << 9 << 9 << 90 << QString() << true;
    QTest::newRow("exam passed at 10") << 10 << 10 << 90 << kPassed << false;
    QTest::newRow("chapter 1 due at 1") << 1 << 1 << 18 << QString() << false;
    QTest::newRow("chapter 8 due at 8") << 8 << 8 << 85 << QString() << false;
    // The database is asked, not the copy in memory.
    QTest::newRow("stored 3, memory 2: chapter 3 due") << 3 << 2 << 35 << QString() << false;
    // Were the in-memory 4 used, page 47 would count as due; the stored 3 makes it closed.
    QTest::newRow("stored 3, memory 4: chapter 4 closed") << 3 << 4 << 47 << kClosed << false;
    QTest::newRow("stored 4, memory 3: chapter 3 passed") << 4 << 3 << 35 << kPassed << false;
}

void TestBook::testNode() {
    QFETCH(int, stored);
    QFETCH(int, inMemory);
    QFETCH(int, page);
    QFETCH(QString, box);
    QFETCH(bool, exam);
    TestEnv env;
    signIn(env, stored, inMemory);
    Authorization->current_user.glava = 0;
    select(page);
    QCOMPARE(::page, page);
    // A due test shows its own page (the chapter's summary) above the start panel.
    QCOMPARE(
        Book->browser->navigations,
        box.isEmpty() ? QStringList{PageMap::guardedFile(path, page, inMemory)} : QStringList{});
    QCOMPARE(Authorization->current_user.progress, inMemory);
    if (box.isEmpty()) {
        QVERIFY(env.boxes.isEmpty());
        QCOMPARE(panels(), "S");
        QCOMPARE(Authorization->current_user.glava, page / 10);
        QCOMPARE(exam_mode, exam);
    } else {
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].kind, Msg::Kind::Information);
        QCOMPARE(env.boxes[0].text, box);
        QCOMPARE(panels(), "B");
        QCOMPARE(Authorization->current_user.glava, 0);
        QVERIFY(!exam_mode);
    }
}

// A refused test node leaves the test that the start or test panel will start or grade.
void TestBook::refusalKeepsEarlierTest_data() {
    // Each row first opens a due test, then visits test nodes that are passed or closed at the
    // same progress: at 3, node 27 is passed while 47 and 90 are closed.
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("due");
    QTest::addColumn<bool>("startTest");
    QTest::addColumn<QList<int>>("refused");
    QTest::newRow("start panel of chapter 3") << 3 << 35 << false << QList<int>{27, 47, 90};
    QTest::newRow("test panel of chapter 3") << 3 << 35 << true << QList<int>{18, 58, 90};
    QTest::newRow("test panel of the exam") << 9 << 90 << true << QList<int>{85, 18};
}

void TestBook::refusalKeepsEarlierTest() {
    QFETCH(int, stored);
    QFETCH(int, due);
    QFETCH(bool, startTest);
    QFETCH(QList<int>, refused);
    TestEnv env;
    signIn(env, stored, stored);
    select(due);
    QCOMPARE(panels(), "S");
    Book->browser->navigations.clear();  // the due test's own page
    if (startTest) {
        click(Book->sButton5);
        QCOMPARE(panels(), "T");
    }
    const QString shown = panels();
    for (int n : refused) {
        // A running test is left only when the learner says so; here Нет.
        if (startTest) env.answers << 1;
        select(n);
        QCOMPARE(::page, startTest ? due : n);
        QCOMPARE(Authorization->current_user.glava, due / 10);
        QCOMPARE(exam_mode, due == 90);
        QCOMPARE(panels(), shown);
    }
    QCOMPARE(env.boxes.size(), refused.size());
    if (startTest)
        for (const Msg::Box& b : std::as_const(env.boxes)) QCOMPARE(b.text, kLeave);
    QVERIFY(Book->browser->navigations.isEmpty());
}

void TestBook::arrowKeysRunTheDueCheck() {
    TestEnv env;
    signIn(env, 2, 2);
    Book->Show();
    // Simulated keys need an active window with working focus, so this wait has to come before the
    // first keyClick.
    QVERIFY(QTest::qWaitForWindowActive(Book));
    select(26);
    QCOMPARE(lastLoad(), file(26));
    // Page 27 follows 26 in the tree, and at progress 2 its test is due, so one key press leads to
    // the start panel without a message.
    QTest::keyClick(Book->tree, Qt::Key_Down);
    QCOMPARE(::page, 27);
    QCOMPARE(panels(), "S");
    QVERIFY(env.boxes.isEmpty());
    QTest::keyClick(Book->tree, Qt::Key_Up);
    QCOMPARE(::page, 26);
    QCOMPARE(panels(), "B");
    QCOMPARE(lastLoad(), file(26));
    // Across chapter 1's test, long passed: the message, and no page loaded for it.
    select(17);
    // Taken after select(17), which loads a page itself, so that only a load caused by the key
    // press would change the count.
    const int loads = int(Book->browser->navigations.size());
    QTest::keyClick(Book->tree, Qt::Key_Down);
    QCOMPARE(::page, 18);
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].text, kPassed);
    QCOMPARE(Book->browser->navigations.size(), loads);
    QCOMPARE(underlined(), QList<QTreeWidgetItem*>{node(18)});
}

// Next stops at a chapter's last reading page (17, 84) and Back at its heading (10, 80). On test,
// exam and conclusion nodes the page stays too. The page moves even into a closed chapter: from 20
// at progress 1 it becomes 21, but the refusal page is loaded.
void TestBook::nextBack_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("selected");  // -1: nothing selected yet
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("panel");
    QTest::newRow("next from 16 at 1") << 1 << 16 << "next" << 17 << true << "B";
    QTest::newRow("next from 16 at 0") << 0 << 16 << "next" << 17 << false << "B";
    QTest::newRow("next from 17 stays") << 1 << 17 << "next" << 17 << true << "B";
    QTest::newRow("back from 10 stays") << 1 << 10 << "back" << 10 << true << "B";
    QTest::newRow("back from 11") << 1 << 11 << "back" << 10 << true << "B";
    QTest::newRow("next from 84 stays") << 8 << 84 << "next" << 84 << true << "B";
    QTest::newRow("back from 80 stays") << 8 << 80 << "back" << 80 << true << "B";
    QTest::newRow("next from 20 at 1") << 1 << 20 << "next" << 21 << false << "B";
    // Selecting a due test loads nothing, so the load seen afterwards comes from the button; the
    // start panel stays in front.
    QTest::newRow("next on a due test") << 1 << 18 << "next" << 18 << true << "S";
    QTest::newRow("back on a due test") << 1 << 18 << "back" << 18 << true << "S";
    QTest::newRow("next on the exam") << 9 << 90 << "next" << 90 << true << "S";
    QTest::newRow("next on the conclusion at 9") << 9 << 100 << "next" << 100 << false << "B";
    // Without a selection the global page is still 0, so both buttons load the introduction.
    QTest::newRow("nothing selected: next") << 0 << -1 << "next" << 0 << true << "B";
    QTest::newRow("nothing selected: back") << 0 << -1 << "back" << 0 << true << "B";
}

void TestBook::nextBack() {
    QFETCH(int, progress);
    QFETCH(int, selected);
    QFETCH(QString, button);
    QFETCH(int, page);
    QFETCH(bool, open);
    QFETCH(QString, panel);
    TestEnv env;
    signIn(env, progress, progress);
    if (selected >= 0) select(selected);
    const QList<QTreeWidgetItem*> sel = Book->tree->selectedItems();
    const qsizetype loads = Book->browser->navigations.size();
    click(button == "next" ? Book->sButton8 : Book->sButton7);
    QCOMPARE(::page, page);
    QCOMPARE(lastLoad(), open ? file(page) : denied());
    QCOMPARE(panels(), panel);
    // The tree follows to the page shown; a test node's stays as it was.
    const QList<QTreeWidgetItem*> now =
        PageMap::kindOf(page) == PageMap::Kind::Content ? QList<QTreeWidgetItem*>{node(page)} : sel;
    QCOMPARE(Book->tree->selectedItems(), now);
    QCOMPARE(underlined(), now);
    QCOMPARE(Book->browser->navigations.size(), loads + 1);
}

// Exactly one panel after every switch, each in the right place.
void TestBook::panelsAfterEverySwitch() {
    TestEnv env;
    signIn(env, 3, 3);
    QCOMPARE(panels(), "B");
    select(31);
    QCOMPARE(panels(), "B");
    select(35);
    QCOMPARE(panels(), "S");
    click(Book->sButton5);
    QCOMPARE(panels(), "T");
    // "Начать тестирование" ran the draw: ten questions of chapter 3.
    QCOMPARE(env.scalar("SELECT COUNT(*) FROM temp_test").toInt(), 10);
    QCOMPARE(env.scalar("SELECT COUNT(*) FROM temp_test t WHERE NOT EXISTS (SELECT 1 FROM test q "
                        "WHERE q.vopros_test = t.vopros_test AND q.glava = 3)")
                 .toInt(),
             0);
    // Leaving the running test is asked first; the responder says Да.
    select(33);
    QCOMPARE(env.boxes.value(0).text, kLeave);
    QCOMPARE(panels(), "B");
    QCOMPARE(lastLoad(), file(33));
    select(35);
    QCOMPARE(panels(), "S");
    select(0);
    QCOMPARE(panels(), "B");
    Book->showPanel(TBook::Panel::Test);
    QCOMPARE(panels(), "T");
    Book->showPanel(TBook::Panel::Browser);
    QCOMPARE(panels(), "B");
    QCOMPARE(env.boxes.size(), 1);
}

void TestBook::leavingATest_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("yes");
    for (bool yes : {false, true})
        for (const char* way :
             {"tree", "next", "back", "close", "search", "review", "openPage", "link"})
            QTest::addRow("%s, %s", way, yes ? "Да" : "Нет") << QString(way) << yes;
}

// Every way out of a running test asks first; Нет leaves the test, the tree and the viewer
// as they were, Да drops the test and goes where the learner asked.
void TestBook::leavingATest() {
    QFETCH(QString, way);
    QFETCH(bool, yes);
    TestEnv env;
    signIn(env, 3, 3);
    select(31);
    select(35);
    click(Book->sButton5);
    QCOMPARE(panels(), "T");
    // The keyboard stands on the first question's answers, not in the tree.
    QCOMPARE(Book->focusWidget(), Book->sDBMemo2);
    QCOMPARE(DM->ADOTtemp_test->RecNo(), 0);
    Book->answer("C");
    const QStringList loads = Book->browser->navigations;
    const int pageBefore = ::page;

    env.answers << (yes ? 0 : 1) << 1;  // the exit question, if any, is answered Нет
    if (way == "tree")
        select(33);
    else if (way == "next")
        click(Book->sButton8);
    else if (way == "back")
        click(Book->sButton7);
    else if (way == "close")
        Book->closeWindow();
    else if (way == "search")
        Book->openFound(33, {});
    else if (way == "review")
        click(Book->sButton10);
    else if (way == "link")
        Book->linkToPage(33);
    else
        Book->openPage(33);

    QVERIFY(!env.boxes.isEmpty());
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Confirmation);
    QCOMPARE(env.boxes[0].text, kLeave);
    if (!yes) {
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(panels(), "T");
        QCOMPARE(::page, pageBefore);
        QCOMPARE(Book->browser->navigations, loads);
        QCOMPARE(Book->tree->selectedItems(), QList<QTreeWidgetItem*>{node(35)});
        QCOMPARE(underlined(), QList<QTreeWidgetItem*>{node(35)});
        QCOMPARE(
            env.scalar("SELECT vashotvet FROM temp_test ORDER BY nomervopros LIMIT 1").toString(),
            QString("C"));
        if (way == "review") QVERIFY(!Book->review() || !Book->review()->isVisible());
        return;
    }
    QCOMPARE(panels(), "B");
    if (way == "close") {
        QCOMPARE(env.boxes.size(), 2);
        QCOMPARE(env.boxes[1].text, kExit);
    } else if (way == "review") {
        QVERIFY(Book->review()->isVisible());
    } else {
        QCOMPARE(env.boxes.size(), 1);
        QVERIFY(Book->browser->navigations.size() > loads.size());
    }
    // Nothing of the dropped test was graded.
    QCOMPARE(env.scalar("SELECT COUNT(*) FROM attempts").toInt(), 0);
}

void TestBook::continueWhereLeft_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("stored");  // the last page kept, -1 for no row
    QTest::addColumn<int>("opened");
    QTest::newRow("new learner") << 1 << -1 << 0;
    QTest::newRow("left on 33") << 3 << 33 << 33;
    QTest::newRow("left on the introduction") << 2 << 0 << 0;
    QTest::newRow("closed since (progress reset)") << 1 << 33 << 0;
}

// After sign-in the textbook opens where the learner left it, and the greeting says so.
void TestBook::continueWhereLeft() {
    QFETCH(int, progress);
    QFETCH(int, stored);
    QFETCH(int, opened);
    TestEnv env;
    const int id = env.addAccount("learner", "secret", progress);
    if (stored >= 0)
        env.sql("INSERT INTO learner_prefs (account_id, last_page) VALUES (:id, :p)",
                {{"id", id}, {"p", stored}});
    env.start();
    Main->Show();
    Authorization->Show();
    Authorization->sEdit1->setText("learner");
    Authorization->sEdit2->setText("secret");
    click(Authorization->sButton1);
    QVERIFY(Book->isVisible());
    QCOMPARE(Book->tree->selectedItems(), QList<QTreeWidgetItem*>{node(opened)});
    QCOMPARE(lastLoad(), file(opened));
    QCOMPARE(::page, opened);
    const QString hello = "Здравствуйте, Иван Петров!";
    QCOMPARE(Book->Label2->text(),
             opened > 0 ? hello + "  Продолжить: " + TBook::titleOf(opened) : hello);
    QVERIFY(env.boxes.isEmpty());
}

// The last page read is kept: a page shown by the tree, Next or a link; never a test node
// nor a page the learner cannot open yet.
void TestBook::pagesRemembered() {
    TestEnv env;
    const int id = signIn(env, 1, 1);
    auto last = [&] {
        return env.scalar("SELECT last_page FROM learner_prefs WHERE account_id = :id",
                          {{"id", id}});
    };
    QVERIFY(last().isNull());
    select(12);
    QCOMPARE(last().toInt(), 12);
    click(Book->sButton8);
    QCOMPARE(last().toInt(), 13);
    select(18);  // the test node
    QCOMPARE(last().toInt(), 13);
    Book->openPage(33);  // closed: the access page shows
    QCOMPARE(lastLoad(), denied());
    QCOMPARE(last().toInt(), 13);
    select(0);
    QCOMPARE(last().toInt(), 0);
    QCOMPARE(env.scalar("SELECT count(*) FROM learner_prefs").toInt(), 1);
}

// A link followed in a page: one to a numbered page of the book is the program's to show,
// reported after the engine's call returns; anything else loads in the viewer.
void TestBook::linksTaken_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<int>("page");  // -1: left to the viewer
    const QString dir = QDir::currentPath() + "/content/";
    QTest::newRow("a test's page") << QUrl::fromLocalFile(dir + "18.html") << 18;
    QTest::newRow("a reading page") << QUrl::fromLocalFile(dir + "100.html") << 100;
    QTest::newRow("the glossary") << QUrl::fromLocalFile(dir + "glossary.html#shell") << -1;
    QTest::newRow("the access page") << QUrl::fromLocalFile(dir + "accessx.html") << -1;
    QTest::newRow("a web page") << QUrl("https://example.org/18.html") << -1;
    QTest::newRow("a long number") << QUrl::fromLocalFile(dir + "1234.html") << -1;
}

void TestBook::linksTaken() {
    QFETCH(QUrl, url);
    QFETCH(int, page);
    TWebViewer viewer("browser", nullptr);
    QList<int> linked;
    connect(&viewer, &TWebViewer::pageLinked, [&](int n) { linked << n; });
    QCOMPARE(viewer.followLink(url), page >= 0);
    QVERIFY(linked.isEmpty());  // not inside the engine's call
    QCoreApplication::processEvents();
    QCOMPARE(linked, page >= 0 ? QList<int>{page} : QList<int>{});
}

// A link from a page opens its page as the tree does: a chapter's last page leads to its
// test, under the due check and the access rule, and the tree follows.
void TestBook::pageLinks_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("load");  // the file shown after the link, "" for none
    QTest::newRow("to the test in hand") << 1 << 17 << 18 << QString() << "S"
                                         << "18.html";
    QTest::newRow("to a passed test") << 2 << 17 << 18 << kPassed << "B" << QString();
    QTest::newRow("to the exam in hand") << 9 << 84 << 90 << QString() << "S"
                                         << "90.html";
    QTest::newRow("to the exam at 8") << 8 << 84 << 90 << kClosed << "B" << QString();
    QTest::newRow("to an open page") << 2 << 17 << 21 << QString() << "B"
                                     << "21.html";
    QTest::newRow("to a closed page") << 1 << 17 << 21 << QString() << "B"
                                      << "accessx.html";
}

void TestBook::pageLinks() {
    QFETCH(int, progress);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, box);
    QFETCH(QString, panel);
    QFETCH(QString, load);
    TestEnv env;
    signIn(env, progress, progress);
    Book->Show();
    select(from);
    const qsizetype loads = Book->browser->navigations.size();
    Book->linkToPage(to);
    QCOMPARE(env.boxes.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) QCOMPARE(env.boxes[0].text, box);
    QCOMPARE(panels(), panel);
    QCOMPARE(Book->browser->navigations.size(), loads + (load.isEmpty() ? 0 : 1));
    if (!load.isEmpty()) QCOMPARE(lastLoad(), path + "/content/" + load);
    QCOMPARE(Book->tree->selectedItems(), QList<QTreeWidgetItem*>{node(to)});
    QCOMPARE(underlined(), QList<QTreeWidgetItem*>{node(to)});
    QCOMPARE(::page, to);
}

// Each chapter's node shows where the learner stands: passed with its mark, in hand, closed;
// passing the chapter in hand moves the marks on.
void TestBook::treeMarks() {
    TestEnv env;
    const int id = signIn(env, 4, 4);
    env.sql("UPDATE accounts SET g1 = 100, g2 = 70, g3 = 60 WHERE ID = :id", {{"id", id}});
    Book->resume("Здравствуйте!");
    auto states = [] {
        QStringList out;
        for (int ch = 1; ch <= 9; ++ch) {
            QTreeWidgetItem* t = node(ch * 10);
            out << t->data(0, TBook::kMarkRole).toString() + ":" + t->text(1);
            if (t->icon(0).isNull()) out.last() += " (no icon)";
        }
        return out;
    };
    QCOMPARE(states(), (QStringList{"passed:100", "passed:70", "passed:60", "current:", "locked:",
                                    "locked:", "locked:", "locked:", "locked:"}));
    QCOMPARE(node(30)->toolTip(0), QString("Тест сдан, оценка: 60"));

    // Chapter 4 passed with 8 right.
    select(47);
    click(Book->sButton5);
    Table* t = DM->ADOTtemp_test;
    for (int r = 0; r < t->RecordCount(); ++r) {
        t->MoveTo(r);
        const QString ok = t->FieldByName("pravilno").AsString();
        Book->answer(r < 8 ? ok : (ok == "A" ? "B" : "A"));
    }
    click(Book->sButton1);
    QCOMPARE(states(), (QStringList{"passed:100", "passed:70", "passed:60", "passed:80",
                                    "current:", "locked:", "locked:", "locked:", "locked:"}));
}

void TestBook::zoomSteps_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("next");
    QTest::newRow("in from 100") << 100 << +1 << 110;
    QTest::newRow("out from 100") << 100 << -1 << 90;
    QTest::newRow("in at the top") << 300 << +1 << 300;
    QTest::newRow("out at the bottom") << 50 << -1 << 50;
    QTest::newRow("in from between steps") << 137 << +1 << 150;
    QTest::newRow("out from between steps") << 137 << -1 << 125;
    QTest::newRow("back to 100") << 250 << 0 << 100;
}
void TestBook::zoomSteps() {
    QFETCH(int, current);
    QFETCH(int, direction);
    QFETCH(int, next);
    QCOMPARE(TBook::zoomStep(current, direction), next);
}

// Ctrl+plus and the dark theme apply to the pages at once and are the learner's own at the
// next sign-in; another learner reads with their own.
void TestBook::zoomAndDarkKept() {
    TestEnv env;
    const int id = signIn(env, 1, 1);
    const int other = env.addAccount("other", "secret", 1);
    Book->resume("Здравствуйте!");
    QCOMPARE(Book->browser->zoom(), 100);
    QVERIFY(!Book->browser->dark());
    Book->Show();
    QVERIFY(QTest::qWaitForWindowActive(Book));
    QTest::keyClick(Book, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(Book, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(Book->browser->zoom(), 125);
    QTest::keyClick(Book, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(Book->browser->zoom(), 110);
    // Switched live: the pages, every window, and the tree's marks in their dark shades.
    const qint64 lightLock = Book->tree->topLevelItem(3)->icon(0).cacheKey();
    QVERIFY(!Skin::dark());
    Book->darkBox->click();
    QVERIFY(Book->browser->dark());
    QVERIFY(Skin::dark());
    QVERIFY(qApp->palette().color(QPalette::Window).lightness() < 80);
    QVERIFY(Book->tree->topLevelItem(3)->icon(0).cacheKey() != lightLock);
    const QList<QVariantMap> kept =
        env.rows("SELECT zoom, dark FROM learner_prefs WHERE account_id = :id", {{"id", id}});
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0]["zoom"].toInt(), 110);
    QCOMPARE(kept[0]["dark"].toInt(), 1);

    Authorization->current_user.user_id = other;
    Book->resume("Здравствуйте!");
    QCOMPARE(Book->browser->zoom(), 100);
    QVERIFY(!Book->browser->dark());
    QVERIFY(!Book->darkBox->isChecked());
    QVERIFY(!Skin::dark());  // a new learner starts in the usual look
    QCOMPARE(Book->tree->topLevelItem(3)->icon(0).cacheKey(), lightLock);
    Authorization->current_user.user_id = id;
    Book->resume("Здравствуйте!");
    QCOMPARE(Book->browser->zoom(), 110);
    QVERIFY(Book->browser->dark());
    QVERIFY(Book->darkBox->isChecked());
    QVERIFY(Skin::dark());
    Book->darkBox->click();
    QVERIFY(!Skin::dark());
    QCOMPARE(
        env.scalar("SELECT dark FROM learner_prefs WHERE account_id = :id", {{"id", id}}).toInt(),
        0);
    QTest::keyClick(Book, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(Book->browser->zoom(), 100);
}

void TestBook::clock() {
    const QString t = TBook::clockText(QTime(14, 3, 9));
    // Minutes and seconds must keep their leading zeros: 3 and 9 appear as 03 and 09.
    QVERIFY2(t.contains("03") && t.contains("09"), qPrintable(t));
    // Three letters in a row are needed for a match, so a two-letter AM or PM would pass.
    QVERIFY2(!t.contains(QRegularExpression("[A-Za-z]{3}")), qPrintable(t));  // no zone name

    TestEnv env;
    env.start();
    QVERIFY(Book->Timer1->isActive());
    QCOMPARE(Book->Timer1->interval(), 1000);
    // Before the first tick the label still shows its own name, which is how the wait below
    // recognises that a tick has come.
    QCOMPARE(Book->sLabelFX1->text(), "sLabelFX1");
    // Ticking while the window is hidden.
    QVERIFY(!Book->isVisible());
    // 2500 ms leaves room for two ticks of the 1000 ms timer on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(Book->sLabelFX1->text() != "sLabelFX1", 2500);
    const QTime now = QTime::currentTime();
    const QString shown = Book->sLabelFX1->text();
    // The label can lag behind the current time: a tick at 5.9 seconds shows 5, and when it is
    // read at 6.0 the value of one second earlier is still right.
    QVERIFY2(shown == TBook::clockText(now) || shown == TBook::clockText(now.addSecs(-1)),
             qPrintable(shown));
}

void TestBook::minimiseAll() {
    TestEnv env;
    signIn(env, 1, 1);
    Book->Show();
    Trenazher->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Trenazher));
    click(Book->sButton3);
    // The window system applies the change of state later, so the checks poll instead of looking
    // once.
    QTRY_VERIFY(Book->isMinimized());
    QTRY_VERIFY(Trenazher->isMinimized());
    // Hidden windows stay hidden.
    QVERIFY(!Main->isVisible());
    QVERIFY(!Infoprof->isVisible());
}

void TestBook::trainerAndProfile() {
    TestEnv env;
    signIn(env, 1, 1);
    Book->Show();
    click(Book->sButton6);
    QVERIFY(Trenazher->isVisible());
    click(Book->sButton9);
    QVERIFY(Infoprof->isVisible());
    // A modal window would block input to the textbook, so neither the trainer nor the profile may
    // be one.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(Book->isVisible());
    // The textbook stays usable beside them.
    select(11);
    QCOMPARE(lastLoad(), file(11));
}

// Each way of leaving is paired with both answers. "closeAfterShown" ends in the same close() call
// as "close"; it differs only in that the window was on screen before and then hidden.
void TestBook::exitQuestion_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("yes");
    for (bool yes : {false, true}) {
        const char* a = yes ? "yes" : "no";
        QTest::addRow("Выход, %s", a) << "button" << true << yes;
        QTest::addRow("title bar, %s", a) << "close" << true << yes;
        QTest::addRow("hidden, close(), %s", a) << "close" << false << yes;
        QTest::addRow("hidden, closeWindow(), %s", a) << "closeWindow" << false << yes;
        QTest::addRow("hidden after being shown, %s", a) << "closeAfterShown" << false << yes;
    }
}

void TestBook::exitQuestion() {
    QFETCH(QString, how);
    QFETCH(bool, shown);
    QFETCH(bool, yes);
    TestEnv env;
    signIn(env, 1, 1);
    if (how == "closeAfterShown") {
        Book->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Book));
        Book->hide();
    }
    if (shown) {
        Book->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Book));
    }
    // With another window open, closing the textbook alone is not the closing of the last window,
    // so Qt's automatic quit does not account for the end of the program.
    Trenazher->Show();
    // Queued before the question appears, because the box is answered inside endsProgram: 0 picks
    // yes, 1 picks no.
    env.answers << (yes ? 0 : 1);
    const bool ended = endsProgram([&] {
        if (how == "button")
            click(Book->sButton4);
        else if (how == "closeWindow")
            Book->closeWindow();
        else
            Book->close();
    });
    // Exactly one question: closing the window as part of the exit must not ask again.
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Confirmation);
    QCOMPARE(env.boxes[0].text, kExit);
    QCOMPARE(ended, yes);
    if (!yes) {
        // After "no" the window stays as it was: visible if it was shown, still hidden if it was
        // not.
        QCOMPARE(Book->isVisible(), shown);
        QVERIFY(Trenazher->isVisible());
    } else {
        QVERIFY(!Book->isVisible());
    }
}

// Started from another folder, the pages are not found: the viewer says so in Russian,
// naming the file and how to start the program.
void TestBook::missingFilePage() {
    TestEnv env;
    env.start();
    QTemporaryDir elsewhere;
    // The folder is never created, so the file cannot exist, and the tags in its name test how the
    // name is put into the page.
    const QString gone = elsewhere.filePath("<b>папка</b>/content/1.html");
    Book->browser->Navigate(gone);
    const QString page = Book->browser->shownMissing;
    QVERIFY(page.contains("Страница не найдена"));
    // The name must appear in escaped form, with its angle brackets as entities.
    QVERIFY2(page.contains(gone.toHtmlEscaped()), qPrintable(page));
    QVERIFY(!page.contains("<b>папка"));  // a file name is text, not markup
    QVERIFY(page.contains("cd " + QCoreApplication::applicationDirPath().toHtmlEscaped()));
    QVERIFY(page.contains("ярлыком «Тривеста»"));
    // The request is recorded under the wanted name even though a notice is shown in its place.
    QCOMPARE(Book->browser->navigations.last(), gone);

    // A page that is there is shown as it is.
    QFile there(elsewhere.filePath("2.html"));
    QVERIFY(there.open(QIODevice::WriteOnly));
    there.close();
    Book->browser->Navigate(there.fileName());
    QVERIFY(Book->browser->shownMissing.isEmpty());
}

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp file;
// without it the class's meta-object code would be missing at link time.
TRIVESTA_TEST_MAIN(TestBook)
#include "tst_book.moc"
