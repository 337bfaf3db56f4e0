// The administration window: the question bank editor, the learners and their marks, the export.
// Each part builds itself in a file of its own; this one holds the window and the export.
#include "admin/Unit10.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressDialog>

#include "admin/MarksSheet.h"
#include "admin/RecordSheets.h"
#include "admin/StatisticsWindow.h"
#include "admin/Workbook.h"
#include "data/Errors.h"
#include "data/Unit6.h"
#include "ui/Guard.h"
#include "ui/Messages.h"
#include "ui/Windows.h"
#include "widgets/DatasetModel.h"

Ttestredaktor* testredaktor = nullptr;

Ttestredaktor::Ttestredaktor(QWidget* parent)
    : TForm("testredaktor", "Администрирование", 940, 663, TForm::Frame::Dialog,
            TForm::Position::Desktop, parent) {
    bindInstance(this, testredaktor, Win::testredaktor);
    buildBankEditor();
    buildUsers();
    buildTeacherTools();
    buildBankFiles();
    setKeyboard();
    if (DM) DM->testBankCheck = [](Dataset& ds) { testredaktor->checkQuestion(ds); };
}

Ttestredaktor::~Ttestredaktor() {
    if (DM) DM->testBankCheck = nullptr;
}

void Ttestredaktor::setKeyboard() {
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

void Ttestredaktor::closeEvent(QCloseEvent* e) {
    // The start window is hidden while this one is shown; without it nothing would be left
    // on the screen.
    Windows::Show(Win::Main);
    e->accept();
}
