// A learner still signed in after the administrator deleted the account: every write for
// it says so in a box and touches no other account's row.
#include "accounts/Unit9.h"
#include "data/Unit6.h"
#include "support/Driving.h"
#include "support/TestEnv.h"
#include "textbook/Unit4.h"
#include "textbook/Unit7.h"
#include "trainer/Unit8.h"
#include "ui/Guard.h"
#include "ui/Session.h"

namespace {

// What every account holds, so that a write landing on the wrong row shows.
QString allAccounts(TestEnv& env) {
    // Rows come in ID order and a QVariantMap iterates its keys sorted, so equal table contents
    // give equal text and two snapshots can be compared as strings.
    QStringList out;
    for (const QVariantMap& r : env.rows("SELECT * FROM accounts ORDER BY ID")) {
        QStringList cells;
        for (auto it = r.begin(); it != r.end(); ++it) cells << it.key() + "=" + it->toString();
        out << cells.join(',');
    }
    return out.join('\n');
}

}  // namespace

// The two tests are a pair: the second runs the intro and profile steps with the account present,
// showing that the refusals in the first come from the missing row and not from handlers that
// never work.
class TestGone : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The value picks the branch in the test body; anything but "grading", "trainer" or "intro"
    // falls through to the profile branch.
    void writeForDeletedAccount_data() {
        QTest::addColumn<QString>("write");
        QTest::newRow("chapter test graded") << "grading";
        QTest::newRow("trainer score") << "trainer";
        QTest::newRow("intro progress step") << "intro";
        QTest::newRow("profile") << "profile";
    }
    void writeForDeletedAccount() {
        QFETCH(QString, write);
        TestEnv env;
        const int id = signInAs(env, "learner", "secret", 3);
        env.addAccount("other", "secret2", 2, "Ольга", "Смирнова");
        // Deleted by plain SQL after sign-in, so the session goes on holding an id that no longer
        // has a row.
        env.sql(QStringLiteral("DELETE FROM accounts WHERE ID=%1").arg(id));
        // Taken after the deletion, so any later difference comes from the write under test.
        const QString before = allAccounts(env);
        env.boxes.clear();

        if (write == "grading") {
            CurrentUser& u = Session::current().user;
            u.glava = 3;
            exam_mode = false;
            Book->Show();
            Book->showPanel(TBook::Panel::Start);
            click(Book->sButton5);
            Table* t = DM->ADOTtemp_test;
            for (int r = 0; r < t->RecordCount(); ++r) {  // all right: a pass
                t->MoveTo(r);
                t->Edit();
                // The answers go straight into the table, without the panel's answer handler; only
                // the grading click is under test.
                t->FieldByName("vashotvet").SetAsString(t->FieldByName("pravilno").AsString());
                t->Post();
            }
            click(Book->sButton1);
            // A stored pass would have moved progress from 3 to 4; the session must not run ahead
            // of the refused write.
            QCOMPARE(Session::current().user.progress, 3);
        } else if (write == "trainer") {
            Trenazher->Show();
            click(Trenazher->sButton1);
            // Ticks are called by hand instead of waiting in real time; the limit of 1800 ends the
            // loop even if the timer never stops.
            for (int i = 0; i < 1800; ++i) {
                if (!Trenazher->Timer1->isActive()) break;
                Guard::run([] { Trenazher->Timer1Timer(); });
            }
            // Confirms that the game ended, rather than the loop running out of ticks.
            QVERIFY(!Trenazher->Edit1->isEnabled());
            QCOMPARE(Trenazher->sLabel3->text(), QStringLiteral("Верно: 0"));
        } else if (write == "intro") {
            Movie->Show();
            Guard::run([] { Movie->Timer1Timer(); });
        } else {
            Book->Show();
            click(Book->sButton9);
            QVERIFY(!Infoprof->isVisible());
        }

        QVERIFY(!env.boxes.isEmpty());
        const Msg::Box& last = env.boxes.last();
        QCOMPARE(last.kind, Msg::Kind::Error);
        QCOMPARE(last.text, Session::accountGoneText());
        QCOMPARE(allAccounts(env), before);
    }

    // The same writes for an account that is there still land on it alone.
    void writeForLiveAccountLands() {
        TestEnv env;
        const int id = signInAs(env, "learner", "secret", 0);
        // Starts at 0 like the learner, so an update reaching both rows would show here as 1.
        const int other = env.addAccount("other", "secret2", 0);
        env.boxes.clear();
        Movie->Show();
        Guard::run([] { Movie->Timer1Timer(); });
        QVERIFY(env.boxes.isEmpty());
        QCOMPARE(
            env.scalar(QStringLiteral("SELECT progress FROM accounts WHERE ID=%1").arg(id)).toInt(),
            1);
        QCOMPARE(env.scalar(QStringLiteral("SELECT progress FROM accounts WHERE ID=%1").arg(other))
                     .toInt(),
                 0);
        Book->Show();
        click(Book->sButton9);
        QVERIFY(env.boxes.isEmpty());
        QVERIFY(Infoprof->isVisible());
    }
};

TRIVESTA_TEST_MAIN(TestGone)
#include "tst_gone.moc"
