// The profile window: read-only, showing the row of the last login look-up.
#include <QHeaderView>
#include <QTest>

#include "AccountsTest.h"
#include "accounts/Unit3.h"
#include "accounts/Unit9.h"
#include "data/Unit6.h"

namespace {
// The grid's one row as shown, left to right.
QStringList gridRow() {
    QAbstractItemModel* m = Infoprof->sDBGrid1->model();
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c) out << m->index(0, c).data().toString();
    return out;
}
QStringList shownEdits() {
    return {Infoprof->sDBEdit2->text(), Infoprof->sDBEdit1->text(), Infoprof->sDBEdit3->text()};
}
}  // namespace

class ProfileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowLayout();
    void showsRowOfLastLookUp();
    void laterUpdatesNotShown();
    void rightAfterRegistration();
    void typingChangesNothing();
    void okAndCloseHide();
};

void ProfileTest::windowLayout() {
    TestEnv env;
    env.start();
    TInfoprof* p = Infoprof;
    QCOMPARE(p->windowTitle(), QString("Информация о профиле"));
    QCOMPARE(p->size(), QSize(734, 159));
    QCOMPARE(p->sStickyLabel1->text(), QString("Имя "));
    QCOMPARE(p->sStickyLabel2->text(), QString("Фамилия"));
    QCOMPARE(p->sStickyLabel3->text(), QString("Группа"));
    QCOMPARE(p->sButton1->text(), QString("ОК"));
    for (TDBEdit* e : {p->sDBEdit1, p->sDBEdit2, p->sDBEdit3}) QVERIFY(e->isReadOnly());

    QAbstractItemModel* m = p->sDBGrid1->model();
    QStringList titles;
    QList<int> widths;
    for (int c = 0; c < m->columnCount(); ++c) {
        titles << m->headerData(c, Qt::Horizontal).toString();
        widths << p->sDBGrid1->columnWidth(c);
    }
    QCOMPARE(titles, QStringList({"Глава 1", "Глава 2", "Глава 3", "Глава 4", "Глава 5", "Глава 6",
                                  "Глава 7", "Глава 8", "Экзамен", "Очки по командам"}));
    QCOMPARE(widths, QList<int>({64, 64, 64, 64, 64, 64, 64, 64, 64, 115}));
    QVERIFY(!p->sDBGrid1->horizontalHeader()->isHidden());
    QVERIFY(!p->sDBGrid1->verticalHeader()->isHidden());
    QCOMPARE(p->sDBGrid1->horizontalHeader()->defaultAlignment() & Qt::AlignHCenter,
             Qt::AlignHCenter);
    QCOMPARE(p->sDBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void ProfileTest::showsRowOfLastLookUp() {
    TestEnv env;
    const int a = env.addAccount("ivanov", "pw", 3, "Иван", "Иванов", "ИТ-11");
    env.addAccount("petrov", "pw", 2, " Пётр ", "Петров ", "ИТ-12");
    env.sql(
        "UPDATE accounts SET g1 = 100, g2 = 70, exam = 12, commands_record = -15 WHERE ID = :id",
        {{"id", a}});
    env.start();

    openSignIn();
    signIn("IVANOV", "pw");
    Infoprof->Show();
    QCOMPARE(shownEdits(), QStringList({"Иванов", "Иван", "ИТ-11"}));
    QCOMPARE(Infoprof->sDBGrid1->model()->rowCount(), 1);
    QCOMPARE(gridRow(), QStringList({"100", "70", "", "", "", "", "", "", "12", "-15"}));
    QVERIFY(Infoprof->bestLabel->isHidden());  // no game played yet
    // The best of the learner's games, not the last one's score nor another learner's.
    Infoprof->hide();
    const QString game =
        "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) "
        "VALUES (:id, '2026-01-01T10:00:00Z', 0, 0, :score)";
    env.sql(game, {{"id", a}, {"score", 40}});
    env.sql(game, {{"id", a}, {"score", -15}});
    env.sql(game, {{"id", a + 1}, {"score", 90}});
    Infoprof->Show();
    QVERIFY(!Infoprof->bestLabel->isHidden());
    QCOMPARE(Infoprof->bestLabel->text(), QString("Лучший результат: 40"));

    // A failed attempt is a look-up too: the window follows it.
    openSignIn();
    signIn("petrov", "wrong");
    QCOMPARE(shownEdits(), QStringList({"Петров ", " Пётр ", "ИТ-12"}));
    QCOMPARE(gridRow(), QStringList(10, QString()));
}

void ProfileTest::laterUpdatesNotShown() {
    TestEnv env;
    const int id = env.addAccount("ivanov", "pw", 1, "Иван", "Иванов");
    env.start();
    openSignIn();
    signIn("ivanov", "pw");
    Infoprof->Show();
    QCOMPARE(gridRow().value(0), QString());

    // Grading and the trainer write through other datasets.
    Query* q = DM->ADOQuery1;
    q->SetSQL("Update accounts set g1 = 80 where id=" + QString::number(id));
    q->ExecSQL();
    QCOMPARE(gridRow().value(0), QString());
    Infoprof->hide();
    Infoprof->Show();
    QCOMPARE(gridRow().value(0), QString());

    // The next look-up reads the row again.
    openSignIn();
    signIn("ivanov", "pw");
    QCOMPARE(gridRow().value(0), QString("80"));
}

void ProfileTest::rightAfterRegistration() {
    TestEnv env;
    env.addAccount("other", "pw", 5, "Другой", "Ученик");
    env.start();
    Main->Show();
    Registration->Show();
    Registration->sEdit1->setText("Анна");
    Registration->sEdit2->setText("Ли");
    Registration->sEdit3->setText("7Б");
    Registration->sEdit4->setText("anna");
    Registration->sEdit5->setText("password1");
    click(Registration->sButton1);

    Infoprof->Show();
    QCOMPARE(shownEdits(), QStringList({"Ли", "Анна", "7Б"}));
    QCOMPARE(gridRow(), QStringList(10, QString()));
}

void ProfileTest::typingChangesNothing() {
    TestEnv env;
    env.addAccount("ivanov", "pw", 1, "Иван", "Иванов");
    env.start();
    openSignIn();
    signIn("ivanov", "pw");
    Infoprof->Show();
    const QStringList before = accountsDump(env);

    for (TDBEdit* e : {Infoprof->sDBEdit1, Infoprof->sDBEdit2, Infoprof->sDBEdit3}) {
        e->setFocus();
        QTest::keyClicks(e, "xyz");
        QTest::keyClick(e, Qt::Key_Backspace);
    }
    QTest::keyClick(Infoprof->sDBEdit1, Qt::Key_Delete);
    Infoprof->sDBGrid1->setFocus();
    Infoprof->sDBGrid1->setCurrentIndex(Infoprof->sDBGrid1->model()->index(0, 0));
    QTest::keyClicks(Infoprof->sDBGrid1->viewport(), "55");
    QTest::keyClick(Infoprof->sDBGrid1, Qt::Key_F2);
    QTest::keyClick(Infoprof->sDBGrid1, Qt::Key_Delete, Qt::ControlModifier);

    QCOMPARE(shownEdits(), QStringList({"Иванов", "Иван", "ИТ-11"}));
    QCOMPARE(DM->seach->State(), DsState::Browse);
    QCOMPARE(accountsDump(env), before);
    QVERIFY(env.boxes.isEmpty());
}

void ProfileTest::okAndCloseHide() {
    TestEnv env;
    env.start();
    Infoprof->Show();
    click(Infoprof->sButton1);
    QVERIFY(!Infoprof->isVisible());
    Infoprof->Show();
    QVERIFY(Infoprof->close());
    QVERIFY(!Infoprof->isVisible());
}

TRIVESTA_TEST_MAIN(ProfileTest)
#include "tst_profile.moc"
