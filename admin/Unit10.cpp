// The administration window: the question bank editor, the learners and their marks, the export.
#include "admin/Unit10.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressDialog>
#include <functional>

#include "admin/BankCheck.h"
#include "admin/BankExport.h"
#include "admin/BankImport.h"
#include "admin/Filters.h"
#include "admin/MarksSheet.h"
#include "admin/NewPassword.h"
#include "admin/RecordSheets.h"
#include "admin/StatisticsWindow.h"
#include "admin/Workbook.h"
#include "data/Accounts.h"
#include "data/AdminPassword.h"
#include "data/Errors.h"
#include "data/FieldNames.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "ui/Guard.h"
#include "ui/Messages.h"
#include "ui/Windows.h"
#include "widgets/DatasetModel.h"

Ttestredaktor* testredaktor = nullptr;

namespace {

// A label at its designed place. Our font is not the one the layout was drawn with, so
// a text that does not fit grows its label about the designed centre rather than clip.
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top,
              int width = -1, int height = 13) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    const QSize hint = l->sizeHint();
    if (width < 0) width = hint.width();
    if (hint.width() > width) {
        left -= (hint.width() - width) / 2;
        width = hint.width();
    }
    height = qMax(height, hint.height());
    l->setGeometry(left, top, width, height);
    return l;
}

// A label that sits on the left of its edit, right-aligned against it, and moves with it.
QLabel* stickyLabel(QWidget* parent, const char* name, const QString& text, QWidget* edit) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QSize hint = l->sizeHint();
    l->setGeometry(edit->x() - 6 - hint.width(), edit->y() + (edit->height() - hint.height()) / 2,
                   hint.width(), hint.height());
    return l;
}

template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// A question being edited is saved (through its check) or dropped first, as a move in the
// grid would: the import refreshes the editor, the export should hold what is on screen.
void settleEditor() {
    Table* t = DM->ADOtest;
    if (t->State() != DsState::Edit && t->State() != DsState::Insert) return;
    if (t->Modified())
        t->Post();
    else
        t->Cancel();
}

}  // namespace

Ttestredaktor::Ttestredaktor(QWidget* parent)
    : TForm("testredaktor", "Администрирование", 940, 663, TForm::Frame::Dialog,
            TForm::Position::Desktop, parent) {
    bindInstance(this, testredaktor, Win::testredaktor);
    buildBankEditor();
    buildUsers();
    buildTeacherTools();
    if (DM) DM->testBankCheck = [](Dataset& ds) { testredaktor->checkQuestion(ds); };
}

Ttestredaktor::~Ttestredaktor() {
    if (DM) DM->testBankCheck = nullptr;
}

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
}

void Ttestredaktor::buildUsers() {
    sGroupBox2 = place(named(new QGroupBox("Пользователи", this), "sGroupBox2"), 528, 8, 401, 609);
    QWidget* g = sGroupBox2;
    DataSource* src = DM->DSaccounts;

    sDBGrid1 = place(
        new TDBGrid("sDBGrid1", src,
                    {{"Name", "Имя", 150}, {"Surname", "Фамилия", 180}, {"Group", "Группа", 80}},
                    TDBGrid::Options{}, g),
        16, 24, 369, 113);
    sDBNavigator2 =
        place(new TDBNavigator("sDBNavigator2", src,
                               {TDBNavigator::First, TDBNavigator::Prior, TDBNavigator::Next,
                                TDBNavigator::Last, TDBNavigator::Delete, TDBNavigator::Refresh},
                               false, g),
              72, 144);
    // Refresh re-reads the marks view too: the detail view re-reads itself whenever its
    // master is refreshed, so marks written during the run show without a restart.

    sLabel2 = label(g, "sLabel2", "Учетные данные пользователя", 112, 176, 161);
    sDBEdit1 = place(new TDBEdit("sDBEdit1", src, "Name", g), 112, 200, 161, 21);
    sDBEdit2 = place(new TDBEdit("sDBEdit2", src, "Surname", g), 112, 232, 161, 21);
    sDBEdit3 = place(new TDBEdit("sDBEdit3", src, "Group", g), 112, 264, 161, 21);
    sStickyLabel1 = stickyLabel(g, "sStickyLabel1", "Имя", sDBEdit1);
    sStickyLabel2 = stickyLabel(g, "sStickyLabel2", "Фамилия", sDBEdit2);
    sStickyLabel3 = stickyLabel(g, "sStickyLabel3", "Группа", sDBEdit3);

    sLabel1 = label(g, "sLabel1", "Успеваемасть по результатам тестирования изученных глав:", 40,
                    304, 316);
    QVector<GridColumn> marks;
    for (int i = 1; i <= 8; ++i)
        marks.push_back({QString("g%1").arg(i), QString("Глава %1").arg(i), 45});
    TDBGrid::Options ro;
    ro.readOnly = true;
    sDBGrid2 = place(new TDBGrid("sDBGrid2", DM->DataSource1, marks, ro, g), 8, 328, 385, 41);
    sLabel3 = label(g, "sLabel3", "Оценки представлены в баллах по каждой главе", 64, 400, 252);

    sDBEdit4 = place(new TDBEdit("sDBEdit4", src, "exam", g), 224, 432, 57, 21);
    sStickyLabel4 = stickyLabel(g, "sStickyLabel4", "Экзаменационные баллы", sDBEdit4);
    for (TDBEdit* e : {sDBEdit1, sDBEdit2, sDBEdit3, sDBEdit4}) e->setReadOnly(true);
    sDBGrid1->setAccessibleName("Пользователи");
    sDBGrid2->setAccessibleName("Оценки по главам");
    const std::pair<QLabel*, TDBEdit*> edits[] = {{sStickyLabel1, sDBEdit1},
                                                  {sStickyLabel2, sDBEdit2},
                                                  {sStickyLabel3, sDBEdit3},
                                                  {sStickyLabel4, sDBEdit4}};
    for (const auto& [l, e] : edits) {
        l->setBuddy(e);
        e->setAccessibleName(l->text());
    }

    sButton1 =
        place(named(new QPushButton("Вывод данных в MS Exel", g), "sButton1"), 104, 544, 185, 25);
    sButton3 = place(named(new QPushButton("Главное меню", g), "sButton3"), 104, 576, 89, 25);
    sButton2 = place(named(new QPushButton("Выход", g), "sButton2"), 200, 576, 89, 25);
    // The bank's files, in the free space above the export of marks.
    sButton4 = place(named(new QPushButton("Импорт вопросов", g), "sButton4"), 104, 480, 185, 25);
    sButton5 = place(named(new QPushButton("Экспорт вопросов", g), "sButton5"), 104, 512, 185, 25);
    sButton4->setShortcut(QKeySequence("Ctrl+I"));
    sButton5->setShortcut(QKeySequence("Ctrl+E"));
    sButton4->setToolTip("Добавить в банк вопросы из файла Aiken, GIFT или Moodle XML (Ctrl+I)");
    sButton5->setToolTip("Выгрузить банк или одну главу в файл (Ctrl+E)");
    // Reading order: the bank's buttons stand above the export of marks.
    setTabOrder(DBGrid1, sDBComboBox3);  // on the navigator's row, above the question
    setTabOrder(sDBComboBox3, sDBMemo1);
    setTabOrder(sDBEdit4, sButton4);
    setTabOrder(sButton4, sButton5);
    setTabOrder(sButton5, sButton1);
    BankImport = new TBankImport(DM->ADOConnection_base, this);
    BankExport = new TBankExport(DM->ADOConnection_base, this);
    connect(BankImport, &TBankImport::imported, this, guard([] { DM->ADOtest->Refresh(); }));
    connect(sButton1, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton1Click));
    connect(sButton4, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton4Click));
    connect(sButton5, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton5Click));
    connect(sButton2, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton2Click));
    connect(sButton3, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton3Click));
}

void Ttestredaktor::buildTeacherTools() {
    // Each filter sits on its group's title line, the one free strip above its grid.
    sEdit2 = place(named(new QLineEdit(sGroupBox1), "sEdit2"), 172, 2, 214, 20);
    sEdit2->setPlaceholderText("Найти вопрос по тексту");
    sEdit2->setAccessibleName("Найти вопрос");
    sEdit2->setClearButtonEnabled(true);
    sComboBox1 = place(named(new QComboBox(sGroupBox1), "sComboBox1"), 392, 2, 97, 20);
    sComboBox1->addItem("Все главы", 0);
    for (int i = 1; i <= 9; ++i) sComboBox1->addItem(QString("Глава %1").arg(i), i);
    sComboBox1->setAccessibleName("Глава вопросов");
    sEdit1 = place(named(new QLineEdit(sGroupBox2), "sEdit1"), 110, 2, 275, 20);
    sEdit1->setPlaceholderText("Найти: фамилия, имя, логин или группа");
    sEdit1->setAccessibleName("Найти ученика");
    sEdit1->setClearButtonEnabled(true);
    sortable(DBGrid1);
    sortable(sDBGrid1);

    // No free space inside the groups holds these captions, so the window grows by one
    // strip of buttons below them: the administrator's under the bank, the learner's and
    // the statistics under the learners.
    constexpr int strip = 627;
    sButton9 = place(named(new QPushButton("Сменить пароль администратора", this), "sButton9"), 8,
                     strip, 240, 27);
    sButton7 =
        place(named(new QPushButton("Сбросить пароль", this), "sButton7"), 528, strip, 130, 27);
    sButton8 =
        place(named(new QPushButton("Сбросить прогресс", this), "sButton8"), 664, strip, 140, 27);
    sButton6 = place(named(new QPushButton("Статистика", this), "sButton6"), 810, strip, 119, 27);
    sButton6->setShortcut(QKeySequence("Ctrl+T"));
    sButton6->setToolTip("Вопросы, результаты класса и тренажёр (Ctrl+T)");
    sButton7->setToolTip("Задать выбранному ученику новый пароль");
    sButton8->setToolTip("Прогресс 0 и оценки стёрты; попытки остаются в журнале");

    // The window's own controls keep their order and the first focus; the new ones follow.
    const QList<QWidget*> order = {
        DBGrid1,  sDBComboBox3, sDBMemo1,     sDBMemo2, sDBMemo3, sDBMemo4, sDBMemo5,
        sDBMemo6, sDBComboBox1, sDBComboBox2, sDBGrid1, sDBEdit1, sDBEdit2, sDBEdit3,
        sDBGrid2, sDBEdit4,     sButton4,     sButton5, sButton1, sButton3, sButton2,
        sEdit2,   sComboBox1,   sEdit1,       sButton9, sButton7, sButton8, sButton6};
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    // A line edit takes Ctrl+E (end of line) and the like for itself: in the filters, the
    // window's shortcuts come first.
    sEdit1->installEventFilter(this);
    sEdit2->installEventFilter(this);

    connect(sEdit1, &QLineEdit::textChanged, this, guard(this, &Ttestredaktor::sEdit1Change));
    connect(sEdit2, &QLineEdit::textChanged, this, guard(this, &Ttestredaktor::sEdit2Change));
    connect(sComboBox1, &QComboBox::currentIndexChanged, this,
            guard(this, &Ttestredaktor::sEdit2Change));
    connect(sButton6, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton6Click));
    connect(sButton7, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton7Click));
    connect(sButton8, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton8Click));
    connect(sButton9, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton9Click));
}

bool Ttestredaktor::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == sEdit1 || watched == sEdit2) && event->type() == QEvent::ShortcutOverride) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const QKeySequence typed(k->modifiers() | k->key());
        for (const QPushButton* b : {sButton4, sButton5, sButton6})
            if (b->shortcut() == typed) {
                event->ignore();
                return true;
            }
    }
    return TForm::eventFilter(watched, event);
}

void Ttestredaktor::sortable(TDBGrid* grid) {
    QHeaderView* h = grid->horizontalHeader();
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(false);
    connect(h, &QHeaderView::sectionClicked, this, guard([grid, h](int section = -1) {
                Dataset* ds = grid->datasetModel()->dataset();
                const auto& cols = grid->datasetModel()->columns();
                if (!ds || section < 0 || section >= cols.size()) return;
                const QString field = cols[section].field;
                const bool again = ds->SortField().compare(field, Qt::CaseInsensitive) == 0;
                const Qt::SortOrder order = again && ds->SortOrder() == Qt::AscendingOrder
                                                ? Qt::DescendingOrder
                                                : Qt::AscendingOrder;
                ds->SetSort(field, order);
                h->setSortIndicatorShown(true);
                h->setSortIndicator(section, order);
            }));
}

void Ttestredaktor::sEdit1Change() {
    Table* t = DM->accounts;
    t->SetFilter(Filters::containing(*t, Filters::learnerFields(), sEdit1->text()));
}

void Ttestredaktor::sEdit2Change() {
    Table* t = DM->ADOtest;
    t->SetFilter(Filters::questions(*t, sEdit2->text(), sComboBox1->currentData().toInt()));
}

namespace {
// The selected learner's key and name, after any pending change of the row is saved.
struct Learner {
    qint64 id = 0;
    QString name;
};

bool selectedLearner(Learner& l) {
    Table* t = DM->accounts;
    if (!t->Active() || t->RecNo() < 0 || t->RecordCount() == 0) {
        Msg::info("Выберите ученика в списке");
        return false;
    }
    if (t->State() == DsState::Edit || t->State() == DsState::Insert) t->Post();
    l.id = t->FieldByName("ID").AsInteger();
    l.name =
        (t->FieldByName("Surname").AsString() + " " + t->FieldByName("Name").AsString()).trimmed();
    if (l.name.isEmpty()) l.name = QString("ID %1").arg(l.id);
    return true;
}

// One statement on one account, all or nothing; an account deleted meanwhile is an error.
// `also` runs in the same transaction.
void changeAccount(const QString& sql, const Learner& l, QVariantMap params = {},
                   const std::function<void(Database&)>& also = {}) {
    Database& db = DM->ADOConnection_base;
    params["id"] = l.id;
    {
        Transaction tr(db);
        if (db.exec(sql, params) != 1)
            throw AppError(QString("Учётная запись «%1» не найдена: её удалили. Обновите список.")
                               .arg(l.name));
        if (also) also(db);
        tr.commit();
    }
    DM->accounts->Refresh();
}
}  // namespace

void Ttestredaktor::sButton7Click() {
    Learner l;
    if (!selectedLearner(l)) return;
    TNewPassword dlg("Сбросить пароль", false, this);
    if (dlg.exec() != QDialog::Accepted) return;
    if (!Msg::confirm(QString("Сбросить пароль ученика «%1»? Новый пароль будет действовать со "
                              "следующего входа.")
                          .arg(l.name)))
        return;
    const QString typed = dlg.edNew->text();
    // On the classroom server the learner signs in with their own server login: its
    // password changes with the stored hash, and the old one stops working at once.
    changeAccount("UPDATE accounts SET Password = :hash WHERE ID = :id", l,
                  {{"hash", PasswordHash::make(typed)}}, [&](Database& db) {
                      if (db.isServer()) Accounts::setServerPassword(db, l.id, typed, false);
                  });
    Msg::info(QString("Пароль ученика «%1» изменён").arg(l.name));
}

void Ttestredaktor::sButton8Click() {
    Learner l;
    if (!selectedLearner(l)) return;
    if (!Msg::confirm(QString("Сбросить прогресс ученика «%1»? Прогресс станет 0, оценки за главы "
                              "и экзамен будут стёрты. Попытки останутся в журнале.")
                          .arg(l.name)))
        return;
    QStringList marks;
    for (int i = 1; i <= 8; ++i) marks << QString("g%1 = NULL").arg(i);
    changeAccount(
        "UPDATE accounts SET progress = 0, " + marks.join(", ") + ", exam = NULL WHERE ID = :id",
        l);
    Msg::info(QString("Прогресс ученика «%1» сброшен").arg(l.name));
}

void Ttestredaktor::sButton9Click() {
    TNewPassword dlg("Сменить пароль администратора", true, this);
    if (dlg.exec() != QDialog::Accepted) return;
    Database& db = DM->ADOConnection_base;
    if (!AdminPassword::check(db, dlg.edOld->text())) {
        Msg::info("Старый пароль введён неверно. Пароль администратора не изменён.");
        return;
    }
    try {
        AdminPassword::set(db, dlg.edNew->text());
    } catch (const AppError& e) {
        throw AppError("Пароль администратора не изменён: " + e.text());
    }
    Msg::info("Пароль администратора изменён");
}

void Ttestredaktor::sButton6Click() {
    if (!StatisticsWindow) {
        StatisticsWindow = new TStatistics(this);
        StatisticsWindow->openQuestion = [this](qint64 id) { openQuestion(id); };
    }
    StatisticsWindow->refresh();
    StatisticsWindow->Show();
}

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

void Ttestredaktor::checkQuestion(Dataset&) {
    const auto& rules = BankCheck::rules();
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
        throw Abort();
    }
    // The chapter is the last rule; the database would read "1e1" as chapter 10.
    const int chapter = int(rules.size()) - 1;
    if (!BankCheck::isChapterNumber(texts[chapter])) {
        if (controls[chapter]) controls[chapter]->setFocus();
        throw AppError(FieldNames::notWholeNumber(QString::fromLatin1(rules[chapter].column)));
    }
}

void Ttestredaktor::sButton1Click() {
    Query* q = DM->ADOQexport;
    // In the order accounts were made; a server keeps rows in no order of its own.
    q->SetSQL("SELECT * FROM accounts ORDER BY ID");
    q->Open();
    QVector<Workbook::Sheet> sheets;
    sheets << Workbook::Sheet{QString::fromUtf8(MarksSheet::kSheetName),
                              MarksSheet::headers(),
                              MarksSheet::rowsFrom(*q),
                              {}};
    // A long export shows its progress; a short one is done before the dialog would appear.
    QProgressDialog progress("Выгрузка оценок, вопросов и попыток…", QString(), 0, 100, this);
    progress.setObjectName("exportProgress");
    progress.setWindowTitle("Тривеста");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    progress.setValue(0);
    sheets << RecordSheets::questions(DM->ADOConnection_base);
    progress.setValue(5);
    sheets << RecordSheets::attempts(DM->ADOConnection_base);
    progress.setValue(10);

    const QString folder = Workbook::exportFolder();
    if (QFileInfo(folder).isDir()) {
        Workbook::removeOld(folder);
        // Earlier releases left their workbooks, readable by all, in the temporary folder.
        Workbook::removeOld(QDir::tempPath());
    }
    const QString file = Workbook::reserveFile(folder);
    Workbook::write(file, sheets, [&progress](qint64 done, qint64 total) {
        progress.setValue(10 + int(total > 0 ? done * 89 / total : 89));
    });
    progress.reset();
    if (!Workbook::open(file))
        throw AppError(QString("Книга с оценками записана в файл %1, но открыть её не удалось: "
                               "не найдено приложение, которое может открыть этот файл.")
                           .arg(QDir::toNativeSeparators(file)));
}

void Ttestredaktor::sButton2Click() {
    // The textbook's exit question decides: Yes ends the program, No leaves every window
    // as it is. It is asked even while the textbook is hidden.
    Windows::ask(Windows::requests().closeTextbook);
}

void Ttestredaktor::sButton3Click() {
    hide();
    Windows::Show(Win::Main);
}

void Ttestredaktor::sButton4Click() {
    settleEditor();
    BankImport->start();
}

void Ttestredaktor::sButton5Click() {
    settleEditor();
    BankExport->start();
}

void Ttestredaktor::closeEvent(QCloseEvent* e) {
    // The start window is hidden while this one is shown; without it nothing would be left
    // on the screen.
    Windows::Show(Win::Main);
    e->accept();
}
