// The data-aware controls over a real table: showing, typing, posting, the grid's cursor
// and the navigator's buttons.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <memory>

#include "data/Errors.h"
#include "data/Settings.h"
#include "support/Driving.h"
#include "support/TestEnv.h"
#include "widgets/DBControls.h"
#include "widgets/DatasetModel.h"
#include "widgets/Form.h"

namespace {

// A table of the fixture database with a data source and a shown window to put controls on.
struct Bench {
    TestEnv env;
    Database db;
    QWidget host;
    Table* table = nullptr;
    DataSource* src = nullptr;

    explicit Bench(const QString& tableName) {
        env.connect(db);
        env.testConnection = &db;
        table = new Table(&db, "T", tableName, &host);
        src = new DataSource(table, "S", &host);
        host.resize(760, 420);
    }
    ~Bench() {
        // Controls, then datasets, then (as a member) the connection.
        qDeleteAll(host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        delete src;
        delete table;
    }
    void show() {
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
    }
    QString text(const QString& field) { return table->FieldByName(field).AsString(); }
};

void type(QWidget* w, const QString& text) {
    typeText(w, text);
}

QLineEdit* cellEditor() {
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

QString dbQuestion(TestEnv& env, qint64 id) {
    return env.scalar("SELECT vopros_test FROM test WHERE id_test = :id", {{"id", id}}).toString();
}

}  // namespace

class TstDbControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textControlsFollowTheCursor();
    void typingEditsAndAMovePosts_data();
    void typingEditsAndAMovePosts();
    void typingIntoAnEmptyTableStartsARow();
    void readOnlyControlsChangeNothing();
    void comboPickAndTypedText();
    void memoClickedEvenWhenReadOnly();

    void gridFollowsTheDataset();
    void gridMovesTheDataset();
    void gridEditsInPlaceAndPostsOnMove();
    void gridKeepsRowWhenSaveRefused();
    void gridEscapeCancelsTheRowEdit();
    void gridAddsNoRows();
    void gridClickAfterUntouchedInsert();
    void gridCtrlDelete();
    void gridWithTenThousandRows();

    void navigatorMoves_data();
    void navigatorMoves();
    void navigatorEnablement();
    void navigatorEditing();
    void navigatorDeleteAsks();
    void navigatorRefreshAndRefusal();
    void navigatorCommitsTheOpenCell_data();
    void navigatorCommitsTheOpenCell();
    void refusedSaveKeepsTheCellOpen();
    void closingTheWindowCommitsTheCell();
};

// ---- edit, memo, combo box

void TstDbControls::textControlsFollowTheCursor() {
    Bench b("test");
    auto* edit = new TDBEdit("e", b.src, "vopros_test", &b.host);
    auto* memo = new TDBMemo("m", b.src, "a", &b.host);
    auto* combo = new TDBComboBox("c", b.src, "pravilno", {"", "A", "B", "C", "D", "E"}, &b.host);
    auto* glava = new TDBComboBox("g", b.src, "glava", {"", "1", "2"}, &b.host);
    QVERIFY(edit->text().isEmpty());  // closed: nothing to show

    b.table->Open();
    QSignalSpy states(b.table, &Dataset::stateChanged);
    for (int step = 0; step < 3; ++step) {
        QCOMPARE(edit->text(), b.text("vopros_test"));
        QCOMPARE(memo->text(), b.text("a"));
        QCOMPARE(combo->text(), b.text("pravilno"));
        QCOMPARE(combo->itemText(combo->currentIndex()), b.text("pravilno"));
        QCOMPARE(glava->text(), b.text("glava"));  // an integer column as its decimal text
        b.table->Next();
    }
    b.table->Last();
    QCOMPARE(edit->text(), b.text("vopros_test"));
    // Showing rows never put one into edit mode.
    QCOMPARE(b.table->State(), DsState::Browse);
    QCOMPARE(states.count(), 0);
    QCOMPARE(combo->count(), 6);

    b.table->Close();
    QVERIFY(edit->text().isEmpty());
    QVERIFY(memo->text().isEmpty());
    QVERIFY(combo->text().isEmpty());
    b.table->Open();
    QCOMPARE(edit->text(), b.text("vopros_test"));
}

void TstDbControls::typingEditsAndAMovePosts_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::newRow("edit") << "edit"
                          << "vopros_test";
    QTest::newRow("memo") << "memo"
                          << "vopros_test";
    QTest::newRow("combo") << "combo"
                           << "vopros_test";
}

void TstDbControls::typingEditsAndAMovePosts() {
    QFETCH(QString, kind);
    QFETCH(QString, field);
    Bench b("test");
    b.table->Open();
    b.table->MoveTo(2);
    const qint64 id = b.table->FieldByName("id_test").AsInteger();
    const QString before = b.text(field);

    QWidget* w = nullptr;
    if (kind == "edit") w = new TDBEdit("w", b.src, field, &b.host);
    if (kind == "memo") w = new TDBMemo("w", b.src, field, &b.host);
    if (kind == "combo") w = new TDBComboBox("w", b.src, field, {"", "x"}, &b.host);
    b.show();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->end(false);
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->moveCursor(QTextCursor::End);
    if (auto* c = qobject_cast<QComboBox*>(w)) c->lineEdit()->end(false);
    QWidget* target = qobject_cast<QComboBox*>(w) ? qobject_cast<QComboBox*>(w)->lineEdit() : w;

    type(target, " правка");
    QCOMPARE(b.table->State(), DsState::Edit);
    QCOMPARE(b.text(field), before + " правка");
    QCOMPARE(dbQuestion(b.env, id), before);  // not written yet

    b.table->Next();  // the move posts
    QCOMPARE(b.table->State(), DsState::Browse);
    QCOMPARE(dbQuestion(b.env, id), before + " правка");
    QCOMPARE(b.table->RecNo(), 3);
}

void TstDbControls::typingIntoAnEmptyTableStartsARow() {
    Bench b("temp_test");
    // temp_test is private to the connection the table reads through.
    QCOMPARE(b.db.select("SELECT count(*) FROM temp_test").rows.value(0).value(0).toInt(), 0);
    b.table->Open();
    auto* edit = new TDBEdit("e", b.src, "vopros_test", &b.host);
    auto* memo = new TDBMemo("m", b.src, "a", &b.host);
    b.show();
    type(edit, "Новый");
    QCOMPARE(b.table->State(), DsState::Insert);
    QCOMPARE(b.table->RecordCount(), 1);
    type(memo, "ответ");
    QCOMPARE(edit->text(), QString("Новый"));  // the other control kept its text
    b.table->Post();
    const auto rows = b.db.select("SELECT vopros_test, a FROM temp_test").rows;
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(0).toString(), QString("Новый"));
    QCOMPARE(rows[0].value(1).toString(), QString("ответ"));
}

void TstDbControls::readOnlyControlsChangeNothing() {
    Bench b("test");
    b.table->Open();
    auto* edit = new TDBEdit("e", b.src, "vopros_test", &b.host);
    auto* memo = new TDBMemo("m", b.src, "a", &b.host);
    edit->setReadOnly(true);
    memo->setReadOnly(true);
    b.show();
    const QString q = b.text("vopros_test"), a = b.text("a");
    type(edit, "xyz");
    QTest::keyClick(edit, Qt::Key_Backspace);
    type(memo, "xyz");
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(b.table->State(), DsState::Browse);
    QCOMPARE(b.text("vopros_test"), q);
    QCOMPARE(b.text("a"), a);
    QCOMPARE(edit->text(), q);
    QCOMPARE(memo->text(), a);
}

void TstDbControls::comboPickAndTypedText() {
    Bench b("test");
    b.table->Open();
    auto* combo = new TDBComboBox("c", b.src, "pravilno", {"", "A", "B", "C", "D", "E"}, &b.host);
    b.show();
    combo->setFocus();
    const QString first = b.text("pravilno");
    const int at = combo->findText(first);
    QVERIFY(at >= 0 && at < 5);
    // Picking the next item from the list puts its text into the field.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(b.table->State(), DsState::Edit);
    QCOMPARE(b.text("pravilno"), combo->itemText(at + 1));
    // Any typed text goes in as it is, and the list stays as it was.
    combo->lineEdit()->selectAll();
    type(combo->lineEdit(), "a");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(b.text("pravilno"), QString("a"));
    QCOMPARE(combo->count(), 6);
    b.table->Cancel();
    QCOMPARE(combo->text(), first);
    // The empty item is a choice like any other.
    for (int i = 0; i <= at; ++i) QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(b.text("pravilno"), QString());
}

void TstDbControls::memoClickedEvenWhenReadOnly() {
    Bench b("test");
    b.table->Open();
    auto* memo = new TDBMemo("m", b.src, "a", &b.host);
    memo->setReadOnly(true);
    memo->setGeometry(10, 10, 300, 50);
    memo->setCursor(Qt::PointingHandCursor);
    b.show();
    QCOMPARE(memo->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy clicks(memo, &TDBMemo::clicked);
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(clicks.count(), 1);
    QTest::mouseClick(memo->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(b.table->State(), DsState::Browse);
}

// ---- grid

void TstDbControls::gridFollowsTheDataset() {
    Bench b("test");
    b.table->Open();
    auto* grid = new TDBGrid(
        "g", b.src, {{"vopros_test", "Текст вопроса", 300}, {"glava", "Глава", 40}}, {}, &b.host);
    grid->setGeometry(0, 0, 420, 200);
    b.show();
    DatasetModel* m = grid->datasetModel();
    QCOMPARE(m->rowCount(), b.table->RecordCount());
    QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QString("Текст вопроса"));
    QCOMPARE(grid->columnWidth(0), 300);
    QCOMPARE(grid->columnWidth(1), 40);

    b.table->MoveTo(5);
    QCOMPARE(grid->currentIndex().row(), 5);
    QVERIFY(grid->selectionModel()->isRowSelected(5, {}));
    QCOMPARE(m->headerData(5, Qt::Vertical, Qt::DisplayRole).toString(), QString("▶"));
    QVERIFY(m->headerData(4, Qt::Vertical, Qt::DisplayRole).toString().isEmpty());
    QCOMPARE(m->index(5, 0).data().toString(), b.text("vopros_test"));
    QCOMPARE(m->index(5, 1).data().toString(), b.text("glava"));

    b.table->Last();
    QCOMPARE(grid->currentIndex().row(), b.table->RecordCount() - 1);
    // The current row is scrolled into view.
    QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));

    b.table->Close();
    QCOMPARE(m->rowCount(), 0);
    b.table->Open();
    QCOMPARE(m->rowCount(), b.table->RecordCount());
    QCOMPARE(grid->currentIndex().row(), 0);
}

void TstDbControls::gridMovesTheDataset() {
    Bench b("test");
    b.table->Open();
    TDBGrid::Options ro;
    ro.readOnly = true;
    ro.titles = false;
    auto* grid = new TDBGrid("g", b.src, {{"vopros_test", "", 300}}, ro, &b.host);
    grid->setGeometry(0, 0, 340, 200);
    b.show();
    QVERIFY(grid->horizontalHeader()->isHidden());
    auto* memo = new TDBMemo("m", b.src, "vopros_test", &b.host);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(3, 0)).center());
    QCOMPARE(b.table->RecNo(), 3);
    QCOMPARE(memo->text(), b.text("vopros_test"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(b.table->RecNo(), 4);
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(b.table->RecNo(), 2);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(b.table->RecNo(), b.table->RecordCount() - 1);
    // A read-only grid never edits, whatever is typed.
    type(grid, "abc");
    QTest::keyClick(grid, Qt::Key_F2);
    QCOMPARE(b.table->State(), DsState::Browse);
}

void TstDbControls::gridEditsInPlaceAndPostsOnMove() {
    Bench b("test");
    b.table->Open();
    auto* grid = new TDBGrid("g", b.src, {{"vopros_test", "Текст", 300}, {"glava", "Глава", 40}},
                             {}, &b.host);
    grid->setGeometry(0, 0, 420, 200);
    b.show();
    grid->setFocus();
    b.table->MoveTo(1);
    const qint64 id = b.table->FieldByName("id_test").AsInteger();

    // Opening an editor and leaving it unchanged is no edit.
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = cellEditor();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits an editor after its key
    QCOMPARE(b.table->State(), DsState::Browse);

    // Typing into a cell replaces its text, Enter keeps it in the row (edit mode).
    typeFocused("Новый текст");
    editor = cellEditor();
    QVERIFY(editor && editor->parentWidget() == grid->viewport());
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(b.table->State(), DsState::Edit);
    QCOMPARE(b.text("vopros_test"), QString("Новый текст"));
    QCOMPARE(grid->model()->index(1, 0).data().toString(), QString("Новый текст"));
    QCOMPARE(grid->model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QString("✎"));
    QVERIFY(dbQuestion(b.env, id) != "Новый текст");

    // An editor still open when the user clicks another row is saved into its own row.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    typeFocused("7");
    QVERIFY(cellEditor() && cellEditor()->text() == "7");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(4, 0)).center());
    QCOMPARE(b.table->RecNo(), 4);
    QCOMPARE(b.table->State(), DsState::Browse);
    QCOMPARE(dbQuestion(b.env, id), QString("Новый текст"));
    QCOMPARE(b.env.scalar("SELECT glava FROM test WHERE id_test = :id", {{"id", id}}).toInt(), 7);
}

// Escape closes an open cell editor without its text; a second Escape drops the row's
// edit, so nothing typed reaches the table.
void TstDbControls::gridEscapeCancelsTheRowEdit() {
    Bench b("test");
    b.table->Open();
    auto* grid = new TDBGrid("g", b.src, {{"vopros_test", "Текст", 300}, {"glava", "Глава", 40}},
                             {}, &b.host);
    grid->setGeometry(0, 0, 420, 200);
    b.show();
    grid->setFocus();
    b.table->MoveTo(2);
    const qint64 id = b.table->FieldByName("id_test").AsInteger();
    const QString before = b.text("vopros_test");

    typeFocused("Первая правка");
    QTest::keyClick(cellEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(b.table->State(), DsState::Edit);

    grid->setCurrentIndex(grid->model()->index(2, 1));
    typeFocused("5");
    QTest::keyClick(cellEditor(), Qt::Key_Escape);  // the editor closes, its "5" dropped
    QCoreApplication::processEvents();
    QVERIFY(!cellEditor());
    QCOMPARE(b.table->State(), DsState::Edit);
    QCOMPARE(b.text("vopros_test"), QString("Первая правка"));

    QTest::keyClick(grid, Qt::Key_Escape);  // the row's edit is cancelled
    QCOMPARE(b.table->State(), DsState::Browse);
    QCOMPARE(b.text("vopros_test"), before);
    QCOMPARE(grid->model()->index(2, 0).data().toString(), before);
    b.table->Next();  // a move afterwards writes nothing
    QCOMPARE(dbQuestion(b.env, id), before);
}

void TstDbControls::gridKeepsRowWhenSaveRefused() {
    Bench b("test");
    b.table->Open();
    int checks = 0;
    b.table->BeforePost = [&](Dataset&) {
        ++checks;
        throw Abort();
    };
    auto* grid = new TDBGrid("g", b.src, {{"vopros_test", "Текст", 300}}, {}, &b.host);
    grid->setGeometry(0, 0, 340, 200);
    b.show();
    grid->setFocus();
    b.table->MoveTo(2);
    typeFocused("x");
    QTest::keyClick(cellEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(b.table->State(), DsState::Edit);

    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(checks, 1);
    QCOMPARE(b.table->RecNo(), 2);
    QCOMPARE(b.table->State(), DsState::Edit);
    QCOMPARE(b.text("vopros_test"), QString("x"));
    QTRY_COMPARE(grid->currentIndex().row(), 2);  // the grid went back to the row
    QVERIFY(b.env.boxes.isEmpty());               // a silent refusal
}

void TstDbControls::gridAddsNoRows() {
    Bench b("test");
    b.table->Open();
    auto* grid = new TDBGrid("g", b.src, {{"vopros_test", "Текст", 300}}, {}, &b.host);
    grid->setGeometry(0, 0, 340, 200);
    b.show();
    grid->setFocus();
    const int n = b.table->RecordCount();
    b.table->Last();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_PageDown);
    QTest::keyClick(grid, Qt::Key_Insert);
    QCOMPARE(b.table->RecordCount(), n);
    QCOMPARE(b.table->State(), DsState::Browse);
    QCOMPARE(b.table->RecNo(), n - 1);
    QCOMPARE(b.env.scalar("SELECT count(*) FROM test").toInt(), n);
}

void TstDbControls::gridClickAfterUntouchedInsert() {
    Bench b("test");
    b.table->Open();
    auto* grid = new TDBGrid("g", b.src, {{"vopros_test", "Текст", 300}}, {}, &b.host);
    grid->setGeometry(0, 0, 340, 250);
    auto* nav = new TDBNavigator("nav", b.src, {TDBNavigator::Insert}, false, &b.host);
    nav->move(0, 260);
    b.show();
    const int n = b.table->RecordCount();
    b.table->MoveTo(2);
    nav->BtnClick(TDBNavigator::Insert);
    QCOMPARE(grid->model()->rowCount(), n + 1);
    QCOMPARE(grid->currentIndex().row(), 2);

    // The row shown 6th is the 5th once the empty new row is gone: the click lands on it.
    const QString clicked = grid->model()->index(5, 0).data().toString();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(5, 0)).center());
    QCOMPARE(b.table->State(), DsState::Browse);
    QCOMPARE(b.table->RecordCount(), n);
    QCOMPARE(b.text("vopros_test"), clicked);
    // The highlighted row follows once the view has finished its own click handling.
    QTRY_COMPARE(grid->selectionModel()->selectedRows().value(0).row(), b.table->RecNo());
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(grid->currentIndex().row(), b.table->RecNo());
    QCOMPARE(b.env.scalar("SELECT count(*) FROM test").toInt(), n);
}

void TstDbControls::gridCtrlDelete() {
    Bench b("test");
    b.table->Open();
    TDBGrid::Options ro;
    ro.readOnly = true;
    auto* roGrid = new TDBGrid("ro", b.src, {{"vopros_test", "Текст", 300}}, ro, &b.host);
    auto* grid = new TDBGrid("g", b.src, {{"vopros_test", "Текст", 300}}, {}, &b.host);
    grid->setGeometry(0, 200, 340, 200);
    b.show();
    const int n = b.table->RecordCount();
    b.table->MoveTo(3);
    const qint64 id = b.table->FieldByName("id_test").AsInteger();

    QTest::keyClick(roGrid, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(b.env.boxes.isEmpty());  // a read-only grid deletes nothing and asks nothing

    b.env.answers.enqueue(1);  // Cancel
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(b.env.boxes.size(), 1);
    QCOMPARE(b.env.boxes[0].text, QString("Удалить запись?"));
    QCOMPARE(b.env.boxes[0].caption, QString("Подтверждение"));
    QCOMPARE(b.table->RecordCount(), n);

    b.env.answers.enqueue(0);  // OK
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(b.env.boxes.size(), 2);
    QCOMPARE(b.table->RecordCount(), n - 1);
    QCOMPARE(grid->model()->rowCount(), n - 1);
    QCOMPARE(b.env.scalar("SELECT count(*) FROM test WHERE id_test = :id", {{"id", id}}).toInt(),
             0);
    QCOMPARE(grid->currentIndex().row(), b.table->RecNo());
}

void TstDbControls::gridWithTenThousandRows() {
    Bench b("temp_test");
    {
        Transaction tx(b.db);
        for (int i = 1; i <= 10000; ++i)
            b.db.exec("INSERT INTO temp_test (nomervopros, vopros_test) VALUES (:n, :q)",
                      {{"n", i}, {"q", QString("Вопрос %1").arg(i)}});
        tx.commit();
    }
    QElapsedTimer t;
    t.start();
    b.table->Open();
    auto* grid = new TDBGrid("g", b.src, {{"nomervopros", "№", 40}, {"vopros_test", "Вопрос", 300}},
                             {}, &b.host);
    grid->setGeometry(0, 0, 400, 300);
    b.show();
    b.table->Last();
    QCOMPARE(grid->currentIndex().row(), 9999);
    QCoreApplication::processEvents();
    grid->setFocus();
    for (int i = 0; i < 50; ++i) QTest::keyClick(grid, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    const qint64 ms = t.elapsed();
    QCOMPARE(grid->model()->rowCount(), 10000);
    QVERIFY(b.table->RecNo() < 9999);
    QCOMPARE(grid->currentIndex().row(), b.table->RecNo());
    QVERIFY2(ms < 3000, qPrintable(QString("took %1 ms").arg(ms)));
}

// ---- navigator

using Nav = TDBNavigator;

void TstDbControls::navigatorMoves_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");  // -1: the last row
    QTest::newRow("first") << int(Nav::First) << 4 << 0;
    QTest::newRow("prior") << int(Nav::Prior) << 4 << 3;
    QTest::newRow("next") << int(Nav::Next) << 4 << 5;
    QTest::newRow("last") << int(Nav::Last) << 4 << -1;
}

void TstDbControls::navigatorMoves() {
    QFETCH(int, button);
    QFETCH(int, from);
    QFETCH(int, to);
    Bench b("test");
    b.table->Open();
    auto* nav =
        new Nav("nav", b.src, {Nav::First, Nav::Prior, Nav::Next, Nav::Last}, true, &b.host);
    b.show();
    b.table->MoveTo(from);
    QSignalSpy done(nav, &Nav::clickedButton);
    QTest::mouseClick(nav->button(Nav::Button(button)), Qt::LeftButton);
    QCOMPARE(b.table->RecNo(), to < 0 ? b.table->RecordCount() - 1 : to);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done[0][0].value<Nav::Button>(), Nav::Button(button));
}

void TstDbControls::navigatorEnablement() {
    Bench b("test");
    const QVector<Nav::Button> all = {Nav::First,  Nav::Prior,  Nav::Next, Nav::Last,
                                      Nav::Insert, Nav::Delete, Nav::Edit, Nav::Post,
                                      Nav::Cancel, Nav::Refresh};
    auto* nav = new Nav("nav", b.src, all, true, &b.host);
    auto* noEdit = new Nav("nav2", b.src, {Nav::First, Nav::Delete, Nav::Refresh}, false, &b.host);
    QCOMPARE(nav->sizeHint(), QSize(250, 25));
    QCOMPARE(noEdit->sizeHint(), QSize(75, 25));
    QVERIFY(!noEdit->button(Nav::Edit));
    QCOMPARE(nav->button(Nav::First)->toolTip(), QString("First record"));
    QCOMPARE(nav->button(Nav::Refresh)->toolTip(), QString("Refresh data"));
    QCOMPARE(nav->button(Nav::Post)->toolTip(), QString("Post edit"));
    QVERIFY(noEdit->button(Nav::First)->toolTip().isEmpty());
    place(nav, 0, 0);
    QCOMPARE(nav->size(), QSize(250, 25));
    b.show();
    QCOMPARE(nav->button(Nav::Last)->geometry(), QRect(75, 0, 25, 25));

    auto enabled = [&] {
        QString s;
        for (Nav::Button x : all) s += nav->button(x)->isEnabled() ? '1' : '0';
        return s;
    };
    //                          F P N L I D E P C R
    QCOMPARE(enabled(), QString("0000000000"));  // closed
    b.table->Open();
    QCOMPARE(enabled(), QString("0011111001"));  // on the first row
    b.table->Next();
    QCOMPARE(enabled(), QString("1111111001"));
    b.table->MoveTo(b.table->RecordCount() - 1);
    QCOMPARE(enabled(), QString("1100111001"));  // on the last row, reached by a move
    b.table->Edit();
    QCOMPARE(enabled(), QString("1100110111"));  // editing
    b.table->Cancel();
    b.table->Close();
    QCOMPARE(enabled(), QString("0000000000"));

    // An empty table: nothing to move to or delete.
    Bench e("temp_test");
    auto* nav3 = new Nav("nav", e.src, all, false, &e.host);
    e.table->Open();
    QString s;
    for (Nav::Button x : all) s += nav3->button(x)->isEnabled() ? '1' : '0';
    QCOMPARE(s, QString("0000101001"));
}

void TstDbControls::navigatorEditing() {
    Bench b("test");
    b.table->Open();
    auto* nav =
        new Nav("nav", b.src, {Nav::Insert, Nav::Edit, Nav::Post, Nav::Cancel}, true, &b.host);
    auto* edit = new TDBEdit("e", b.src, "vopros_test", &b.host);
    b.show();
    const int n = b.table->RecordCount();

    nav->BtnClick(Nav::Insert);
    QCOMPARE(b.table->State(), DsState::Insert);
    QVERIFY(edit->text().isEmpty());
    nav->BtnClick(Nav::Cancel);
    QCOMPARE(b.table->State(), DsState::Browse);
    QCOMPARE(b.table->RecordCount(), n);

    nav->BtnClick(Nav::Insert);
    type(edit, "Вставлен");
    b.table->FieldByName("glava").SetAsInteger(2);
    QTest::mouseClick(nav->button(Nav::Post), Qt::LeftButton);
    QCOMPARE(b.table->State(), DsState::Browse);
    QCOMPARE(b.env.scalar("SELECT count(*) FROM test").toInt(), n + 1);
    QCOMPARE(b.env.scalar("SELECT glava FROM test WHERE vopros_test = 'Вставлен'").toInt(), 2);

    nav->BtnClick(Nav::Edit);
    QCOMPARE(b.table->State(), DsState::Edit);
    edit->selectAll();
    type(edit, "Исправлен");
    nav->BtnClick(Nav::Cancel);
    QCOMPARE(edit->text(), QString("Вставлен"));
    QCOMPARE(b.env.scalar("SELECT count(*) FROM test WHERE vopros_test = 'Исправлен'").toInt(), 0);
}

void TstDbControls::navigatorDeleteAsks() {
    Bench b("test");
    b.table->Open();
    auto* nav = new Nav("nav", b.src, {Nav::Delete}, true, &b.host);
    b.show();
    const int n = b.table->RecordCount();
    b.table->MoveTo(2);
    const qint64 id = b.table->FieldByName("id_test").AsInteger();
    QSignalSpy done(nav, &Nav::clickedButton);

    b.env.answers.enqueue(1);  // Cancel
    QTest::mouseClick(nav->button(Nav::Delete), Qt::LeftButton);
    QCOMPARE(b.env.boxes.size(), 1);
    QCOMPARE(b.env.boxes[0].kind, Msg::Kind::DeleteRecord);
    QCOMPARE(b.env.boxes[0].text, QString("Удалить запись?"));
    QCOMPARE(b.env.boxes[0].buttons.size(), 2);
    QCOMPARE(b.table->RecordCount(), n);
    QCOMPARE(b.table->RecNo(), 2);
    QCOMPARE(done.count(), 0);

    b.env.answers.enqueue(0);  // OK
    QTest::mouseClick(nav->button(Nav::Delete), Qt::LeftButton);
    QCOMPARE(b.table->RecordCount(), n - 1);
    QCOMPARE(b.env.scalar("SELECT count(*) FROM test WHERE id_test = :id", {{"id", id}}).toInt(),
             0);
    QCOMPARE(done.count(), 1);
}

void TstDbControls::navigatorRefreshAndRefusal() {
    Bench b("test");
    b.table->Open();
    auto* nav = new Nav("nav", b.src, {Nav::Next, Nav::Post, Nav::Refresh}, true, &b.host);
    auto* edit = new TDBEdit("e", b.src, "vopros_test", &b.host);
    b.show();
    const qint64 id = b.table->FieldByName("id_test").AsInteger();

    // Refresh shows what another statement wrote.
    b.env.sql("UPDATE test SET vopros_test = 'Снаружи' WHERE id_test = :id", {{"id", id}});
    QVERIFY(edit->text() != "Снаружи");
    QTest::mouseClick(nav->button(Nav::Refresh), Qt::LeftButton);
    QCOMPARE(edit->text(), QString("Снаружи"));

    // A refused save: the exception reaches the caller, the button signals nothing, and a
    // click shows no box for a silent refusal and leaves the row as typed.
    b.table->BeforePost = [](Dataset&) { throw Abort(); };
    edit->end(false);
    type(edit, "!");
    QSignalSpy done(nav, &Nav::clickedButton);
    QVERIFY_THROWS_EXCEPTION(Abort, nav->BtnClick(Nav::Post));
    QTest::mouseClick(nav->button(Nav::Next), Qt::LeftButton);
    QCOMPARE(done.count(), 0);
    QVERIFY(b.env.boxes.isEmpty());
    QCOMPARE(b.table->State(), DsState::Edit);
    QCOMPARE(b.table->RecNo(), 0);
    QCOMPARE(edit->text(), QString("Снаружи!"));

    // A save the database refuses is shown in the error box, and the row keeps its text.
    b.table->BeforePost = nullptr;
    b.table->FieldByName("pravilno").SetAsString("слишком длинно");
    QTest::mouseClick(nav->button(Nav::Post), Qt::LeftButton);
    QCOMPARE(b.env.boxes.size(), 1);
    QCOMPARE(b.env.boxes[0].kind, Msg::Kind::Error);
    QCOMPARE(b.table->State(), DsState::Edit);
    QCOMPARE(done.count(), 0);
}

// A value typed into a cell and not confirmed with Enter counts for every navigator button,
// as if Enter had been pressed first.
void TstDbControls::navigatorCommitsTheOpenCell_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("saved");  // the row reaches the database at once
    QTest::addColumn<int>("row");     // where the cursor stands afterwards
    QTest::newRow("next") << int(Nav::Next) << true << 2;
    QTest::newRow("prior") << int(Nav::Prior) << true << 0;
    QTest::newRow("last") << int(Nav::Last) << true << -1;
    QTest::newRow("post") << int(Nav::Post) << true << 1;
    QTest::newRow("insert") << int(Nav::Insert) << true << 1;  // the new row stands above
    QTest::newRow("cancel") << int(Nav::Cancel) << false << 1;
}

void TstDbControls::navigatorCommitsTheOpenCell() {
    QFETCH(int, button);
    QFETCH(bool, saved);
    QFETCH(int, row);
    Bench b("test");
    b.table->Open();
    auto* grid = new TDBGrid("g", b.src, {{"vopros_test", "Текст", 300}, {"glava", "Глава", 40}},
                             {}, &b.host);
    grid->setGeometry(0, 0, 420, 200);
    auto* nav =
        new Nav("nav", b.src,
                {Nav::First, Nav::Prior, Nav::Next, Nav::Last, Nav::Insert, Nav::Post, Nav::Cancel},
                true, &b.host);
    nav->setGeometry(0, 210, 175, 25);
    b.show();
    grid->setFocus();
    b.table->MoveTo(1);
    const qint64 id = b.table->FieldByName("id_test").AsInteger();
    const QString before = dbQuestion(b.env, id);
    grid->setCurrentIndex(grid->model()->index(1, 1));
    typeFocused("4");
    QVERIFY(cellEditor() && cellEditor()->text() == "4");
    QCOMPARE(b.table->State(), DsState::Edit);  // typing starts the row's edit
    QVERIFY(nav->button(Nav::Post)->isEnabled());
    QTest::mouseClick(nav->button(Nav::Button(button)), Qt::LeftButton);
    QVERIFY(!grid->cellEditor());
    QVERIFY(b.env.boxes.isEmpty());
    QCOMPARE(b.table->RecNo(), row < 0 ? b.table->RecordCount() - 1 : row);
    const int glava =
        b.env.scalar("SELECT glava FROM test WHERE id_test = :id", {{"id", id}}).toInt();
    if (saved)
        QCOMPARE(glava, 4);
    else
        QVERIFY(glava != 4);
    QCOMPARE(dbQuestion(b.env, id), before);
}

// A save the check refuses shows its box; the row stays as typed, with its cell open again.
void TstDbControls::refusedSaveKeepsTheCellOpen() {
    Bench b("test");
    b.table->Open();
    b.table->BeforePost = [](Dataset& ds) {
        if (ds.FieldByName("glava").AsString() == "1e1")
            throw AppError("Поле «Глава»: нужно целое число");
    };
    auto* grid = new TDBGrid("g", b.src, {{"vopros_test", "Текст", 300}, {"glava", "Глава", 40}},
                             {}, &b.host);
    grid->setGeometry(0, 0, 420, 200);
    auto* nav = new Nav("nav", b.src, {Nav::Next, Nav::Post}, true, &b.host);
    nav->setGeometry(0, 210, 50, 25);
    b.show();
    grid->setFocus();
    b.table->MoveTo(2);
    const qint64 id = b.table->FieldByName("id_test").AsInteger();
    grid->setCurrentIndex(grid->model()->index(2, 1));
    typeFocused("1e1");
    QTest::mouseClick(nav->button(Nav::Next), Qt::LeftButton);
    QCOMPARE(b.env.boxes.size(), 1);
    QCOMPARE(b.env.boxes[0].text, QString("Поле «Глава»: нужно целое число"));
    QCOMPARE(b.table->RecNo(), 2);
    QCOMPARE(b.table->State(), DsState::Edit);
    QTRY_VERIFY(grid->cellEditor());
    QCOMPARE(grid->currentIndex(), grid->model()->index(2, 1));
    QCOMPARE(qobject_cast<QLineEdit*>(grid->cellEditor())->text(), QString("1e1"));

    // Mended in place, the value goes through on the next click.
    QTRY_VERIFY(cellEditor() == grid->cellEditor());
    cellEditor()->selectAll();
    typeFocused("5");
    QTest::mouseClick(nav->button(Nav::Next), Qt::LeftButton);
    QCOMPARE(b.env.boxes.size(), 1);
    QCOMPARE(b.table->RecNo(), 3);
    QCOMPARE(b.env.scalar("SELECT glava FROM test WHERE id_test = :id", {{"id", id}}).toInt(), 5);

    // The same refusal on a row change by the mouse.
    grid->setCurrentIndex(grid->model()->index(3, 1));
    typeFocused("1e1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 0)).center());
    QCOMPARE(b.env.boxes.size(), 2);
    QCOMPARE(b.table->RecNo(), 3);
    QTRY_VERIFY(grid->cellEditor());
    QCOMPARE(grid->currentIndex(), grid->model()->index(3, 1));
}

// Closing the window keeps what was typed into the open cell in its row.
void TstDbControls::closingTheWindowCommitsTheCell() {
    Bench b("test");
    b.table->Open();
    auto* grid = new TDBGrid("g", b.src, {{"vopros_test", "Текст", 300}}, {}, &b.host);
    grid->setGeometry(0, 0, 340, 200);
    b.show();
    grid->setFocus();
    b.table->MoveTo(1);
    typeFocused("Закрыто с правкой");
    QVERIFY(grid->cellEditor());
    QVERIFY(b.host.close());
    QVERIFY(!grid->cellEditor());
    QCOMPARE(b.table->State(), DsState::Edit);
    QCOMPARE(b.text("vopros_test"), QString("Закрыто с правкой"));
}

TRIVESTA_TEST_MAIN(TstDbControls)
#include "tst_dbcontrols.moc"
