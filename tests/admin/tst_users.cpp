// The learners and their results: selection, marks, delete, refresh, the ways out.
#include <QAbstractItemModel>

#include "AdminTest.h"
#include "data/Unit6.h"
#include "textbook/Unit7.h"

namespace {
struct Learners {
    int ivanov, petrova, sidorov;
};

// Three learners: one with two marks and a trainer score, one with every mark, one with none.
Learners addLearners(TestEnv& env) {
    Learners l;
    l.ivanov = env.addAccount("ivanov", "secret-1", 3, "Иван", "Иванов", "ИТ-11");
    l.petrova = env.addAccount("petrova", "secret-2", 9, "Анна", "Петрова", "ИТ-12");
    l.sidorov = env.addAccount("sidorov", "secret-3", 0, "Олег", "Сидоров", "ПИ-21");
    env.sql("UPDATE accounts SET g1 = 80, g2 = 100, commands_record = -15 WHERE ID = :id",
            {{"id", l.ivanov}});
    env.sql(
        "UPDATE accounts SET g1 = 90, g2 = 80, g3 = 70, g4 = 60, g5 = 100, g6 = 90, g7 = 80, "
        "g8 = 70, exam = 37 WHERE ID = :id",
        {{"id", l.petrova}});
    return l;
}

QStringList marksShown() {
    QAbstractItemModel* m = testredaktor->sDBGrid2->model();
    if (m->rowCount() != 1) return {QString("rows: %1").arg(m->rowCount())};
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c) out << m->index(0, c).data().toString();
    return out;
}

QStringList edits() {
    return {testredaktor->sDBEdit1->text(), testredaktor->sDBEdit2->text(),
            testredaktor->sDBEdit3->text(), testredaktor->sDBEdit4->text()};
}

void select(int row) {
    QAbstractItemModel* m = testredaktor->sDBGrid1->model();
    testredaktor->sDBGrid1->setCurrentIndex(m->index(row, 0));
}

int accountCount(TestEnv& env) {
    return env.scalar("SELECT count(*) FROM accounts").toInt();
}
void press(TDBNavigator::Button b) {
    click(testredaktor->sDBNavigator2->button(b));
}
}  // namespace

class TestUsers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void marksFollowTheSelection();
    void noAccountsShowsNothing();
    void nameEditedInPlaceIsSaved();
    void readOnlyEditsAndNoSecrets();
    void deleteAsks_data();
    void deleteAsks();
    void refreshRereadsMarks();
    void mainMenuAndTitleBarShowStartWindow();
    void exitAsksTheTextbookQuestion_data();
    void exitAsksTheTextbookQuestion();
};

void TestUsers::marksFollowTheSelection() {
    TestEnv env;
    addLearners(env);
    env.start();
    openAdministration();
    QCOMPARE(DM->accounts->RecordCount(), 3);
    // Selecting in the grid changes the four edits and the eight marks together.
    select(1);
    QCOMPARE(edits(), (QStringList{"Анна", "Петрова", "ИТ-12", "37"}));
    QCOMPARE(marksShown(), (QStringList{"90", "80", "70", "60", "100", "90", "80", "70"}));
    select(0);
    QCOMPARE(edits(), (QStringList{"Иван", "Иванов", "ИТ-11", ""}));
    QCOMPARE(marksShown(), (QStringList{"80", "100", "", "", "", "", "", ""}));
    press(TDBNavigator::Last);
    QCOMPARE(edits(), (QStringList{"Олег", "Сидоров", "ПИ-21", ""}));
    QCOMPARE(marksShown(), (QStringList(8, QString())));
    QCOMPARE(testredaktor->sDBGrid1->currentIndex().row(), 2);

    const QAbstractItemModel* h = testredaktor->sDBGrid2->model();
    for (int c = 0; c < 8; ++c)
        QCOMPARE(h->headerData(c, Qt::Horizontal).toString(), QString("Глава %1").arg(c + 1));
}

void TestUsers::noAccountsShowsNothing() {
    TestEnv env;
    env.sql("DELETE FROM accounts");
    env.start();
    openAdministration();
    QCOMPARE(testredaktor->sDBGrid1->model()->rowCount(), 0);
    QCOMPARE(testredaktor->sDBGrid2->model()->rowCount(), 0);
    QCOMPARE(edits(), QStringList(4, QString()));
    QVERIFY(!testredaktor->sDBNavigator2->button(TDBNavigator::Delete)->isEnabled());
}

void TestUsers::nameEditedInPlaceIsSaved() {
    TestEnv env;
    const Learners l = addLearners(env);
    env.start();
    openAdministration();
    QAbstractItemModel* m = testredaktor->sDBGrid1->model();
    QVERIFY(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    QVERIFY(m->setData(m->index(0, 1), "Иванова-Петрова"));
    QCOMPARE(testredaktor->sDBEdit2->text(), QString("Иванова-Петрова"));
    select(1);
    QCOMPARE(env.scalar("SELECT Surname FROM accounts WHERE ID = :id", {{"id", l.ivanov}}),
             QVariant("Иванова-Петрова"));
    QVERIFY(env.boxes.isEmpty());
    QCOMPARE(m->rowCount(), 3);  // the grid offers no new row of its own
}

void TestUsers::readOnlyEditsAndNoSecrets() {
    TestEnv env;
    addLearners(env);
    env.start();
    openAdministration();
    for (TDBEdit* e : {testredaktor->sDBEdit1, testredaktor->sDBEdit2, testredaktor->sDBEdit3,
                       testredaktor->sDBEdit4}) {
        const QString was = e->text();
        QTest::keyClicks(e, "x");
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), was);
    }
    QCOMPARE(DM->accounts->State(), DsState::Browse);
    QVERIFY(!testredaktor->sDBGrid2->model()
                 ->flags(testredaktor->sDBGrid2->model()->index(0, 0))
                 .testFlag(Qt::ItemIsEditable));

    // Neither a login nor a stored password hash appears anywhere in the window.
    const auto secrets = env.rows("SELECT Login, Password FROM accounts");
    QStringList shown;
    for (QLineEdit* e : testredaktor->findChildren<QLineEdit*>()) shown << e->text();
    for (TDBGrid* g : testredaktor->findChildren<TDBGrid*>()) {
        QAbstractItemModel* m = g->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) shown << m->index(r, c).data().toString();
    }
    for (const QVariantMap& s : secrets)
        for (const QString& t : shown) {
            QVERIFY(!t.contains(s["Login"].toString()));
            QVERIFY(!t.contains(s["Password"].toString()));
        }
}

void TestUsers::deleteAsks_data() {
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("navigator, OK") << false << 0 << true;
    QTest::newRow("navigator, Cancel") << false << 1 << false;
    QTest::newRow("Ctrl+Delete, OK") << true << 0 << true;
    QTest::newRow("Ctrl+Delete, Cancel") << true << 1 << false;
}

void TestUsers::deleteAsks() {
    QFETCH(bool, keyboard);
    QFETCH(int, answer);
    QFETCH(bool, removed);
    TestEnv env;
    const Learners l = addLearners(env);
    env.start();
    openAdministration();
    select(1);
    env.answers.enqueue(answer);
    if (keyboard)
        QTest::keyClick(testredaktor->sDBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    else
        press(TDBNavigator::Delete);
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::DeleteRecord);
    QCOMPARE(env.boxes[0].text, QString("Удалить запись?"));
    QCOMPARE(accountCount(env), removed ? 2 : 3);
    QCOMPARE(
        env.scalar("SELECT count(*) FROM accounts WHERE ID = :id", {{"id", l.petrova}}).toInt(),
        removed ? 0 : 1);
    // The selection is on a neighbour, and the marks shown are its own.
    const QString surname = testredaktor->sDBEdit2->text();
    QVERIFY2(removed ? surname != "Петрова" : surname == "Петрова", qPrintable(surname));
    if (surname == "Сидоров") QCOMPARE(marksShown(), QStringList(8, QString()));
    if (surname == "Иванов") QCOMPARE(marksShown().mid(0, 2), (QStringList{"80", "100"}));
}

void TestUsers::refreshRereadsMarks() {
    TestEnv env;
    const Learners l = addLearners(env);
    env.start();
    openAdministration();
    select(2);
    // Written behind the window's back, as a learner's test does during the run.
    env.sql("UPDATE accounts SET g1 = 70, g3 = 90, exam = 31, Name = 'Олежка' WHERE ID = :id",
            {{"id", l.sidorov}});
    QCOMPARE(marksShown(), QStringList(8, QString()));
    press(TDBNavigator::Refresh);
    QCOMPARE(testredaktor->sDBGrid1->currentIndex().row(), 2);
    QCOMPARE(edits(), (QStringList{"Олежка", "Сидоров", "ПИ-21", "31"}));
    QCOMPARE(marksShown(), (QStringList{"70", "", "90", "", "", "", "", ""}));
    // Other learners' marks are still theirs after the re-read.
    select(0);
    QCOMPARE(marksShown().mid(0, 3), (QStringList{"80", "100", ""}));
}

void TestUsers::mainMenuAndTitleBarShowStartWindow() {
    TestEnv env;
    addLearners(env);
    env.start();
    openAdministration();
    select(1);
    click(testredaktor->sButton3);
    QVERIFY(!testredaktor->isVisible());
    QVERIFY(Main->isVisible());
    // Coming back finds the same learner selected.
    openAdministration();
    QCOMPARE(testredaktor->sDBEdit2->text(), QString("Петрова"));

    // Closed by its title bar: the start window comes back, the program goes on.
    const int rc = runLoop([] { testredaktor->close(); });
    QCOMPARE(rc, -1);
    QVERIFY(!testredaktor->isVisible());
    QVERIFY(Main->isVisible());
    QVERIFY(env.boxes.isEmpty());
}

void TestUsers::exitAsksTheTextbookQuestion_data() {
    QTest::addColumn<bool>("textbookShown");
    QTest::addColumn<int>("answer");
    QTest::newRow("textbook hidden, No") << false << 1;
    QTest::newRow("textbook hidden, Yes") << false << 0;
    QTest::newRow("textbook shown, No") << true << 1;
    QTest::newRow("textbook shown, Yes") << true << 0;
}

void TestUsers::exitAsksTheTextbookQuestion() {
    QFETCH(bool, textbookShown);
    QFETCH(int, answer);
    TestEnv env;
    env.start();
    openAdministration();
    if (textbookShown) Book->Show();
    env.answers.enqueue(answer);
    const int rc = runLoop([] { click(testredaktor->sButton2); }, 500);
    QCOMPARE(env.boxes.size(), 1);  // the one question, nothing after it
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Confirmation);
    QCOMPARE(env.boxes[0].text, QString("Вы действительно хотите выйти?"));
    if (answer == 0) {
        QCOMPARE(rc, 0);  // the program ends
    } else {
        QCOMPARE(rc, -1);
        QVERIFY(testredaktor->isVisible());
        QCOMPARE(Book->isVisible(), textbookShown);
        QVERIFY(!Main->isVisible());
    }
}

TRIVESTA_TEST_MAIN(TestUsers)
#include "tst_users.moc"
