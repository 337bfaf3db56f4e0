// The class window: each learner's result in each test, the filters, the sort, the frozen
// names, a learner's attempts on a double-click, and the window's size kept.
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QSettings>

#include "AdminTest.h"
#include "admin/BankImport.h"
#include "admin/ClassWindow.h"
#include "admin/StatisticsWindow.h"
#include "data/Settings.h"
#include "textbook/ReviewWindow.h"

namespace {

// Иванов (ИТ-11): chapter 1 passed with 80, chapter 2 failed twice, exam count 37 kept with
// no attempt (an older release's), one game. Петрова (ИТ-12): chapter 1 passed with 100,
// the exam failed once with 4. Сидоров (ИТ-11): nothing yet.
void addClass(TestEnv& env) {
    const int iv = env.addAccount("ivanov", "pw", 3, "Иван", "Иванов", "ИТ-11");
    const int pe = env.addAccount("petrova", "pw", 9, "Анна", "Петрова", "ИТ-12");
    env.addAccount("sidorov", "pw", 1, "Олег", "Сидоров", "ИТ-11");
    env.sql("UPDATE accounts SET g1 = 80, exam = 37 WHERE ID = :id", {{"id", iv}});
    env.sql("UPDATE accounts SET g1 = 100, exam = 4 WHERE ID = :id", {{"id", pe}});
    env.sql(
        "INSERT INTO attempts (id, account_id, test, finished_at, right_count, total, mark) "
        "VALUES (1, :iv, 1, '2026-12-01T10:00:00Z', 8, 10, 80), "
        "(2, :iv, 2, '2026-12-02T10:00:00Z', 3, 10, NULL), "
        "(3, :iv, 2, '2026-12-03T10:00:00Z', 5, 10, NULL), "
        "(4, :pe, 1, '2026-12-01T09:00:00Z', 10, 10, 100), "
        "(5, :pe, 9, '2026-12-04T12:00:00Z', 4, 40, NULL)",
        {{"iv", iv}, {"pe", pe}});
    env.sql(
        "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) VALUES "
        "(:iv, '2026-12-05T08:00:00Z', 3, 0, 30), (:iv, '2026-11-30T08:00:00Z', 0, 1, -5)",
        {{"iv", iv}});
}

TClassWindow* openClass() {
    testredaktor->activateWindow();
    if (!QTest::qWaitForWindowActive(testredaktor)) return nullptr;
    // Ctrl+K deletes to the end of the line in an edit: the window's shortcut comes first.
    testredaktor->sEdit1->setFocus();
    QTest::keyClick(testredaktor->windowHandle(), Qt::Key_K, Qt::ControlModifier);
    // A shortcut clicks its button after a flash.
    const bool shown = QTest::qWaitFor(
        [] { return testredaktor->ClassWindow && testredaktor->ClassWindow->isVisible(); });
    return shown ? testredaktor->ClassWindow : nullptr;
}

// The row as the teacher reads it across both views.
QStringList row(TClassWindow* w, int r) {
    QStringList out;
    const QAbstractItemModel* m = w->gridTests->model();
    for (int c = 0; c < TClassWindow::CColumns; ++c) out << m->index(r, c).data().toString();
    return out;
}

QStringList surnames(TClassWindow* w) {
    QStringList out;
    for (int r = 0; r < w->shownRows(); ++r) out << row(w, r)[0];
    return out;
}

QString local(const char* utc) {
    return QDateTime::fromString(utc, Qt::ISODate).toLocalTime().toString("dd.MM.yyyy HH:mm");
}

}  // namespace

class TestClassWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyLearnerAgainstEveryTest();
    void filtersAndSort();
    void namesFrozen();
    void doubleClickOpensTheLearnersAttempts();
    void sizeKept();
    void statisticsAndImportKeepTheirSize();
};

void TestClassWindow::everyLearnerAgainstEveryTest() {
    TestEnv env;
    addClass(env);
    env.start();
    openAdministration();
    TClassWindow* w = openClass();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("Класс"));
    QCOMPARE(w->shownRows(), 3);
    const QString d = "—";
    QCOMPARE(row(w, 0), (QStringList{"Иванов", "Иван", "ИТ-11", "80", "не сдан (2)", d, d, d, d, d,
                                     d, "37", "30", local("2026-12-05T08:00:00Z")}));
    QCOMPARE(row(w, 1), (QStringList{"Петрова", "Анна", "ИТ-12", "100", d, d, d, d, d, d, d,
                                     "не сдан (1)", d, local("2026-12-04T12:00:00Z")}));
    QCOMPARE(row(w, 2),
             (QStringList{"Сидоров", "Олег", "ИТ-11", d, d, d, d, d, d, d, d, d, d, ""}));
    QCOMPARE(w->lbCount->text(), QString("Учеников: 3 из 3"));
    // A mark, a failure and a dash stand alike in their column.
    for (int c = TClassWindow::CFirstTest; c <= TClassWindow::CTrainer; ++c)
        QCOMPARE(w->gridTests->model()->index(0, c).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignCenter));

    // The teacher raises the exam's pass mark: 37 is no longer a pass.
    testredaktor->sSpinEdit1->setValue(38);
    QCOMPARE(row(w, 0)[TClassWindow::CFirstTest + 8], QString("не сдан (1)"));
    // A mark written meanwhile shows when the window is opened again.
    env.sql("UPDATE accounts SET g3 = 70 WHERE Login = 'sidorov'");
    w->close();
    QVERIFY(openClass() == w);
    QCOMPARE(row(w, 2)[TClassWindow::CFirstTest + 2], QString("70"));
    QVERIFY(env.boxes.isEmpty());
}

void TestClassWindow::filtersAndSort() {
    TestEnv env;
    addClass(env);
    env.start();
    openAdministration();
    TClassWindow* w = openClass();
    QVERIFY(w);
    QCOMPARE(w->cbGroup->count(), 3);
    w->cbGroup->setCurrentIndex(w->cbGroup->findText("ИТ-11"));
    QCOMPARE(surnames(w), (QStringList{"Иванов", "Сидоров"}));
    QCOMPARE(w->lbCount->text(), QString("Учеников: 2 из 3"));
    // Surname, name or login, in any letter case, within the group chosen.
    QTest::keyClicks(w->edFind, "SIDOR");
    QCOMPARE(surnames(w), QStringList{"Сидоров"});
    w->edFind->clear();
    w->edFind->insert("иВА");  // typed: QTest types ASCII only
    QCOMPARE(surnames(w), QStringList{"Иванов"});
    w->edFind->insert("я");
    QCOMPARE(w->shownRows(), 0);
    w->edFind->clear();
    w->cbGroup->setCurrentIndex(0);
    QCOMPARE(w->shownRows(), 3);

    // A click on a test's title sorts by it: not started, then failures, then marks.
    QHeaderView* h = w->gridTests->horizontalHeader();
    const auto clickTitle = [h](int section) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(section) + 5, h->height() / 2));
    };
    clickTitle(TClassWindow::CFirstTest);
    QCOMPARE(surnames(w), (QStringList{"Сидоров", "Иванов", "Петрова"}));
    clickTitle(TClassWindow::CFirstTest);
    QCOMPARE(surnames(w), (QStringList{"Петрова", "Иванов", "Сидоров"}));
    QCOMPARE(w->gridNames->horizontalHeader()->sortIndicatorSection(),
             int(TClassWindow::CFirstTest));
    clickTitle(TClassWindow::CFirstTest + 1);  // chapter 2: Иванов failed it twice
    QCOMPARE(surnames(w).last(), QString("Иванов"));
    clickTitle(TClassWindow::CLast);
    QCOMPARE(surnames(w), (QStringList{"Сидоров", "Петрова", "Иванов"}));
}

void TestClassWindow::namesFrozen() {
    TestEnv env;
    for (int i = 0; i < 60; ++i)
        env.addAccount(QString("l%1").arg(i), "pw", 1, "Имя",
                       QString("Ученик %1").arg(i, 2, 10, QChar('0')), "Г");
    env.start();
    openAdministration();
    TClassWindow* w = openClass();
    QVERIFY(w);
    for (int c = 0; c < TClassWindow::CColumns; ++c) {
        QCOMPARE(w->gridNames->isColumnHidden(c), c >= TClassWindow::kFrozen);
        QCOMPARE(w->gridTests->isColumnHidden(c), c < TClassWindow::kFrozen);
    }
    // Narrow: the tests scroll sideways under the names, which stay where they are.
    w->resize(560, 320);
    QTest::qWait(20);
    QVERIFY(w->gridTests->horizontalScrollBar()->maximum() > 0);
    const QRect names = w->gridNames->geometry();
    w->gridTests->horizontalScrollBar()->setValue(w->gridTests->horizontalScrollBar()->maximum());
    QCOMPARE(w->gridNames->geometry(), names);
    QVERIFY(w->gridNames->width() <= w->width() / 2);
    // Down: both views keep the same rows in view, and one selection.
    w->gridTests->verticalScrollBar()->setValue(w->gridTests->verticalScrollBar()->maximum());
    QVERIFY(w->gridTests->verticalScrollBar()->value() > 0);
    QCOMPARE(w->gridNames->verticalScrollBar()->value(),
             w->gridTests->verticalScrollBar()->value());
    w->gridTests->selectRow(40);
    QCOMPARE(w->gridNames->selectionModel()->selectedRows().value(0).row(), 40);
}

void TestClassWindow::doubleClickOpensTheLearnersAttempts() {
    TestEnv env;
    addClass(env);
    env.start();
    openAdministration();
    TClassWindow* w = openClass();
    QVERIFY(w);
    const auto review = [] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<TReview*>(t); r && r->isVisible()) return r;
        return static_cast<TReview*>(nullptr);
    };
    // Иванов's chapter 2 cell: his attempts, the latest of chapter 2 chosen.
    const QModelIndex cell = w->gridTests->model()->index(0, TClassWindow::CFirstTest + 1);
    const QPoint at = w->gridTests->visualRect(cell).center();
    QTest::mouseClick(w->gridTests->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->gridTests->viewport(), Qt::LeftButton, {}, at);
    TReview* r = review();
    QVERIFY(r);
    QCOMPARE(r->windowTitle(), QString("Разбор теста: Иванов Иван"));
    QCOMPARE(r->attemptList->count(), 3);
    QVERIFY2(r->attemptList->currentItem()->text().contains("Глава 2: 5 из 10"),
             qPrintable(r->attemptList->currentItem()->text()));
    QVERIFY(r->summary->text().contains("не сдан"));
    r->close();
    // Enter on Петрова's name: all her attempts, the latest first.
    w->gridNames->setFocus();
    w->gridNames->setCurrentIndex(w->gridNames->model()->index(1, TClassWindow::CSurname));
    QTest::keyClick(w->gridNames, Qt::Key_Return);
    r = review();
    QVERIFY(r);
    QCOMPARE(r->windowTitle(), QString("Разбор теста: Петрова Анна"));
    QCOMPARE(r->attemptList->currentRow(), 0);
    QVERIFY(r->attemptList->currentItem()->text().contains("Экзамен"));
    QVERIFY(env.boxes.isEmpty());
}

void TestClassWindow::sizeKept() {
    TestEnv env;
    env.start();
    openAdministration();
    TClassWindow* w = openClass();
    QVERIFY(w);
    QVERIFY(w->minimumSize() != w->maximumSize());
    w->resize(700, 420);
    w->close();
    QCOMPARE(
        QSettings(Settings::fileName(), QSettings::IniFormat).value("windows/class_size").toSize(),
        QSize(700, 420));
    QVERIFY(openClass() == w);
    QCOMPARE(w->size(), QSize(700, 420));
    // A new window (the next run) opens at the kept size.
    delete testredaktor->ClassWindow;
    testredaktor->ClassWindow = nullptr;
    w = openClass();
    QVERIFY(w);
    QCOMPARE(w->size(), QSize(700, 420));
}

// The statistics and the import preview resize too, and open again at the size left.
void TestClassWindow::statisticsAndImportKeepTheirSize() {
    TestEnv env;
    env.start();
    openAdministration();
    click(testredaktor->sButton6);
    QWidget* s = testredaktor->StatisticsWindow;
    QVERIFY(s && s->isVisible());
    QVERIFY(s->maximumSize().width() > s->minimumSize().width());
    s->resize(1000, 640);
    s->close();
    delete testredaktor->StatisticsWindow;
    testredaktor->StatisticsWindow = nullptr;
    click(testredaktor->sButton6);
    QCOMPARE(testredaktor->StatisticsWindow->size(), QSize(1000, 640));
    testredaktor->StatisticsWindow->close();

    testredaktor->BankImport->resize(900, 600);
    testredaktor->BankImport->show();
    testredaktor->BankImport->hide();
    QCOMPARE(
        QSettings(Settings::fileName(), QSettings::IniFormat).value("windows/import_size").toSize(),
        QSize(900, 600));
    QVERIFY(env.boxes.isEmpty());
}

TRIVESTA_TEST_MAIN(TestClassWindow)
#include "tst_classwindow.moc"
