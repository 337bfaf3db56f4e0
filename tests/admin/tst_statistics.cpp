// The statistics window and the export's record sheets, over a small learning record.
#include <QAbstractItemModel>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>

#include "AdminTest.h"
#include "SheetReader.h"
#include "admin/StatisticsWindow.h"
#include "data/Unit6.h"

namespace {

struct Record {
    qint64 worse, bad, good;  // three questions of chapter 1
};

// Three learners in two groups, their marks, attempts with answers and trainer games:
//  - `worse`: asked once, not answered (0 %);
//  - `bad`: asked four times, right once, B wrong twice, C once (25 %, B);
//  - `good`: asked twice, right both times (100 %).
Record addRecord(TestEnv& env) {
    const int iv = env.addAccount("ivanov", "pw", 3, "Иван", "Иванов", "ИТ-11");
    const int pe = env.addAccount("petrova", "pw", 9, "Анна", "Петрова", "ИТ-12");
    env.addAccount("sidorov", "pw", 1, "Олег", "Сидоров", "ИТ-11");
    env.sql("UPDATE accounts SET g1 = 80, exam = 37 WHERE ID = :id", {{"id", iv}});
    env.sql("UPDATE accounts SET g1 = 100, g2 = 60, exam = 4 WHERE ID = :id", {{"id", pe}});
    const auto ids = env.rows("SELECT id_test FROM test WHERE glava = 1 ORDER BY id_test LIMIT 3");
    Record r{ids[0]["id_test"].toLongLong(), ids[1]["id_test"].toLongLong(),
             ids[2]["id_test"].toLongLong()};
    env.sql(
        "INSERT INTO attempts (id, account_id, test, finished_at, right_count, total, mark) "
        "VALUES (1, :iv, 1, '2026-12-01T10:00:00Z', 8, 10, 80), "
        "(2, :pe, 1, '2026-12-02T11:00:00Z', 5, 10, NULL)",
        {{"iv", iv}, {"pe", pe}});
    const QList<QVariantList> answers = {
        {1, 1, r.worse, "", "A"}, {1, 2, r.bad, "B", "D"},  {1, 3, r.bad, "D", "D"},
        {2, 1, r.bad, "B", "D"},  {2, 2, r.bad, "C", "D"},  {1, 4, r.good, "E", "E"},
        {2, 3, r.good, "E", "E"}, {2, 4, 999999, "A", "B"},  // a question deleted since
    };
    for (const QVariantList& a : answers)
        env.sql(
            "INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, "
            "chosen, correct) VALUES (:a, :p, :q, 'as shown', :c, :k)",
            {{"a", a[0]}, {"p", a[1]}, {"q", a[2]}, {"c", a[3]}, {"k", a[4]}});
    env.sql(
        "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) VALUES "
        "(:iv, '2026-12-01', 3, 0, 30), (:iv, '2026-12-02', 0, 1, -5), "
        "(:pe, '2026-12-03', 5, 0, 50)",
        {{"iv", iv}, {"pe", pe}});
    return r;
}

QStringList row(QAbstractItemModel* m, int r) {
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c) out << m->index(r, c).data().toString();
    return out;
}

QStringList columnOf(QAbstractItemModel* m, int c) {
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
    return out;
}

QString questionText(TestEnv& env, qint64 id) {
    return env.scalar("SELECT vopros_test FROM test WHERE id_test = :id", {{"id", id}})
        .toString()
        .replace('\n', ' ');
}

// Ctrl+T in the administration window, typed in the learners' filter (which must not keep
// it for itself); a shortcut clicks its button after a flash.
TStatistics* openStatistics() {
    testredaktor->activateWindow();
    if (!QTest::qWaitForWindowActive(testredaktor)) return nullptr;
    testredaktor->sEdit1->setFocus();
    QTest::keyClick(testredaktor->windowHandle(), Qt::Key_T, Qt::ControlModifier);
    const bool shown = QTest::qWaitFor([] { return Statistics && Statistics->isVisible(); });
    return shown ? Statistics : nullptr;
}

// As a user's mouse does it: the first click of the two selects the row.
void doubleClick(QAbstractItemView* view, const QModelIndex& index) {
    const QPoint at = view->visualRect(index).center();
    QTest::qWait(QApplication::doubleClickInterval() + 20);  // not taken for part of an earlier one
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

QList<qreal> chartCounts(TStatistics* s) {
    const auto series = static_cast<QChartView*>(s->chart)->chart()->series();
    if (series.size() != 1) return {};
    const auto sets = static_cast<QBarSeries*>(series[0])->barSets();
    QList<qreal> out;
    for (int i = 0; i < sets.value(0)->count(); ++i) out << sets[0]->at(i);
    return out;
}

}  // namespace

class TestStatistics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void questionsWorstFirst();
    void chapterFilterAndSort();
    void doubleClickOpensTheQuestion();
    void classByGroup();
    void trainerByGroup();
    void emptyRecord();
    void exportAddsRecordSheets();
};

void TestStatistics::questionsWorstFirst() {
    TestEnv env;
    const Record r = addRecord(env);
    env.start();
    openAdministration();
    TStatistics* s = openStatistics();
    QVERIFY2(s, qPrintable(env.boxes.isEmpty() ? QString() : env.boxes[0].text));
    QCOMPARE(s->windowTitle(), QString("Статистика"));
    QAbstractItemModel* m = s->gridQuestions->model();
    QCOMPARE(m->rowCount(), env.scalar("SELECT count(*) FROM test").toInt());
    // Fewer than 5 answers each: listed apart, worst first among themselves. Discrimination
    // of `bad`: right once in attempt 1 (rest 7), wrong in 1 (rest 8) and twice in 2 (rest 5):
    // r = (4·7 − 1·25) / √((4 − 1)(4·163 − 25²)) = 3 / 9.
    QCOMPARE(s->sbMinAsked->value(), 5);
    QCOMPARE(row(m, 0), (QStringList{questionText(env, r.worse), "1", "1", "мало данных (0 %)", "",
                                     "0", "0", "0", "0", "0", "", ""}));
    QCOMPARE(row(m, 1), (QStringList{questionText(env, r.bad), "1", "4", "мало данных (25 %)",
                                     "0.33", "0", "2", "1", "1", "0", "B (2)", ""}));
    // Right every time: nothing to correlate.
    QCOMPARE(row(m, 2), (QStringList{questionText(env, r.good), "1", "2", "мало данных (100 %)", "",
                                     "0", "0", "0", "0", "2", "", ""}));
    // Never asked ones come last, with nothing to show for the share.
    QCOMPARE(row(m, 3).mid(2, 3), (QStringList{"0", "", ""}));
    // From 2 answers on: the two with enough come first, the one asked once goes apart.
    s->sbMinAsked->setValue(2);
    QCOMPARE(columnOf(m, TStatistics::QRight).mid(0, 4),
             (QStringList{"25 %", "100 %", "мало данных (0 %)", ""}));
    // Sorted by discrimination, highest first: the one that has it on top.
    s->gridQuestions->sortByColumn(TStatistics::QDiscrimination, Qt::DescendingOrder);
    QCOMPARE(row(m, 0).value(0), questionText(env, r.bad));
    QVERIFY(env.boxes.isEmpty());
}

void TestStatistics::chapterFilterAndSort() {
    TestEnv env;
    const Record r = addRecord(env);
    env.sql("UPDATE test SET page = 12 WHERE id_test = :id", {{"id", r.good}});
    env.start();
    openAdministration();
    TStatistics* s = openStatistics();
    QVERIFY(s);
    QAbstractItemModel* m = s->gridQuestions->model();
    s->cbChapter->setCurrentIndex(2);  // "Глава 2": nothing of it was asked
    QCOMPARE(m->rowCount(), env.scalar("SELECT count(*) FROM test WHERE glava = 2").toInt());
    QCOMPARE(columnOf(m, TStatistics::QChapter).removeDuplicates(), m->rowCount() - 1);
    s->cbChapter->setCurrentIndex(1);
    QCOMPARE(m->rowCount(), env.scalar("SELECT count(*) FROM test WHERE glava = 1").toInt());
    // Asked, descending: numbers compare as numbers (4 before 2 before 1).
    s->gridQuestions->sortByColumn(TStatistics::QAsked, Qt::DescendingOrder);
    QCOMPARE(columnOf(m, TStatistics::QAsked).mid(0, 3), (QStringList{"4", "2", "1"}));
    s->gridQuestions->sortByColumn(TStatistics::QPage, Qt::DescendingOrder);
    QCOMPARE(row(m, 0).value(TStatistics::QPage), QString("12"));
    s->cbChapter->setCurrentIndex(0);
    QCOMPARE(m->rowCount(), env.scalar("SELECT count(*) FROM test").toInt());
}

void TestStatistics::doubleClickOpensTheQuestion() {
    TestEnv env;
    const Record r = addRecord(env);
    env.start();
    openAdministration();
    // A bank filter that hides the question is cleared on the way.
    testredaktor->sComboBox1->setCurrentIndex(5);
    TStatistics* s = openStatistics();
    QVERIFY(s);
    QAbstractItemModel* m = s->gridQuestions->model();
    const QModelIndex second = m->index(1, 0);
    QCOMPARE(second.data().toString(), questionText(env, r.bad));
    doubleClick(s->gridQuestions, second);
    QCOMPARE(DM->ADOtest->FieldByName("id_test").AsInteger(), r.bad);
    QCOMPARE(testredaktor->sDBMemo1->toPlainText().replace('\n', ' '), questionText(env, r.bad));
    QCOMPARE(testredaktor->sComboBox1->currentIndex(), 0);
    QVERIFY(testredaktor->isVisible());
    // A question deleted from the bank since the window was filled says so.
    env.sql("DELETE FROM test WHERE id_test = :id", {{"id", r.good}});
    click(testredaktor->sDBNavigator1->button(TDBNavigator::Refresh));
    doubleClick(s->gridQuestions, m->index(2, 0));
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].text, QString("Этого вопроса уже нет в банке"));
}

void TestStatistics::classByGroup() {
    TestEnv env;
    addRecord(env);
    // Сидоров tried chapter 2 and failed: no mark, one attempt.
    env.sql(
        "INSERT INTO attempts (id, account_id, test, finished_at, right_count, total, mark) "
        "SELECT 3, ID, 2, '2026-12-03T09:00:00Z', 4, 10, NULL FROM accounts "
        "WHERE Login = 'sidorov'");
    env.start();
    openAdministration();
    TStatistics* s = openStatistics();
    QVERIFY(s);
    QAbstractItemModel* m = s->gridClass->model();
    QCOMPARE(m->rowCount(), 9);
    // Passed, tried and failed, not started: a failure before a pass counts as passed.
    QCOMPARE(row(m, 0), (QStringList{"Глава 1", "2", "0", "1", "90.0"}));
    QCOMPARE(row(m, 1), (QStringList{"Глава 2", "1", "1", "1", "60.0"}));
    QCOMPARE(row(m, 2), (QStringList{"Глава 3", "0", "0", "3", ""}));
    // The exam counts from 2 right answers on; 6 and more is a pass.
    QCOMPARE(row(m, 8), (QStringList{"Экзамен", "1", "1", "1", "20.5"}));
    QCOMPARE(chartCounts(s), (QList<qreal>{0, 0, 1, 0, 1}));  // Глава 1: one 80, one 100
    s->gridClass->setCurrentCell(8, 0);
    QCOMPARE(chartCounts(s), (QList<qreal>{1, 0, 0, 1}));

    QCOMPARE(s->cbGroup->count(), 3);
    QCOMPARE(s->cbGroup->itemText(0), QString("Все группы"));
    s->cbGroup->setCurrentIndex(s->cbGroup->findText("ИТ-11"));
    QCOMPARE(row(m, 0), (QStringList{"Глава 1", "1", "0", "1", "80.0"}));
    QCOMPARE(row(m, 1), (QStringList{"Глава 2", "0", "1", "1", ""}));
    QCOMPARE(row(m, 8), (QStringList{"Экзамен", "1", "0", "1", "37.0"}));
    QCOMPARE(chartCounts(s), (QList<qreal>{0, 0, 0, 1}));
    // A learner who joins the group shows when the window is opened again.
    env.sql("UPDATE accounts SET \"Group\" = 'ИТ-11' WHERE Login = 'petrova'");
    s->close();
    s = openStatistics();
    QVERIFY(s);
    QCOMPARE(s->cbGroup->currentText(), QString("ИТ-11"));
    QCOMPARE(row(s->gridClass->model(), 0), (QStringList{"Глава 1", "2", "0", "1", "90.0"}));

    // The teacher's exam pass mark: 37 right is no longer a pass at 38.
    env.sql("INSERT INTO meta (key, value) VALUES ('exam_pass_mark', '38')");
    s->close();
    s = openStatistics();
    QVERIFY(s);
    QCOMPARE(row(s->gridClass->model(), 8), (QStringList{"Экзамен", "0", "2", "1", "20.5"}));
    s->gridClass->setCurrentCell(8, 0);
    QCOMPARE(chartCounts(s), (QList<qreal>{2, 0}));  // bands 2–37 and 38–40
}

void TestStatistics::trainerByGroup() {
    TestEnv env;
    addRecord(env);
    env.start();
    openAdministration();
    TStatistics* s = openStatistics();
    QVERIFY(s);
    QAbstractItemModel* m = s->gridTrainer->model();
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(row(m, 0), (QStringList{"ИТ-11", "1", "2", "30", "12.5"}));
    QCOMPARE(row(m, 1), (QStringList{"ИТ-12", "1", "1", "50", "50.0"}));
}

void TestStatistics::emptyRecord() {
    TestEnv env;
    env.sql("DELETE FROM accounts");
    env.start();
    openAdministration();
    TStatistics* s = openStatistics();
    QVERIFY(s);
    QCOMPARE(s->gridTrainer->model()->rowCount(), 0);
    QCOMPARE(row(s->gridClass->model(), 0), (QStringList{"Глава 1", "0", "0", "0", ""}));
    QCOMPARE(chartCounts(s), (QList<qreal>{0, 0, 0, 0, 0}));
    QCOMPARE(s->cbGroup->count(), 1);
    QVERIFY(env.boxes.isEmpty());
}

void TestStatistics::exportAddsRecordSheets() {
    TestEnv env;
    const Record r = addRecord(env);
    env.start();
    openAdministration();
    OpenedWorkbooks opened;
    click(testredaktor->sButton1);
    QVERIFY(env.boxes.isEmpty());
    QCOMPARE(opened.files.size(), 1);
    const QString file = opened.files[0];
    QCOMPARE(SheetReader::sheetNames(file), (QStringList{"Оценки", "Вопросы", "Попытки"}));
    // The marks stay first, as they were: three learners under the headers.
    QCOMPARE(SheetReader::read(file, 1).lastRow, 4);

    const SheetReader::Sheet q = SheetReader::read(file, 2);
    QVERIFY(q.ok);
    QCOMPARE(q.lastRow, 1 + env.scalar("SELECT count(*) FROM test").toInt());
    QCOMPARE(q.text("A1"), QString("Вопрос"));
    QVERIFY(q.font("A1").bold);
    QCOMPARE(q.text("A3").replace('\n', ' '), questionText(env, r.bad));
    QCOMPARE(q.text("C3"), QString("4"));
    QCOMPARE(q.text("D3"), QString("25"));
    QCOMPARE(q.text("E3"), QString("0.33"));
    QStringList letters;
    for (const char* c : {"F3", "G3", "H3", "I3", "J3", "K3", "L3", "N3"}) letters << q.text(c);
    QCOMPARE(letters, (QStringList{"0", "2", "1", "1", "0", "B", "2", "мало"}));

    const SheetReader::Sheet a = SheetReader::read(file, 3);
    QVERIFY(a.ok);
    QCOMPARE(a.lastRow, 3);
    QStringList first, second;
    for (int c = 1; c <= 8; ++c) {
        first << a.text(SheetReader::column(c) + "2");
        second << a.text(SheetReader::column(c) + "3");
    }
    // Dates are date cells in local time: days since 1899-12-30 and the part of the day.
    const auto serial = [](const char* utc) {
        const QDateTime t = QDateTime::fromString(utc, Qt::ISODate).toLocalTime();
        const double days =
            QDate(1899, 12, 30).daysTo(t.date()) + t.time().msecsSinceStartOfDay() / 86400000.0;
        return QString::number(days, 'f', 6);
    };
    const auto asSerial = [](const QString& v) { return QString::number(v.toDouble(), 'f', 6); };
    QVERIFY(a.at("E2")->number);
    first[4] = asSerial(first[4]);
    second[4] = asSerial(second[4]);
    QCOMPARE(first, (QStringList{"Иванов", "Иван", "ИТ-11", "Глава 1",
                                 serial("2026-12-01T10:00:00Z"), "8", "10", "80"}));
    QCOMPARE(second, (QStringList{"Петрова", "Анна", "ИТ-12", "Глава 1",
                                  serial("2026-12-02T11:00:00Z"), "5", "10", ""}));
    // Every sheet: the header row frozen and filtered.
    const auto parts = SheetReader::unzip(file);
    for (int n = 1; n <= 3; ++n) {
        const QByteArray xml = parts.value(QString("xl/worksheets/sheet%1.xml").arg(n));
        QVERIFY2(xml.contains("ySplit=\"1\"") && xml.contains("state=\"frozen\""),
                 qPrintable(QString("sheet %1").arg(n)));
        QVERIFY2(xml.contains("<autoFilter ref=\"A1:"), qPrintable(QString("sheet %1").arg(n)));
    }
    QVERIFY(a.at("H3") == std::nullopt);  // a failed attempt has no mark
    QVERIFY(a.at("F2")->number);
}

TRIVESTA_TEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
