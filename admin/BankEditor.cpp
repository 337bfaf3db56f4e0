// The administration window's question bank editor: its controls, the check before a
// question is saved, its filter, and the bank's files (import and export).
#include <QHeaderView>
#include <QTimer>
#include <utility>

#include "admin/BankCheck.h"
#include "admin/BankExport.h"
#include "admin/BankImport.h"
#include "admin/ClassWindow.h"
#include "admin/Filters.h"
#include "admin/FormPlacing.h"
#include "admin/StatisticsWindow.h"
#include "admin/Unit10.h"
#include "data/Errors.h"
#include "data/FieldNames.h"
#include "data/Unit6.h"
#include "testing/Regrade.h"
#include "ui/Guard.h"
#include "ui/Messages.h"
#include "ui/Windows.h"
#include "widgets/DatasetModel.h"

using FormPlacing::label;
using FormPlacing::named;

namespace {
// A question being edited is saved (through its check) or dropped first, as a move in the
// grid would: the import refreshes the editor, the export should hold what is on screen.
void settleEditor() {
    // A table that is neither editing nor inserting is left alone, and an open but unchanged row
    // is cancelled, so an untouched new question skips the check. If Post throws, the button
    // handlers below stop before start() and no dialog opens.
    Table* t = DM->ADOtest;
    if (t->State() != DsState::Edit && t->State() != DsState::Insert) return;
    if (t->Modified())
        t->Post();
    else
        t->Cancel();
}

}  // namespace

// checkQuestion later finds the controls by the names given here, as listed in BankCheck's rules.
// A control renamed here alone would be null there and count as an empty field, so the save would
// be refused.
void Ttestredaktor::buildBankEditor() {
    sGroupBox1 =
        place(named(new QGroupBox("Редактирование тестов", this), "sGroupBox1"), 8, 8, 505, 609);
    QWidget* g = sGroupBox1;
    DataSource* src = DM->DStest;

    DBGrid1 = place(
        new TDBGrid("DBGrid1", src, {{"vopros_test", "Текст вопроса", 405}, {"glava", "Глава", 40}},
                    TDBGrid::Options{}, g),
        8, 24, 481, 115);
    sDBNavigator1 =
        place(new TDBNavigator("sDBNavigator1", src,
                               {TDBNavigator::First, TDBNavigator::Prior, TDBNavigator::Next,
                                TDBNavigator::Last, TDBNavigator::Insert, TDBNavigator::Delete,
                                TDBNavigator::Post, TDBNavigator::Cancel, TDBNavigator::Refresh},
                               true, g),
              113, 142);

    sDBMemo1 = place(new TDBMemo("sDBMemo1", src, "vopros_test", g), 8, 173, 481, 84);
    // The rows hold addresses of the window's own pointers, so the loop both makes the widgets and
    // fills those fields. Answer a has its memo from 272 to 322 and its caption at 274; the next
    // memo starts at 332.
    struct Answer {
        TDBMemo** memo;
        QLabel** label;
        const char* memoName;
        const char* labelName;
        const char* field;
        const char* caption;
        int left, top, width;
    };
    // The first letter is the Cyrillic А, the others Latin.
    const Answer answers[] = {
        {&sDBMemo2, &sLabel4, "sDBMemo2", "sLabel4", "a", "А)", 25, 272, 464},
        {&sDBMemo3, &sLabel5, "sDBMemo3", "sLabel5", "b", "B)", 25, 332, 464},
        {&sDBMemo4, &sLabel6, "sDBMemo4", "sLabel6", "c", "C)", 25, 392, 464},
        {&sDBMemo5, &sLabel7, "sDBMemo5", "sLabel7", "d", "D)", 24, 452, 465},
        {&sDBMemo6, &sLabel8, "sDBMemo6", "sLabel8", "e", "E)", 25, 511, 464},
    };
    for (const Answer& a : answers) {
        *a.memo = place(new TDBMemo(a.memoName, src, a.field, g), a.left, a.top, a.width, 50);
        *a.label = label(g, a.labelName, a.caption, 7, a.top + 2);
    }

    sDBComboBox1 =
        place(new TDBComboBox("sDBComboBox1", src, "pravilno", {"", "A", "B", "C", "D", "E"}, g),
              96, 580, 145, 21);
    sDBComboBox2 = place(new TDBComboBox("sDBComboBox2", src, "glava",
                                         {"", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, g),
                         268, 580, 145, 21);
    // The page that teaches the question, beside the navigator in the free space of its row.
    QVector<QPair<QString, QString>> pages{{"Страница не указана", ""}};
    // pageTitles may be unset; the box then offers just the entry for no page. The titles are read
    // once, while the editor is built.
    if (const auto& titles = Windows::requests().pageTitles)
        for (const auto& [n, title] : titles())
            pages.append({QString("%1. %2").arg(n).arg(title), QString::number(n)});
    sDBComboBox3 =
        place(new TDBLookupComboBox("sDBComboBox3", src, "page", pages, g), 345, 144, 144, 21);
    sDBComboBox3->setToolTip("Страница учебника, к которой разбор теста отсылает с этим вопросом");
    sDBComboBox3->setAccessibleName("Страница учебника");
    if (auto* v = sDBComboBox3->view()) v->setMinimumWidth(360);
    sLabel9 = label(g, "sLabel9", "Правильный ответ", 96, 564);
    sLabel10 = label(g, "sLabel10", "Глава", 268, 564);

    // Spoken names: the memos' labels are only letters, the group's title says nothing.
    DBGrid1->setAccessibleName("Вопросы");
    sDBMemo1->setAccessibleName("Текст вопроса");
    const std::pair<TDBMemo*, const char*> answerNames[] = {{sDBMemo2, "Ответ A"},
                                                            {sDBMemo3, "Ответ B"},
                                                            {sDBMemo4, "Ответ C"},
                                                            {sDBMemo5, "Ответ D"},
                                                            {sDBMemo6, "Ответ E"}};
    for (const auto& [m, n] : answerNames) m->setAccessibleName(QString::fromUtf8(n));
    sLabel9->setBuddy(sDBComboBox1);
    sLabel10->setBuddy(sDBComboBox2);
    for (TDBComboBox* c : {sDBComboBox1, sDBComboBox2}) {
        const QString n = (c == sDBComboBox1 ? sLabel9 : sLabel10)->text();
        c->setAccessibleName(n);
        if (c->lineEdit()) c->lineEdit()->setAccessibleName(n);
    }

    // Each filter sits on its group's title line, the one free strip above its grid.
    sEdit2 = place(named(new QLineEdit(sGroupBox1), "sEdit2"), 172, 2, 214, 20);
    sEdit2->setPlaceholderText("Найти вопрос по тексту");
    sEdit2->setAccessibleName("Найти вопрос");
    sEdit2->setClearButtonEnabled(true);
    sComboBox1 = place(named(new QComboBox(sGroupBox1), "sComboBox1"), 392, 2, 97, 20);
    sComboBox1->addItem("Все главы", 0);
    for (int i = 1; i <= 9; ++i) sComboBox1->addItem(QString("Глава %1").arg(i), i);
    sComboBox1->setAccessibleName("Глава вопросов");
    sortable(DBGrid1);
    // Connected after the chapters are added: the first addItem moves the index from -1 to 0 and
    // would already run the filter.
    connect(sEdit2, &QLineEdit::textChanged, this, guard(this, &Ttestredaktor::sEdit2Change));
    connect(sComboBox1, &QComboBox::currentIndexChanged, this,
            guard(this, &Ttestredaktor::sEdit2Change));
}

// Needs sGroupBox2 built already. Both dialogs are made once, owned by the window, and reopened
// through start().
void Ttestredaktor::buildBankFiles() {
    QWidget* g = sGroupBox2;
    // The bank's files, in the free space above the export of marks.
    sButton4 = place(named(new QPushButton("Импорт вопросов", g), "sButton4"), 104, 480, 185, 25);
    sButton5 = place(named(new QPushButton("Экспорт вопросов", g), "sButton5"), 104, 512, 185, 25);
    sButton4->setShortcut(QKeySequence("Ctrl+I"));
    sButton5->setShortcut(QKeySequence("Ctrl+E"));
    sButton4->setToolTip("Добавить в банк вопросы из файла Aiken, GIFT или Moodle XML (Ctrl+I)");
    sButton5->setToolTip("Выгрузить банк или одну главу в файл (Ctrl+E)");
    BankImport = new TBankImport(DM->ADOConnection_base, this);
    BankExport = new TBankExport(DM->ADOConnection_base, this);
    // imported comes after the questions are stored and before the dialog closes, so the grid is
    // re-read behind the open dialog.
    connect(BankImport, &TBankImport::imported, this, guard([] { DM->ADOtest->Refresh(); }));
    connect(sButton4, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton4Click));
    connect(sButton5, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton5Click));
}

// Builds the filter from both controls together, so changing one keeps the condition of the other.
void Ttestredaktor::sEdit2Change() {
    Table* t = DM->ADOtest;
    t->SetFilter(Filters::questions(*t, sEdit2->text(), sComboBox1->currentData().toInt()));
}

// Searches up to three times: in the rows now loaded, then with the filters cleared, then after a
// refresh. With chapter 3 picked and a question of chapter 5 wanted, the first search gives -1 and
// the second finds it. A row number holds just until the rows change, hence the new search each
// time.
void Ttestredaktor::openQuestion(qint64 id) {
    Table* t = DM->ADOtest;
    auto find = [t, id]() {
        const int key = t->FieldIndex("id_test");
        for (int r = 0; r < t->RecordCount(); ++r)
            if (t->CellValue(r, key).toLongLong() == id) return r;
        return -1;
    };
    int row = find();
    if (row < 0 && (!sEdit2->text().isEmpty() || sComboBox1->currentIndex() > 0)) {
        // A control that changes emits its signal at once, so sEdit2Change has set the new filter
        // before find() runs again.
        sEdit2->clear();
        sComboBox1->setCurrentIndex(0);
        row = find();
    }
    if (row < 0) {
        t->Refresh();
        row = find();
    }
    if (row < 0) throw AppError("Этого вопроса уже нет в банке");
    t->MoveTo(row);
    Windows::Show(Win::testredaktor);
    DBGrid1->setFocus();
}

// Refuses a save by throwing. It reads the controls, so what is tested is what stands on screen,
// and it must run before the row is written: the regrade test below compares the chosen key with
// the one still stored.
void Ttestredaktor::checkQuestion(Dataset&) {
    const auto& rules = BankCheck::rules();
    // Both lists run parallel to the rules, one entry per rule even for a missing control, so one
    // index fits all three. With the first two texts filled and the third empty, i is 2.
    QVector<QWidget*> controls;
    QStringList texts;
    for (const BankCheck::Rule& r : rules) {
        QWidget* w = findChild<QWidget*>(r.control);
        controls << w;
        if (auto* m = qobject_cast<TDBMemo*>(w))
            texts << m->text();
        else if (auto* c = qobject_cast<TDBComboBox*>(w))
            texts << c->text();
        else
            texts << QString();
    }
    const int i = BankCheck::firstEmpty(texts);
    if (i >= 0) {
        Msg::info(QString::fromUtf8(rules[i].message));
        if (controls[i]) controls[i]->setFocus();
        // The message is already shown, so Abort carries no text.
        throw Abort();
    }
    // The chapter is the last rule; the database would read "1e1" as chapter 10.
    const int chapter = int(rules.size()) - 1;
    if (!BankCheck::isChapterNumber(texts[chapter])) {
        if (controls[chapter]) controls[chapter]->setFocus();
        throw AppError(FieldNames::notWholeNumber(QString::fromLatin1(rules[chapter].column)));
    }
    // A mended key of a question already asked: offered for regrading once it is saved.
    Table* t = DM->ADOtest;
    // An inserted question has no attempts yet. For an edit, stored B and chosen C leaves {id, C}
    // for offerRegrade; a change of wording alone leaves nothing.
    if (t->State() == DsState::Edit) {
        const qint64 id = t->FieldByName("id_test").AsInteger();
        const QString key = sDBComboBox1->text();
        if (Regrade::storedKey(DM->ADOConnection_base, id) != key) {
            pendingRegrade_ = {id, key};
            // The zero timer fires back in the event loop, once the save that called this check is
            // over; asking here would come before the new key is stored.
            QTimer::singleShot(0, this, guard(this, &Ttestredaktor::offerRegrade));
        }
    }
}

void Ttestredaktor::sButton4Click() {
    settleEditor();
    BankImport->start();
}

void Ttestredaktor::sButton5Click() {
    settleEditor();
    BankExport->start();
}

void Ttestredaktor::offerRegrade() {
    // Taking the value empties the field, so a second queued timer finds question 0 and stops.
    const PendingRegrade p = std::exchange(pendingRegrade_, {});
    Database& db = DM->ADOConnection_base;
    // Not saved after all (refused, or dropped): nothing to regrade.
    if (p.question == 0 || Regrade::storedKey(db, p.question) != p.key) return;
    // Counted before asking, so the teacher decides on real numbers and a question with no
    // attempts under another key raises no prompt.
    const Regrade::Preview v = Regrade::preview(db, p.question, p.key);
    if (v.attempts == 0) return;
    if (!Msg::confirm(
            QString("Правильный ответ вопроса теперь %1. Попыток, где он записан иначе: %2.\n\n"
                    "Пересчитать попытки по новому ответу? Изменится оценка попыток: %3 (у "
                    "учеников: %4), из них сдан или не сдан станет иначе: %5. Прогресс учеников "
                    "не уменьшится.")
                .arg(p.key)
                .arg(v.attempts)
                .arg(v.markChanged)
                .arg(v.learners)
                .arg(v.passChanged)))
        return;
    // The closing message takes its counts from apply, not from the preview, which may be older by
    // the time the teacher answers.
    const Regrade::Preview done = Regrade::apply(db, p.question, p.key);
    DM->accounts->Refresh();
    // Hidden or not yet created windows are skipped.
    if (StatisticsWindow && StatisticsWindow->isVisible()) StatisticsWindow->refresh();
    if (ClassWindow && ClassWindow->isVisible()) ClassWindow->refresh();
    Msg::info(QString("Попытки пересчитаны: изменена оценка попыток: %1, учеников: %2.")
                  .arg(done.markChanged)
                  .arg(done.learners));
}
