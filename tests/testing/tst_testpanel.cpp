// The textbook window's test: drawing questions, answering them, and what finishing does.
#include <QHeaderView>
#include <QSet>
#include <QStyleHints>

#include "accounts/Unit2.h"
#include "data/Unit6.h"
#include "support/PgServer.h"
#include "support/TestEnv.h"
#include "testing/Draw.h"
#include "textbook/Unit7.h"
#include "ui/Session.h"

namespace {

const QString kFailure =
    QStringLiteral("Вы не набрали нужное количество баллов. Повторите материал.");
// The failure box with its count line.
QString failure(int right, int total, int needed = 6) {
    return kFailure + QStringLiteral("\rВерно %1 из %2, для зачёта нужно %3.")
                          .arg(right)
                          .arg(total)
                          .arg(needed);
}
const QString kEmptyPool =
    QStringLiteral("В банке вопросов нет вопросов для этого теста. Обратитесь к администратору.");

QString result(int points, const QString& grade) {
    return QStringLiteral(
               "Поздравляем! Вы прошли тестирование. \r Вы набрали %1 баллов \r Оценка:  %2")
        .arg(points)
        .arg(grade);
}

const char* const kLetters[] = {"A", "B", "C", "D", "E"};

// Replaces the questions of a chapter (or, with glava < 0, the whole bank) by `count`
// numbered ones, correct letters cycling over A … E.
void setPool(TestEnv& env, int glava, int count) {
    env.sql(QStringLiteral("DELETE FROM test WHERE glava=%1").arg(glava));
    for (int i = 1; i <= count; ++i)
        env.sql(QStringLiteral("INSERT INTO test (vopros_test, a, b, c, d, e, pravilno, glava) "
                               "VALUES (:q, :a, :b, :c, :d, :e, :ok, :g)"),
                {{"q", QStringLiteral("Вопрос %1.%2").arg(glava).arg(i)},
                 {"a", QStringLiteral("Ответ A %1.%2").arg(glava).arg(i)},
                 {"b", QStringLiteral("Ответ B %1.%2").arg(glava).arg(i)},
                 {"c", QStringLiteral("Ответ C %1.%2").arg(glava).arg(i)},
                 {"d", QStringLiteral("Ответ D %1.%2").arg(glava).arg(i)},
                 {"e", QStringLiteral("Ответ E %1.%2").arg(glava).arg(i)},
                 {"ok", QString::fromLatin1(kLetters[i % 5])},
                 {"g", glava}});
}

int signIn(TestEnv& env, int progress, int glava, bool exam) {
    const int id = env.addAccount("learner", "secret", progress);
    env.start();
    auto& u = Authorization->current_user;
    u.user_id = id;
    u.progress = progress;
    u.glava = glava;
    exam_mode = exam;
    return id;
}

QList<QVariantMap> tempRows(TestEnv& env) {
    return env.rows("SELECT * FROM temp_test ORDER BY rowid");
}

TDBMemo* memoFor(const QString& letter) {
    TDBMemo* memos[] = {Book->sDBMemo2, Book->sDBMemo3, Book->sDBMemo4, Book->sDBMemo5,
                        Book->sDBMemo6};
    return memos[letter.at(0).unicode() - 'A'];
}

// Answers the first `right` questions correctly; of the rest, every other one is left
// unanswered and the others get a wrong letter.
void answer(int right) {
    Table* t = DM->ADOTtemp_test;
    for (int r = 0; r < t->RecordCount(); ++r) {
        t->MoveTo(r);
        const QString ok = t->FieldByName("pravilno").AsString();
        if (r < right)
            Q_EMIT memoFor(ok)->clicked();
        else if ((r - right) % 2 == 1)
            Q_EMIT memoFor(ok == "A" ? "B" : "A")->clicked();
    }
}

bool showing(QWidget* w) {
    return !w->isHidden();
}

// Always the last live position: the draw then takes the pool backwards.
class LastPosition : public Testing::RandomSource {
public:
    void reseed() override { ++reseeds; }
    int bounded(int bound) override { return bound - 1; }
    int reseeds = 0;
};

}  // namespace

class TestTestPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The tests answer at once after the start button; the hold-off after the panel appears
    // has its own test.
    void initTestCase() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(0); }
    void cleanup() { Testing::setDrawRandom(nullptr); }

    void poolOfTenDrawsEachOnceAndCopiesIt() {
        TestEnv env;
        setPool(env, 3, 10);
        signIn(env, 3, 3, false);
        Book->sButton2Click();

        const auto rows = tempRows(env);
        QCOMPARE(rows.size(), 10);
        QSet<QString> texts;
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap& r = rows[i];
            QCOMPARE(r["nomervopros"].toInt(), i + 1);
            QVERIFY(r["vashotvet"].toString().isEmpty());
            texts.insert(r["vopros_test"].toString());
            const auto bank =
                env.rows("SELECT * FROM test WHERE vopros_test = :q", {{"q", r["vopros_test"]}});
            QCOMPARE(bank.size(), 1);
            for (const char* col : {"a", "b", "c", "d", "e", "pravilno"})
                QCOMPARE(r[col].toString(), bank[0][col].toString());
        }
        QCOMPARE(texts.size(), 10);
        // The panel stands on question 1.
        QCOMPARE(DM->ADOTtemp_test->RecNo(), 0);
        QCOMPARE(Book->sDBMemo1->text(), rows[0]["vopros_test"].toString());
        QCOMPARE(Book->sDBMemo2->text(), rows[0]["a"].toString());
        QCOMPARE(Book->sDBMemo6->text(), rows[0]["e"].toString());
        QVERIFY(env.boxes.isEmpty());
    }

    void drawUsesInjectedSourceOverLivePart() {
        TestEnv env;
        setPool(env, 3, 12);
        signIn(env, 3, 3, false);
        LastPosition last;
        Testing::setDrawRandom(&last);
        Book->sButton2Click();
        Book->sButton2Click();
        QCOMPARE(last.reseeds, 2);  // reseeded at every draw

        // Picking the last live position each time takes the pool from its end.
        const auto pool = env.rows("SELECT vopros_test FROM test WHERE glava=3 ORDER BY id_test");
        const auto rows = tempRows(env);
        QCOMPARE(rows.size(), 10);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(rows[i]["vopros_test"].toString(), pool[11 - i]["vopros_test"].toString());
    }

    void chapterDrawsTenDistinctOfItsOwn() {
        TestEnv env;
        setPool(env, 3, 25);
        setPool(env, 4, 12);
        signIn(env, 3, 3, false);
        QSet<QString> seen;
        for (int round = 0; round < 20; ++round) {
            Book->sButton2Click();
            const auto rows = tempRows(env);
            QCOMPARE(rows.size(), 10);
            QSet<QString> texts;
            for (const auto& r : rows) {
                const QString q = r["vopros_test"].toString();
                QVERIFY2(q.startsWith(QStringLiteral("Вопрос 3.")), qPrintable(q));
                texts.insert(q);
            }
            QCOMPARE(texts.size(), 10);
            seen.unite(texts);
        }
        // 20 draws of 10 from 25 leave a given question out with odds below 1e-4.
        QCOMPARE(seen.size(), 25);
    }

    void examDrawsFromTheWholeBank() {
        TestEnv env;
        env.sql("DELETE FROM test");
        for (int g = 1; g <= 8; ++g) setPool(env, g, g <= 2 ? 5 : 4);  // 34 questions
        setPool(env, 9, 6);
        signIn(env, 9, 9, true);
        Book->sButton2Click();
        const auto rows = tempRows(env);
        QCOMPARE(rows.size(), 40);
        QSet<QString> texts;
        int nine = 0;
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]["nomervopros"].toInt(), i + 1);
            const QString q = rows[i]["vopros_test"].toString();
            texts.insert(q);
            if (q.startsWith(QStringLiteral("Вопрос 9."))) ++nine;
        }
        QCOMPARE(texts.size(), 40);
        QCOMPARE(nine, 6);
    }

    void newDrawRemovesEveryEarlierRow() {
        TestEnv env;
        setPool(env, 3, 12);
        signIn(env, 3, 3, false);
        Book->sButton2Click();
        answer(4);
        // A row left by some other attempt.
        env.sql(
            "INSERT INTO temp_test (nomervopros, vopros_test, pravilno, vashotvet) "
            "VALUES (99, 'чужой', 'A', 'A')");
        Book->sButton2Click();
        const auto rows = tempRows(env);
        QCOMPARE(rows.size(), 10);
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]["nomervopros"].toInt(), i + 1);
            QVERIFY(rows[i]["vashotvet"].toString().isEmpty());
        }
    }

    void smallPoolDrawsWhatItHas() {
        TestEnv env;
        setPool(env, 3, 4);
        signIn(env, 3, 3, false);
        Book->sButton2Click();
        const auto rows = tempRows(env);
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < 4; ++i) QCOMPARE(rows[i]["nomervopros"].toInt(), i + 1);
        QVERIFY(env.boxes.isEmpty());
    }

    void emptyPoolStaysOnStartPanel() {
        TestEnv env;
        setPool(env, 3, 0);
        signIn(env, 3, 3, false);
        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);  // "Начать тестирование"
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].kind, Msg::Kind::Information);
        QCOMPARE(env.boxes[0].text, kEmptyPool);
        QVERIFY(showing(Book->sstartpanel));
        QVERIFY(!showing(Book->stestpanel));
        QCOMPARE(Book->shownPanel(), TBook::Panel::Start);
        QCOMPARE(env.scalar("SELECT count(*) FROM temp_test").toInt(), 0);
    }

    // A write refused in the middle of the draw (the eighth question): no test starts, a box
    // says why, and none of the seven questions already written stays to be answered.
    void drawRefusedMidwayStartsNothing() {
        TestEnv env;
        if (env.onServer()) QSKIP("the refusing trigger on the test in progress is SQLite's");
        signIn(env, 2, 2, false);
        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);  // the first draw makes the connection's test table
        QCOMPARE(env.scalar("SELECT count(*) FROM temp_test").toInt(), 10);
        Book->showPanel(TBook::Panel::Start);
        env.sql(
            "CREATE TEMP TRIGGER halfway BEFORE INSERT ON temp_test "
            "WHEN (SELECT count(*) FROM temp_test) >= 7 "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        click(Book->sButton5);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
        QVERIFY(showing(Book->sstartpanel));
        QVERIFY(!showing(Book->stestpanel));
        QCOMPARE(env.scalar("SELECT count(*) FROM temp_test").toInt(), 10);  // the old test
    }

    void startButtonShowsPanelAndDraws() {
        TestEnv env;
        signIn(env, 2, 2, false);
        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);
        QVERIFY(showing(Book->stestpanel));
        QVERIFY(!showing(Book->sstartpanel));
        QVERIFY(!showing(Book->sbrowserpanel));
        QCOMPARE(env.scalar("SELECT count(*) FROM temp_test").toInt(), 10);
        QCOMPARE(
            env.scalar("SELECT count(*) FROM temp_test t WHERE EXISTS "
                       "(SELECT 1 FROM test q WHERE q.vopros_test = t.vopros_test AND q.glava = 2)")
                .toInt(),
            10);
        QVERIFY(env.boxes.isEmpty());
    }

    void panelLayout() {
        TestEnv env;
        signIn(env, 3, 3, false);
        QCOMPARE(Book->DBGrid1->parentWidget(), Book->stestpanel);
        QCOMPARE(Book->DBGrid1->geometry(),
                 QRect(Book->stestpanel->width() - 80, 0, 80, Book->stestpanel->height()));
        QVERIFY(Book->DBGrid1->horizontalHeader()->isHidden());  // no title row
        QCOMPARE(Book->DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(Book->sDBMemo1->geometry(), QRect(24, 22, 577, 89));
        const int tops[] = {162, 217, 272, 327, 383};
        TDBMemo* answers[] = {Book->sDBMemo2, Book->sDBMemo3, Book->sDBMemo4, Book->sDBMemo5,
                              Book->sDBMemo6};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(answers[i]->geometry(), QRect(32, tops[i], 577, 50));
            QVERIFY(answers[i]->isReadOnly());
            QCOMPARE(answers[i]->viewport()->cursor().shape(), Qt::PointingHandCursor);
        }
        QVERIFY(Book->sDBMemo1->isReadOnly());
        QCOMPARE(Book->sButton1->geometry(), QRect(248, 456, 153, 25));
        QCOMPARE(Book->sButton1->text(), QStringLiteral("Завершить тестирование"));
        QCOMPARE(Book->stestpanel->findChild<QPushButton*>("sButton1"), Book->sButton1);
    }

    void lastClickCountsAndRowStays() {
        TestEnv env;
        setPool(env, 3, 10);
        signIn(env, 3, 3, false);
        Book->sButton2Click();
        Table* t = DM->ADOTtemp_test;
        t->MoveTo(4);
        QTest::mouseClick(Book->sDBMemo3->viewport(), Qt::LeftButton);  // B)
        QCOMPARE(env.scalar("SELECT vashotvet FROM temp_test WHERE nomervopros=5").toString(), "B");
        QTest::mouseClick(Book->sDBMemo5->viewport(), Qt::LeftButton);  // D)
        QCOMPARE(env.scalar("SELECT vashotvet FROM temp_test WHERE nomervopros=5").toString(), "D");
        QCOMPARE(t->RecNo(), 4);
        QCOMPARE(t->State(), DsState::Browse);
        QCOMPARE(env.scalar("SELECT count(*) FROM temp_test WHERE vashotvet <> ''").toInt(), 1);
        // The grid's answer column shows it.
        QCOMPARE(t->CellText(4, t->FieldIndex("vashotvet")), QStringLiteral("D"));
    }

    // The line under the question names the keys and counts the answered questions; the
    // next-question button steps like Page Down and stops at the last question.
    void keysLineAndNextQuestion() {
        TestEnv env;
        setPool(env, 3, 10);
        signIn(env, 3, 3, false);
        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);
        const QString line = "Ответ: 1–5 или A–E · следующий вопрос: PgDn · %1 из 10 отвечено";
        QCOMPARE(Book->keysLabel->text(), line.arg(0));
        Table* t = DM->ADOTtemp_test;
        QCOMPARE(t->RecNo(), 0);
        Book->answer("B");
        QCOMPARE(Book->keysLabel->text(), line.arg(1));
        Book->answer("C");  // another answer to the same question counts once
        QCOMPARE(Book->keysLabel->text(), line.arg(1));
        for (int i = 1; i < 10; ++i) {
            QVERIFY(Book->nextQuestionButton->isEnabled());
            click(Book->nextQuestionButton);
            QCOMPARE(t->RecNo(), i);
            Book->answer("A");
            QCOMPARE(Book->keysLabel->text(), line.arg(i + 1));
        }
        QVERIFY(!Book->nextQuestionButton->isEnabled());
        QVERIFY(Book->stestpanel->geometry().contains(
            Book->nextQuestionButton->geometry().translated(Book->stestpanel->pos())));
    }

    // The second click of a double-click on "Начать тестирование" falls on an answer of the
    // panel it opened: it records nothing. A click after the interval does.
    void clickRightAfterThePanelAppearsIsNoAnswer() {
        TestEnv env;
        setPool(env, 3, 10);
        signIn(env, 3, 3, false);
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(300);
        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);
        QVERIFY(showing(Book->stestpanel));
        QTest::mouseClick(Book->sDBMemo4->viewport(), Qt::LeftButton);  // C)
        QCOMPARE(env.scalar("SELECT count(*) FROM temp_test WHERE vashotvet <> ''").toInt(), 0);
        QTest::qWait(350);
        QTest::mouseClick(Book->sDBMemo4->viewport(), Qt::LeftButton);
        QCOMPARE(env.scalar("SELECT vashotvet FROM temp_test WHERE nomervopros=1").toString(), "C");
        // The panel shown again (a new test) holds off clicks again.
        Book->showPanel(TBook::Panel::Browser);
        Book->showPanel(TBook::Panel::Test);
        QTest::mouseClick(Book->sDBMemo2->viewport(), Qt::LeftButton);
        QCOMPARE(env.scalar("SELECT vashotvet FROM temp_test WHERE nomervopros=1").toString(), "C");
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    }

    // A stored correct letter that is not the Latin capital never matches a click.
    void correctLetterComparedExactly_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("passes");
        QTest::newRow("Latin capital") << "B" << true;
        QTest::newRow("lower case") << "b" << false;
        QTest::newRow("Cyrillic Ve") << QString::fromUtf16(u"\u0412") << false;
        QTest::newRow("trailing space") << "B " << false;
    }
    void correctLetterComparedExactly() {
        QFETCH(QString, stored);
        QFETCH(bool, passes);
        TestEnv env;
        setPool(env, 3, 10);
        env.sql("UPDATE test SET pravilno = :p WHERE glava = 3", {{"p", stored}});
        const int id = signIn(env, 3, 3, false);
        Book->sButton2Click();
        for (int r = 0; r < 10; ++r) {
            DM->ADOTtemp_test->MoveTo(r);
            Q_EMIT Book->sDBMemo3->clicked();
        }
        click(Book->sButton1);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].text, passes ? result(100, "Отлично") : failure(0, 10));
        QCOMPARE(env.scalar(QStringLiteral("SELECT g3 FROM accounts WHERE ID=%1").arg(id)).isNull(),
                 !passes);
    }

    // A passed test whose chapter cannot be opened keeps no mark either: both or neither.
    void markAndProgressLandTogether() {
        TestEnv env;
        const int id = signIn(env, 3, 3, false);
        env.refuse("no_progress", "BEFORE UPDATE OF progress ON accounts", "progress refused");
        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);
        answer(8);
        click(Book->sButton1);
        QCOMPARE(env.boxes.size(), 2);
        QCOMPARE(env.boxes[0].text, result(80, "Хорошо"));
        QCOMPARE(env.boxes[1].kind, Msg::Kind::Error);
        QVERIFY(env.scalar(QStringLiteral("SELECT g3 FROM accounts WHERE ID=%1").arg(id)).isNull());
        QCOMPARE(
            env.scalar(QStringLiteral("SELECT progress FROM accounts WHERE ID=%1").arg(id)).toInt(),
            3);
        QCOMPARE(Authorization->current_user.progress, 3);
    }

    // The classroom server gone while the learner finishes: a box says so, neither the
    // mark nor the progress is half-written, and the program goes on: the next test it
    // starts reconnects and counts.
    void serverLostAtFinish() {
        TestEnv env;
        if (!env.onServer()) QSKIP("a file has no server to lose");
        const QString account = QStringLiteral("SELECT g3, progress FROM accounts WHERE ID=%1")
                                    .arg(signIn(env, 3, 3, false));
        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);
        answer(10);
        PgServer::instance().stop();
        click(Book->sButton1);
        PgServer::instance().start();
        // The result is shown as the file backend shows it, then the write's failure.
        QCOMPARE(env.boxes.size(), 2);
        QCOMPARE(env.boxes[1].kind, Msg::Kind::Error);
        QVERIFY2(env.boxes[1].text.startsWith("Нет связи с сервером базы данных"),
                 qPrintable(env.boxes[1].text));
        // The checking connection went down with the server too, and says so once.
        QVERIFY_THROWS_EXCEPTION(DbError, env.sql("SELECT 1"));
        const auto before = env.rows(account);
        QVERIFY(before[0]["g3"].isNull());
        QCOMPARE(before[0]["progress"].toInt(), 3);

        env.boxes.clear();
        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);
        QCOMPARE(DM->ADOTtemp_test->RecordCount(), 10);
        answer(10);
        click(Book->sButton1);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].text, result(100, "Отлично"));
        QCOMPARE(env.rows(account)[0]["g3"].toInt(), 100);
    }

    // After chapter 8 the tree moves to the exam, which the learner has not chosen yet: a
    // click or Enter on it then offers the exam, as choosing it does.
    void examFollowedInTree_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click") << false;
        QTest::newRow("Enter") << true;
    }
    void examFollowedInTree() {
        QFETCH(bool, byKey);
        TestEnv env;
        signIn(env, 8, 8, false);
        Book->Show();
        ::page = 85;
        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);
        answer(10);
        click(Book->sButton1);
        QCOMPARE(Authorization->current_user.progress, 9);
        QCOMPARE(::page, 90);
        QTreeWidgetItem* examNode = Book->tree->selectedItems().value(0);
        QVERIFY(examNode);
        QCOMPARE(examNode->data(0, Qt::UserRole).toInt(), 90);
        QVERIFY(showing(Book->sbrowserpanel));
        QVERIFY(!showing(Book->sstartpanel));
        QVERIFY(!exam_mode);

        env.boxes.clear();
        if (byKey) {
            Book->tree->setFocus();
            QTest::keyClick(Book->tree, Qt::Key_Return);
        } else {
            const QRect r = Book->tree->visualItemRect(examNode);
            QTest::mouseClick(Book->tree->viewport(), Qt::LeftButton, {}, r.center());
        }
        QVERIFY(env.boxes.isEmpty());
        QVERIFY(showing(Book->sstartpanel));
        QVERIFY(exam_mode);
        QCOMPARE(Authorization->current_user.glava, 9);
        // Chosen now: a second click is a click on the node already chosen, and does nothing.
        const qsizetype loads = Book->browser->navigations.size();
        const QRect r = Book->tree->visualItemRect(examNode);
        QTest::mouseClick(Book->tree->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(Book->browser->navigations.size(), loads);
    }

    void outcomes_data() {
        QTest::addColumn<bool>("exam");
        QTest::addColumn<int>("right");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QVariant>("mark");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("passMark");  // the exam's, as kept; "" for none

        // Chapter 3, progress 3, no mark before.
        for (int right = 0; right <= 10; ++right) {
            const QString name = QStringLiteral("chapter %1 right").arg(right);
            if (right <= 5) {
                QTest::newRow(qPrintable(name)) << false << right << QStringList{failure(right, 10)}
                                                << QVariant() << 3 << "/content/30.html"
                                                << "";
                continue;
            }
            const QString grade = right >= 9   ? "Отлично"
                                  : right >= 7 ? "Хорошо"
                                               : "Удовлетворительно";
            QTest::newRow(qPrintable(name))
                << false << right << QStringList{result(right * 10, grade)} << QVariant(right * 10)
                << 4 << "/content/40.html"
                << "";
        }
        // The exam, progress 9, an earlier attempt stored 3.
        const struct {
            int right;
            const char* grade;
        } exams[] = {{0, nullptr},
                     {1, nullptr},
                     {2, nullptr},
                     {5, nullptr},
                     {6, "Удовлетворительно"},
                     {29, "Удовлетворительно"},
                     {30, "Хорошо"},
                     {34, "Хорошо"},
                     {35, "Отлично"},
                     {40, "Отлично"}};
        for (const auto& e : exams) {
            const QString name = QStringLiteral("exam %1 right").arg(e.right);
            if (e.right <= 1)
                QTest::newRow(qPrintable(name))
                    << true << e.right << QStringList{failure(e.right, 40)} << QVariant(3) << 9
                    << "/content/90.html"
                    << "";
            else if (e.right <=
                     5)  // a failed exam still keeps its count, but says only that it failed
                QTest::newRow(qPrintable(name))
                    << true << e.right << QStringList{failure(e.right, 40)} << QVariant(e.right)
                    << 9 << "/content/90.html"
                    << "";
            else
                QTest::newRow(qPrintable(name))
                    << true << e.right << QStringList{result(e.right, QString::fromUtf8(e.grade))}
                    << QVariant(e.right) << 10 << "/content/100.html"
                    << "";
        }
        // The teacher's pass mark: the exam passes from it on, the count is kept either way;
        // a chapter test does not follow it; a kept value out of range is not used.
        QTest::newRow("exam 23 right, pass mark 24")
            << true << 23 << QStringList{failure(23, 40, 24)} << QVariant(23) << 9
            << "/content/90.html"
            << "24";
        QTest::newRow("exam 24 right, pass mark 24")
            << true << 24 << QStringList{result(24, "Удовлетворительно")} << QVariant(24) << 10
            << "/content/100.html"
            << "24";
        QTest::newRow("exam 40 right, pass mark 40")
            << true << 40 << QStringList{result(40, "Отлично")} << QVariant(40) << 10
            << "/content/100.html"
            << "40";
        QTest::newRow("chapter 6 right, exam pass mark 30")
            << false << 6 << QStringList{result(60, "Удовлетворительно")} << QVariant(60) << 4
            << "/content/40.html"
            << "30";
        // Kept values out of range are not used: 41 would fail every exam, 5 and a text
        // would pass this one.
        QTest::newRow("exam 6 right, pass mark kept as 41")
            << true << 6 << QStringList{result(6, "Удовлетворительно")} << QVariant(6) << 10
            << "/content/100.html"
            << "41";
        for (const char* kept : {"5", "много"})
            QTest::newRow(qPrintable(
                QStringLiteral("exam 5 right, pass mark kept as %1").arg(QString::fromUtf8(kept))))
                << true << 5 << QStringList{failure(5, 40)} << QVariant(5) << 9
                << "/content/90.html" << QString::fromUtf8(kept);
    }
    void outcomes() {
        QFETCH(bool, exam);
        QFETCH(int, right);
        QFETCH(QStringList, messages);
        QFETCH(QVariant, mark);
        QFETCH(int, progress);
        QFETCH(QString, page);
        QFETCH(QString, passMark);

        TestEnv env;
        const int before = exam ? 9 : 3;
        const int id = signIn(env, before, exam ? 9 : 3, exam);
        const QString markSql =
            QStringLiteral("SELECT %1 FROM accounts WHERE ID=%2").arg(exam ? "exam" : "g3").arg(id);
        if (exam) env.sql(QStringLiteral("UPDATE accounts SET exam=3 WHERE ID=%1").arg(id));
        if (!passMark.isEmpty())
            env.sql("INSERT INTO meta (key, value) VALUES ('exam_pass_mark', :v)",
                    {{"v", passMark}});
        ::page = exam ? 90 : 35;

        Book->showPanel(TBook::Panel::Start);
        click(Book->sButton5);
        QCOMPARE(env.scalar("SELECT count(*) FROM temp_test").toInt(), exam ? 40 : 10);
        answer(right);

        // What is stored while each box is still open: the mark only after the result box.
        QVariantList markAtBox;
        env.onBox = [&](const Msg::Box&) { markAtBox << env.scalar(markSql); };
        const int navigations = int(Book->browser->navigations.size());
        click(Book->sButton1);

        QStringList texts;
        for (const auto& b : env.boxes) {
            QCOMPARE(b.kind, Msg::Kind::Information);
            texts << b.text;
        }
        QCOMPARE(texts, messages);
        const QVariant stored = env.scalar(markSql);
        QCOMPARE(stored.isNull(), mark.isNull());
        if (!mark.isNull()) QCOMPARE(stored.toInt(), mark.toInt());
        if (!messages[0].startsWith(kFailure)) {
            // The result box came before the mark was written.
            QCOMPARE(markAtBox[0].isNull(), !exam);
            if (exam) QCOMPARE(markAtBox[0].toInt(), 3);
        }

        QCOMPARE(
            env.scalar(QStringLiteral("SELECT progress FROM accounts WHERE ID=%1").arg(id)).toInt(),
            progress);
        QCOMPARE(Authorization->current_user.progress, progress);
        QCOMPARE(Book->browser->navigations.size(), navigations + 1);
        QCOMPARE(Book->browser->navigations.last(), path + page);
        // Next and Back go on from the page shown, which the tree shows too.
        const int shown = page.section('/', -1).section('.', 0, 0).toInt();
        QCOMPARE(::page, shown);
        const QList<QTreeWidgetItem*> sel = Book->tree->selectedItems();
        QCOMPARE(sel.size(), 1);
        QCOMPARE(sel[0]->data(0, Qt::UserRole).toInt(), shown);
        QVERIFY(sel[0]->font(0).underline());
        QVERIFY(!showing(Book->sstartpanel));
        QVERIFY(showing(Book->sbrowserpanel));
        QVERIFY(!showing(Book->stestpanel));
    }
};

TRIVESTA_TEST_MAIN(TestTestPanel)
#include "tst_testpanel.moc"
