// The question bank editor: the check before every save, moves, insert and delete.
#include "AdminTest.h"
#include "admin/BankCheck.h"
#include "data/Unit6.h"

namespace {
QString questionRow(TestEnv& env, qint64 id) {
    const auto r = env.rows(
        "SELECT vopros_test, a, b, c, d, e, pravilno, glava FROM test "
        "WHERE id_test = :id",
        {{"id", id}});
    if (r.isEmpty()) return "<none>";
    QStringList cells;
    for (const char* k : {"vopros_test", "a", "b", "c", "d", "e", "pravilno", "glava"})
        cells << r.first().value(k).toString();
    return cells.join('|');
}
int bankSize(TestEnv& env) {
    return env.scalar("SELECT count(*) FROM test").toInt();
}
QWidget* control(int i) {
    return testredaktor->findChild<QWidget*>(BankCheck::rules()[i].control);
}
void fill(int i, const QString& text) {
    QWidget* w = control(i);
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        typeInto(m, text);
    else
        typeInto(qobject_cast<QComboBox*>(w), text);
}
void press(TDBNavigator::Button b) {
    click(testredaktor->sDBNavigator1->button(b));
}
}  // namespace

class TestBank : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eightChecksInOrder();
    void moveFromChangedRowSavesThroughCheck_data();
    void moveFromChangedRowSavesThroughCheck();
    void anyNonEmptyTextPasses();
    void insertThenMoveAddsNothing();
    void deleteAsks_data();
    void deleteAsks();
    void chapterNotWholeNumberIsRefused_data();
    void chapterNotWholeNumberIsRefused();
    void layoutOfTheEditor();
    void pageComboShowsAndWritesThePage();
};

void TestBank::eightChecksInOrder() {
    TestEnv env;
    env.start();
    openAdministration();
    Table* t = DM->ADOtest;
    const int before = bankSize(env);
    press(TDBNavigator::Insert);
    QCOMPARE(t->State(), DsState::Insert);

    const QStringList texts = {"Что делает ls?", "Список файлов", "Копирует", "Удаляет",
                               "Перемещает",     "Ничего",        "A",        "1"};
    const QStringList messages = {
        "Укажите ВОПРОС)",   "Укажите ОТВЕТ (A)", "Укажите ОТВЕТ (B)",        "Укажите ОТВЕТ (C)",
        "Укажите ОТВЕТ (D)", "Укажите ОТВЕТ (E)", "Укажите ПРАВИЛЬНЫЙ ОТВЕТ", "Укажите ГЛАВУ"};
    testredaktor->DBGrid1->setFocus();
    for (int i = 0; i < 8; ++i) {
        // Fields i to 7 are all empty: the first of them in the fixed order is named.
        env.boxes.clear();
        press(TDBNavigator::Post);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].kind, Msg::Kind::Information);
        QCOMPARE(env.boxes[0].text, messages[i]);
        QVERIFY2(control(i)->hasFocus(), qPrintable(messages[i]));
        QCOMPARE(t->State(), DsState::Insert);
        QCOMPARE(bankSize(env), before);
        for (int j = 0; j < i; ++j)  // what was typed is still there
            QCOMPARE(t->FieldByName(BankCheck::rules()[j].column).AsString(), texts[j]);
        fill(i, texts[i]);
    }
    env.boxes.clear();
    press(TDBNavigator::Post);
    QVERIFY(env.boxes.isEmpty());
    QCOMPARE(t->State(), DsState::Browse);
    QCOMPARE(bankSize(env), before + 1);
    QCOMPARE(questionRow(env, t->FieldByName("id_test").AsInteger()),
             QString("Что делает ls?|Список файлов|Копирует|Удаляет|Перемещает|Ничего|A|1"));
}

void TestBank::moveFromChangedRowSavesThroughCheck_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("button");
    QTest::newRow("question, Next") << 0 << int(TDBNavigator::Next);
    QTest::newRow("answer C, Last") << 3 << int(TDBNavigator::Last);
    QTest::newRow("right answer, Prior") << 6 << int(TDBNavigator::Prior);
    QTest::newRow("chapter, Refresh") << 7 << int(TDBNavigator::Refresh);
}

void TestBank::moveFromChangedRowSavesThroughCheck() {
    QFETCH(int, field);
    QFETCH(int, button);
    TestEnv env;
    env.start();
    openAdministration();
    Table* t = DM->ADOtest;
    t->MoveTo(3);
    const qint64 id = t->FieldByName("id_test").AsInteger();
    const QString stored = questionRow(env, id);

    fill(field, "");
    QCOMPARE(t->State(), DsState::Edit);
    testredaktor->DBGrid1->setFocus();
    press(TDBNavigator::Button(button));
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].text, QString(BankCheck::rules()[field].message));
    QVERIFY(control(field)->hasFocus());
    // The move did not happen and nothing was written.
    QCOMPARE(t->RecNo(), 3);
    QCOMPARE(t->State(), DsState::Edit);
    QCOMPARE(questionRow(env, id), stored);

    // Filled in again, the same move saves the row and goes on.
    const QString letter = stored.contains("|E|") ? "A" : "E";
    const QString again = field == 6 ? letter : field == 7 ? "8" : "Новый текст";
    fill(field, again);
    env.boxes.clear();
    press(TDBNavigator::Button(button));
    QVERIFY(env.boxes.isEmpty());
    QCOMPARE(t->State(), DsState::Browse);
    QCOMPARE(questionRow(env, id).split('|').value(field), again);
}

void TestBank::anyNonEmptyTextPasses() {
    TestEnv env;
    env.start();
    openAdministration();
    Table* t = DM->ADOtest;
    const qint64 id = t->FieldByName("id_test").AsInteger();
    fill(0, " ");
    fill(6, "Z");
    fill(7, "42");
    press(TDBNavigator::Post);
    QVERIFY(env.boxes.isEmpty());
    QVERIFY(questionRow(env, id).startsWith(" |"));
    QVERIFY(questionRow(env, id).endsWith("|Z|42"));
}

void TestBank::insertThenMoveAddsNothing() {
    TestEnv env;
    env.start();
    openAdministration();
    const int before = bankSize(env);
    for (auto move :
         {TDBNavigator::First, TDBNavigator::Next, TDBNavigator::Last, TDBNavigator::Refresh}) {
        DM->ADOtest->MoveTo(4);
        press(TDBNavigator::Insert);
        QVERIFY(testredaktor->sDBNavigator1->button(move)->isEnabled());
        press(move);
        QVERIFY(env.boxes.isEmpty());
        QCOMPARE(DM->ADOtest->State(), DsState::Browse);
        QCOMPARE(DM->ADOtest->RecordCount(), before);
    }
    QCOMPARE(bankSize(env), before);
}

void TestBank::deleteAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("OK") << 0 << true;
    QTest::newRow("Cancel") << 1 << false;
}

void TestBank::deleteAsks() {
    QFETCH(int, answer);
    QFETCH(bool, removed);
    TestEnv env;
    env.start();
    openAdministration();
    DM->ADOtest->MoveTo(5);
    const qint64 id = DM->ADOtest->FieldByName("id_test").AsInteger();
    const int before = bankSize(env);
    env.answers.enqueue(answer);
    press(TDBNavigator::Delete);
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::DeleteRecord);
    QCOMPARE(env.boxes[0].text, QString("Удалить запись?"));
    QCOMPARE(env.boxes[0].buttons, (QStringList{"OK", "Отмена"}));
    QCOMPARE(bankSize(env), removed ? before - 1 : before);
    QCOMPARE(questionRow(env, id) == "<none>", removed);
    QCOMPARE(DM->ADOtest->FieldByName("id_test").AsInteger() == id, !removed);
}

void TestBank::chapterNotWholeNumberIsRefused_data() {
    QTest::addColumn<QString>("chapter");
    QTest::newRow("word") << "три";
    QTest::newRow("exponent") << "1e1";
    QTest::newRow("decimal point") << "4.0";
    QTest::newRow("leading space") << " 4";
    QTest::newRow("plus sign") << "+4";
    QTest::newRow("hexadecimal") << "0x4";
    QTest::newRow("full-width digit") << "\uFF14";
}

void TestBank::chapterNotWholeNumberIsRefused() {
    QFETCH(QString, chapter);
    TestEnv env;
    env.start();
    openAdministration();
    Table* t = DM->ADOtest;
    const int before = bankSize(env);
    press(TDBNavigator::Insert);
    for (int i = 0; i < 7; ++i) fill(i, i == 6 ? "B" : QString("Текст %1").arg(i));
    fill(7, chapter);
    press(TDBNavigator::Post);
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
    QCOMPARE(env.boxes[0].text, QString("Поле «Глава»: нужно целое число"));
    QCOMPARE(t->State(), DsState::Insert);
    QCOMPARE(testredaktor->sDBMemo1->text(), QString("Текст 0"));
    QCOMPARE(testredaktor->sDBComboBox2->text(), chapter);
    QVERIFY(testredaktor->sDBComboBox2->hasFocus());
    QCOMPARE(bankSize(env), before);

    fill(7, "3");
    press(TDBNavigator::Post);
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(bankSize(env), before + 1);
    QCOMPARE(questionRow(env, t->FieldByName("id_test").AsInteger()).section('|', 7), QString("3"));
}

void TestBank::layoutOfTheEditor() {
    TestEnv env;
    env.start();
    openAdministration();
    // The first answer's label carries the Cyrillic А.
    QCOMPARE(testredaktor->sLabel4->text(), QString("\u0410)"));
    QCOMPARE(testredaktor->sDBComboBox1->count(), 6);
    QCOMPARE(testredaktor->sDBComboBox1->itemText(0), QString());
    QCOMPARE(testredaktor->sDBComboBox1->itemText(5), QString("E"));
    QCOMPARE(testredaktor->sDBComboBox2->count(), 10);
    QCOMPARE(testredaktor->sDBComboBox2->itemText(9), QString("9"));
    // Picking an item puts its text into the column: here the empty one.
    testredaktor->sDBComboBox1->setCurrentIndex(0);
    Q_EMIT testredaktor->sDBComboBox1->activated(0);
    testredaktor->DBGrid1->setFocus();
    QCOMPARE(DM->ADOtest->FieldByName("pravilno").AsString(), QString());
    press(TDBNavigator::Post);
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].text, QString("Укажите ПРАВИЛЬНЫЙ ОТВЕТ"));
    QVERIFY(testredaktor->sDBComboBox1->hasFocus());

    TDBNavigator* nav = testredaktor->sDBNavigator1;
    QVERIFY(!nav->button(TDBNavigator::Edit));
    QCOMPARE(nav->button(TDBNavigator::Insert)->toolTip(), QString("Insert record"));
    QVERIFY(!testredaktor->sDBNavigator2->button(TDBNavigator::Insert));
    QVERIFY(testredaktor->sDBNavigator2->button(TDBNavigator::First)->toolTip().isEmpty());
    // Every control lies inside its group box.
    for (QGroupBox* g : {testredaktor->sGroupBox1, testredaktor->sGroupBox2})
        for (QWidget* w : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(g->rect().contains(w->geometry()), qPrintable(w->objectName()));
}

// The page is shown by its title and stored as its number; "none" stores no page; a number
// the textbook does not have shows no title and is kept until another is chosen.
void TestBank::pageComboShowsAndWritesThePage() {
    TestEnv env;
    env.sql("UPDATE test SET page = 32");
    env.start();
    openAdministration();
    TDBLookupComboBox* c = testredaktor->sDBComboBox3;
    Table* t = DM->ADOtest;
    const qint64 id = t->FieldByName("id_test").AsInteger();
    QVERIFY2(c->currentText().startsWith("32. ") && c->currentText().size() > 4,
             qPrintable(c->currentText()));
    QCOMPARE(c->itemText(0), QString("Страница не указана"));
    QVERIFY(c->count() > 40);
    for (int i = 1; i < c->count(); ++i)
        QVERIFY2(c->itemData(i).toInt() % 10 != 8 || c->itemData(i).toInt() < 10,
                 qPrintable(c->itemText(i)));  // no test node among the pages

    const int p41 = c->findData("41");
    QVERIFY(p41 > 0);
    c->setCurrentIndex(p41);
    Q_EMIT c->activated(p41);
    QCOMPARE(t->State(), DsState::Edit);
    press(TDBNavigator::Post);
    QCOMPARE(env.boxes.size(), 0);
    QCOMPARE(env.scalar("SELECT page FROM test WHERE id_test = :id", {{"id", id}}).toInt(), 41);

    c->setCurrentIndex(0);
    Q_EMIT c->activated(0);
    press(TDBNavigator::Post);
    QVERIFY(env.scalar("SELECT page FROM test WHERE id_test = :id", {{"id", id}}).isNull());

    // The passage on the page: typed, stored, and shown for each row.
    testredaktor->anchorEdit->setFocus();
    testredaktor->anchorEdit->selectAll();
    QTest::keyClicks(testredaktor->anchorEdit, "kernel-role");
    press(TDBNavigator::Post);
    QCOMPARE(env.scalar("SELECT anchor FROM test WHERE id_test = :id", {{"id", id}}).toString(),
             QString("kernel-role"));
    QCOMPARE(testredaktor->anchorEdit->maxLength(), 100);

    // The row moves: the combo follows it.
    press(TDBNavigator::Next);
    QCOMPARE(c->currentData().toString(), QString("32"));
    QCOMPARE(testredaktor->anchorEdit->text(), QString());
    env.sql("UPDATE test SET page = 19 WHERE id_test = :id", {{"id", id}});
    press(TDBNavigator::Refresh);
    press(TDBNavigator::First);
    QCOMPARE(c->currentIndex(), -1);
    QCOMPARE(env.scalar("SELECT page FROM test WHERE id_test = :id", {{"id", id}}).toInt(), 19);

    // In free space: it overlaps none of the editor's controls.
    for (QWidget* w : testredaktor->sGroupBox1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != c) QVERIFY2(!w->geometry().intersects(c->geometry()), qPrintable(w->objectName()));
}

TRIVESTA_TEST_MAIN(TestBank)
#include "tst_testbank.moc"
