// The administration window: the question bank editor, the learners and their marks, the export.
#include "admin/Unit10.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>

#include "admin/BankCheck.h"
#include "admin/BankExport.h"
#include "admin/BankImport.h"
#include "admin/MarksSheet.h"
#include "admin/Workbook.h"
#include "data/Errors.h"
#include "data/FieldNames.h"
#include "data/Unit6.h"
#include "ui/Guard.h"
#include "ui/Messages.h"
#include "ui/Windows.h"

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
    : TForm("testredaktor", "Администрирование", 940, 627, TForm::Frame::Dialog,
            TForm::Position::Desktop, parent) {
    bindInstance(this, testredaktor, Win::testredaktor);
    buildBankEditor();
    buildUsers();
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

    sDBGrid1 =
        place(new TDBGrid("sDBGrid1", src, {{"Name", "Имя", 150}, {"Surname", "Фамилия", 180}},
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
    const MarksSheet::Rows rows = MarksSheet::rowsFrom(*q);

    const QString folder = Workbook::exportFolder();
    if (QFileInfo(folder).isDir()) {
        Workbook::removeOld(folder);
        // Earlier releases left their workbooks, readable by all, in the temporary folder.
        Workbook::removeOld(QDir::tempPath());
    }
    const QString file = Workbook::reserveFile(folder);
    Workbook::write(file, MarksSheet::headers(), rows);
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
