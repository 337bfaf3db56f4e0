// The learning record: what finishing a test stores beside the mark, the review window
// ("Разбор теста") with its page links, and the history window ("Мои результаты").
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLineSeries>
#include <QRegularExpression>
#include <QShortcut>
#include <QUrl>

#include "accounts/Unit2.h"
#include "accounts/Unit9.h"
#include "data/Unit6.h"
#include "support/Driving.h"
#include "support/TestEnv.h"
#include "testing/Record.h"
#include "textbook/HistoryWindow.h"
#include "textbook/PageMap.h"
#include "textbook/ReviewWindow.h"
#include "textbook/Unit7.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {

const char* const kLetters[] = {"A", "B", "C", "D", "E"};

// Ten questions of chapter 3, each teaching one of its pages 31–34.
void setPool(TestEnv& env) {
    env.sql("DELETE FROM test WHERE glava=3");
    for (int i = 1; i <= 10; ++i)
        env.sql(
            "INSERT INTO test (vopros_test, a, b, c, d, e, pravilno, glava, page) "
            "VALUES (:q, 'ответ A', 'ответ B', 'ответ C', 'ответ D', 'ответ E', :ok, 3, :page)",
            {{"q", QString("Вопрос %1").arg(i)},
             {"ok", QString::fromLatin1(kLetters[i % 5])},
             {"page", 31 + i % 4}});
}

int signIn(TestEnv& env, int progress) {
    const int id = env.addAccount("learner", "secret", progress);
    setPool(env);
    env.start();
    auto& u = Authorization->current_user;
    u.user_id = id;
    u.progress = progress;
    u.glava = 3;
    exam_mode = false;
    return id;
}

int links(const QString& html) {
    return int(html.count("Перечитать: "));
}

QString pageTitle(int page) {
    for (const PageMap::Node& n : PageMap::nodes())
        if (n.page == page) return n.text;
    return {};
}

}  // namespace

class TestRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A passed test: the attempt with its mark and times, and each question as shown.
    void passedTestRecorded() {
        TestEnv env;
        const int id = signIn(env, 3);
        takeTest(8);
        const QList<QVariantMap> a = env.rows("SELECT * FROM attempts");
        QCOMPARE(a.size(), 1);
        QCOMPARE(a[0]["account_id"].toInt(), id);
        QCOMPARE(a[0]["test"].toInt(), 3);
        QCOMPARE(a[0]["right_count"].toInt(), 8);
        QCOMPARE(a[0]["total"].toInt(), 10);
        QCOMPARE(a[0]["mark"].toInt(), 80);
        const QDateTime started = QDateTime::fromString(a[0]["started_at"].toString(), Qt::ISODate);
        const QDateTime finished =
            QDateTime::fromString(a[0]["finished_at"].toString(), Qt::ISODate);
        QVERIFY(started.isValid() && finished.isValid());
        QCOMPARE(finished.timeSpec(), Qt::UTC);
        QVERIFY(started <= finished);
        QVERIFY(qAbs(finished.secsTo(QDateTime::currentDateTimeUtc())) < 60);

        // Each answer names its bank question, and the texts are that question's.
        const QList<QVariantMap> rows = env.rows(
            "SELECT x.position, x.chosen, x.correct, x.vopros_test, t.vopros_test AS bank, "
            "t.pravilno, x.a, x.e FROM attempt_answers x JOIN test t ON t.id_test = x.question_id "
            "WHERE x.attempt_id = :a ORDER BY x.position",
            {{"a", a[0]["id"]}});
        QCOMPARE(rows.size(), 10);
        int right = 0;
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]["position"].toInt(), i + 1);
            QCOMPARE(rows[i]["vopros_test"], rows[i]["bank"]);
            QCOMPARE(rows[i]["correct"], rows[i]["pravilno"]);
            QCOMPARE(rows[i]["a"].toString(), QString("ответ A"));
            QCOMPARE(rows[i]["e"].toString(), QString("ответ E"));
            right += rows[i]["chosen"] == rows[i]["correct"];
        }
        QCOMPARE(right, 8);
    }

    // A failed chapter test and a failed exam keep no mark in the record, though the
    // exam's count is stored in the account as before.
    void failedTestsHaveNoMark() {
        TestEnv env;
        const int id = signIn(env, 3);
        takeTest(4);
        QCOMPARE(env.rows("SELECT mark FROM attempts").value(0)["mark"].isNull(), true);
        QCOMPARE(env.scalar("SELECT right_count FROM attempts").toInt(), 4);

        Authorization->current_user.glava = 9;
        exam_mode = true;
        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);
        Table* t = DM->ADOTtemp_test;
        for (int r = 0; r < 3; ++r) {
            t->MoveTo(r);
            Book->answer(t->FieldByName("pravilno").AsString());
        }
        click(Book->sButton1);
        const QList<QVariantMap> exam = env.rows("SELECT * FROM attempts WHERE test = 9");
        QCOMPARE(exam.size(), 1);
        QCOMPARE(exam[0]["total"].toInt(), 40);
        QVERIFY(exam[0]["right_count"].toInt() >= 3);
        QVERIFY(exam[0]["mark"].isNull());
        QCOMPARE(env.scalar("SELECT exam FROM accounts WHERE ID = :id", {{"id", id}}).toInt(),
                 exam[0]["right_count"].toInt());
        QCOMPARE(env.scalar("SELECT count(*) FROM attempt_answers x JOIN attempts a ON a.id = "
                            "x.attempt_id WHERE a.test = 9")
                     .toInt(),
                 40);
    }

    // All or none: a record that cannot be written takes the mark and the step with it.
    void recordRefusedKeepsMarkOut() {
        TestEnv env;
        const int id = signIn(env, 3);
        env.refuse("no_answers", "BEFORE INSERT ON attempt_answers", "answer refused",
                   "NEW.position = 7");
        takeTest(9);
        QCOMPARE(env.boxes.size(), 2);  // the result, then the error
        QCOMPARE(env.boxes[1].kind, Msg::Kind::Error);
        QVERIFY(env.scalar("SELECT g3 FROM accounts WHERE ID = :id", {{"id", id}}).isNull());
        QCOMPARE(env.scalar("SELECT progress FROM accounts WHERE ID = :id", {{"id", id}}).toInt(),
                 3);
        QCOMPARE(env.scalar("SELECT count(*) FROM attempts").toInt(), 0);
        QCOMPARE(env.scalar("SELECT count(*) FROM attempt_answers").toInt(), 0);
    }

    // The verdicts' red and green read on the ground of either look.
    void reviewColoursInBothLooks() {
        TestEnv env;
        signIn(env, 3);
        takeTest(4);
        // Switched while the review is open, and opened in the dark look.
        click(Book->sButton10);
        auto colours = [] {
            const QString html = Book->review()->answersView->toHtml().toLower();
            return QString("%1 %2").arg(html.contains("#b00020")).arg(html.contains("#ff8a80"));
        };
        QStringList seen{colours()};
        Book->darkBox->click();
        seen << colours();
        Book->review()->close();
        click(Book->sButton10);
        seen << colours();
        Book->darkBox->click();
        seen << colours();
        QCOMPARE(seen, (QStringList{"1 0", "0 1", "0 1", "1 0"}));
        QVERIFY(!Skin::dark());
    }

    // The review of a failed test shows which were wrong and links only those, never the
    // right letters; a passed test shows each right answer and a link for every question;
    // once the chapter is passed, its earlier failed attempt shows its right answers too.
    void reviewPassedAndFailed() {
        TestEnv env;
        signIn(env, 3);
        takeTest(4);
        click(Book->sButton10);
        TReview* r = Book->review();
        QVERIFY(r && r->isVisible());
        QCOMPARE(r->attemptList->count(), 1);
        const QString failed = r->answersView->toPlainText();
        QVERIFY2(r->summary->text().contains("не сдан"), qPrintable(r->summary->text()));
        QCOMPARE(int(failed.count("правильный ответ")), 0);
        QCOMPARE(
            int(failed.count(QRegularExpression("^Неверно$", QRegularExpression::MultilineOption))),
            6);
        QCOMPARE(links(failed), 6);
        // Only the learner's own letter shows, never the options of a wrong question.
        QCOMPARE(int(failed.count("ответ C")) + int(failed.count("ответ D")) +
                     int(failed.count("ответ E")),
                 int(failed.count(QRegularExpression("Ваш ответ: [CDE]\\."))));
        r->close();

        Authorization->current_user.progress = 3;
        Book->showPanel(TBook::Panel::Start);
        takeTest(10);
        click(Book->sButton10);
        QVERIFY(r->isVisible());
        QCOMPARE(r->windowTitle(), QString("Разбор теста"));
        QCOMPARE(r->attemptList->count(), 2);
        QCOMPARE(r->attemptList->currentRow(), 0);  // the latest
        QVERIFY2(r->attemptList->item(0)->text().contains("оценка 100"),
                 qPrintable(r->attemptList->item(0)->text()));
        const QString passed = r->answersView->toHtml();
        QCOMPARE(int(passed.count("правильный ответ")), 10);
        QCOMPARE(links(r->answersView->toPlainText()), 10);
        QVERIFY(r->answersView->toPlainText().contains("Перечитать: " + pageTitle(32)));

        r->attemptList->setCurrentRow(1);
        const QString since = r->answersView->toPlainText();
        QVERIFY2(r->summary->text().contains("не сдан"), qPrintable(r->summary->text()));
        QCOMPARE(int(since.count("правильный ответ")), 10);
        QVERIFY(since.contains("с тех пор вы его сдали"));
        QCOMPARE(
            int(since.count(QRegularExpression("^Неверно$", QRegularExpression::MultilineOption))),
            6);
    }

    // A question that names its passage links to it; the link scrolls the page there and
    // marks it as search marks words; a passage on a closed page marks nothing.
    void linkLandsOnThePassage() {
        TestEnv env;
        signIn(env, 3);
        env.sql("UPDATE test SET anchor = 'kernel-role' WHERE glava = 3 AND page = 33");
        takeTest(8);
        click(Book->sButton10);
        const QString html = Book->review()->answersView->toHtml();
        QVERIFY(html.contains("page:33#kernel-role"));
        QVERIFY(html.contains("\"page:32\""));  // one without an anchor links to its page
        Book->browser->navigations.clear();
        Book->review()->answersViewAnchorClicked(QUrl("page:33#kernel-role"));
        QCOMPARE(Book->browser->navigations, QStringList{path + "/content/33.html"});
        QCOMPARE(Book->browser->highlighted, QStringList{"#kernel-role"});
        QCOMPARE(Book->tree->selectedItems().value(0)->data(0, Qt::UserRole).toInt(), 33);
        Authorization->current_user.progress = 2;
        Book->review()->answersViewAnchorClicked(QUrl("page:33#kernel-role"));
        QCOMPARE(Book->browser->navigations.last(), path + "/content/accessx.html");
        QVERIFY(Book->browser->highlighted.isEmpty());
    }

    // A link opens its page in the textbook under the tree's access rule.
    void linkOpensPageUnderAccessRule() {
        TestEnv env;
        signIn(env, 3);
        takeTest(8);
        click(Book->sButton10);
        Book->browser->navigations.clear();
        Book->review()->answersViewAnchorClicked(QUrl("page:33"));
        QCOMPARE(Book->browser->navigations, QStringList{path + "/content/33.html"});
        QVERIFY(Book->isVisible());
        QCOMPARE(page, 33);
        // A chapter not open yet shows the access page.
        Authorization->current_user.progress = 2;
        Book->review()->answersViewAnchorClicked(QUrl("page:33"));
        QCOMPARE(Book->browser->navigations.last(), path + "/content/accessx.html");
    }

    // No review of a test in progress: it is dropped first; starting a test hides an open
    // review.
    void noReviewDuringTest() {
        TestEnv env;
        signIn(env, 3);
        takeTest(8);
        click(Book->sButton10);
        QVERIFY(Book->review()->isVisible());
        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);
        QVERIFY(!Book->review()->isVisible());
        const qsizetype before = env.boxes.size();
        env.answers << 1;  // Нет: the test goes on
        click(Book->sButton10);
        QCOMPARE(env.boxes.size(), before + 1);
        QCOMPARE(env.boxes.last().text,
                 QString("Прервать тест? Ответы этого теста не сохранятся."));
        QVERIFY(!Book->review()->isVisible());
        QVERIFY(!Book->stestpanel->isHidden());
    }

    // A failed test's box offers its review beside OK; OK (and Escape) only closes it.
    void failedTestOffersReview_data() {
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("review");
        QTest::newRow("OK") << 0 << false;
        QTest::newRow("Разбор") << 1 << true;
    }
    void failedTestOffersReview() {
        QFETCH(int, press);
        QFETCH(bool, review);
        TestEnv env;
        signIn(env, 3);
        env.answers << press;
        takeTest(3);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].buttons, (QStringList{"OK", "Разбор"}));
        QCOMPARE(env.boxes[0].escape, 0);
        QVERIFY(env.boxes[0].text.endsWith("\rВерно 3 из 10, для зачёта нужно 6."));
        QCOMPARE(Book->review() && Book->review()->isVisible(), review);
        QVERIFY(!Book->sbrowserpanel->isHidden());
    }

    // A question deleted from the bank after the attempt still shows, with its text.
    void deletedQuestionStillShows() {
        TestEnv env;
        signIn(env, 3);
        takeTest(8);
        const QVariant qid =
            env.scalar("SELECT question_id FROM attempt_answers WHERE position = 1");
        const QString text =
            env.scalar("SELECT vopros_test FROM test WHERE id_test = :id", {{"id", qid}})
                .toString();
        env.sql("DELETE FROM test WHERE id_test = :id", {{"id", qid}});
        click(Book->sButton10);
        const QString shown = Book->review()->answersView->toPlainText();
        QVERIFY2(shown.contains("1. " + text + " (вопрос удалён из банка)"), qPrintable(shown));
        QCOMPARE(links(shown), 9);
    }

    // The history: one table row per attempt, the charts by test, the trainer's games;
    // opened from the profile and by Ctrl+H; Escape closes both windows.
    void historyFromProfile() {
        TestEnv env;
        const int id = signIn(env, 3);
        takeTest(4);
        Book->showPanel(TBook::Panel::Start);
        takeTest(9);
        Record::writeGame(DM->ADOConnection_base, id, 5, 1, 45);
        Record::writeGame(DM->ADOConnection_base, id, 2, 3, 5);
        click(Book->sButton9);
        QVERIFY(Infoprof->isVisible());
        click(Infoprof->sButton2);
        THistory* h = Book->history();
        QVERIFY(h && h->isVisible());
        QCOMPARE(h->windowTitle(), QString("Мои результаты"));
        QCOMPARE(h->attemptsTable->rowCount(), 2);
        QCOMPARE(h->attemptsTable->item(0, 1)->text(), QString("Глава 3"));
        QCOMPARE(h->attemptsTable->item(0, 2)->text(), QString("9 из 10"));
        QCOMPARE(h->attemptsTable->item(0, 3)->text(), QString("90"));
        QCOMPARE(h->attemptsTable->item(1, 3)->text(), QString("не сдан"));
        const QList<QAbstractSeries*> chapters =
            static_cast<QChartView*>(h->chaptersChart)->chart()->series();
        QCOMPARE(chapters.size(), 1);
        auto* s = static_cast<QLineSeries*>(chapters[0]);
        QCOMPARE(s->name(), QString("Глава 3"));
        QCOMPARE(s->points(), (QList<QPointF>{{1, 40}, {2, 90}}));  // oldest first
        // The charts follow the look while the window is open, their points kept.
        const auto chartOf = [](QWidget* v) { return static_cast<QChartView*>(v)->chart(); };
        QCOMPARE(chartOf(h->chaptersChart)->theme(), QChart::ChartThemeLight);
        Book->darkBox->click();
        QCOMPARE(chartOf(h->chaptersChart)->theme(), QChart::ChartThemeDark);
        QCOMPARE(chartOf(h->repetitionChart)->theme(), QChart::ChartThemeDark);
        QCOMPARE(chartOf(h->chaptersChart)->series().size(), 1);
        Book->darkBox->click();
        QCOMPARE(chartOf(h->chaptersChart)->theme(), QChart::ChartThemeLight);
        auto* games = static_cast<QLineSeries*>(chartOf(h->trainerChart)->series().value(0));
        QCOMPARE(games->points(), (QList<QPointF>{{1, 45}, {2, 5}}));

        h->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h));
        QTest::keyClick(h, Qt::Key_Escape);
        QVERIFY(!h->isVisible());
        click(Book->sButton10);
        TReview* r = Book->review();
        r->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(r));
        QTest::keyClick(r, Qt::Key_Escape);
        QVERIFY(!r->isVisible());
    }

    void shortcuts() {
        TestEnv env;
        signIn(env, 3);
        takeTest(8);
        Book->Show();
        QVERIFY(QTest::qWaitForWindowActive(Book));
        QTest::keyClick(Book, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(Book->review() && Book->review()->isVisible());
        Book->review()->hide();
        Book->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Book));
        QTest::keyClick(Book, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(Book->history() && Book->history()->isVisible());
        // The button sits in free space: it overlaps none of the window's other controls.
        for (QPushButton* b : Book->findChildren<QPushButton*>())
            if (b != Book->sButton10 && b->parentWidget() == Book)
                QVERIFY2(!b->geometry().intersects(Book->sButton10->geometry()),
                         qPrintable(b->objectName()));
        QCOMPARE(Infoprof->sButton2->text(), QString("История"));
        QVERIFY(!Infoprof->sButton2->geometry().intersects(Infoprof->sButton1->geometry()));
    }
};

TRIVESTA_TEST_MAIN(TestRecord)
#include "tst_record.moc"
