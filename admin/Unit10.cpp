// The administration window: the question bank editor, the learners and their marks, the export.
// Each part builds itself in a file of its own; this one holds the window and the export.
#include "admin/Unit10.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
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

Instance<Ttestredaktor, Win::testredaktor> testredaktor;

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
        DBGrid1,    sDBComboBox3, sDBMemo1,     sDBMemo2,   sDBMemo3,   sDBMemo4, sDBMemo5,
        sDBMemo6,   sDBComboBox1, sDBComboBox2, anchorEdit, sDBGrid1,   sDBEdit1, sDBEdit2,
        sDBEdit3,   sDBGrid2,     sDBEdit4,     sButton4,   sButton10,  sButton5, sButton1,
        sButton11,  sButton3,     sButton2,     sEdit2,     sComboBox1, sEdit1,   sButton9,
        sSpinEdit1, sButton7,     sButton8,     sButton6};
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
        for (const QPushButton* b : {sButton4, sButton5, sButton6, sButton10})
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

namespace {
// The marks, then the record's sheets, with a progress dialog over a long export; `done`
// receives each step of the writing.
QVector<Workbook::Sheet> exportSheets(QProgressDialog& progress) {
    Query* q = DM->ADOQexport;
    q->SetSQL(MarksSheet::kStatement);
    q->Open();
    QVector<Workbook::Sheet> sheets;
    sheets << Workbook::Sheet{QString::fromUtf8(MarksSheet::kSheetName),
                              MarksSheet::headers(),
                              MarksSheet::rowsFrom(*q),
                              {}};
    progress.setValue(0);
    sheets << RecordSheets::questions(DM->ADOConnection_base);
    progress.setValue(5);
    sheets << RecordSheets::attempts(DM->ADOConnection_base);
    progress.setValue(10);
    return sheets;
}

// A long export shows its progress; a short one is done before the dialog would appear.
void setUp(QProgressDialog& progress) {
    progress.setObjectName("exportProgress");
    progress.setWindowTitle("Тривеста");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
}

const char* kXlsxFilter = "Книга Excel (*.xlsx)";
const char* kCsvFilter = "CSV для электронного журнала: только оценки (*.csv)";
}  // namespace

void Ttestredaktor::sButton1Click() {
    QProgressDialog progress("Выгрузка оценок, вопросов и попыток…", QString(), 0, 100, this);
    setUp(progress);
    const QVector<Workbook::Sheet> sheets = exportSheets(progress);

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

void Ttestredaktor::sButton11Click() {
    QString filter = QString::fromUtf8(kXlsxFilter);
    QString file =
        askSaveFile
            ? askSaveFile(filter)
            : QFileDialog::getSaveFileName(
                  this, "Сохранить оценки", QDir::home().filePath("Оценки.xlsx"),
                  QString::fromUtf8(kXlsxFilter) + ";;" + QString::fromUtf8(kCsvFilter), &filter);
    if (file.isEmpty()) return;
    const bool csv =
        file.endsWith(".csv", Qt::CaseInsensitive) ||
        (filter == QString::fromUtf8(kCsvFilter) && QFileInfo(file).suffix().isEmpty());
    if (QFileInfo(file).suffix().isEmpty()) file += csv ? ".csv" : ".xlsx";
    QProgressDialog progress("Сохранение оценок…", QString(), 0, 100, this);
    setUp(progress);
    const QVector<Workbook::Sheet> sheets = exportSheets(progress);
    // Written beside it first: a file that fails halfway leaves the old one as it was.
    const QString part = file + ".part";
    if (csv) {
        QFile f(part);
        const QByteArray data = MarksSheet::csv(sheets[0].headers, sheets[0].rows);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() ||
            !f.flush()) {
            const QString why = f.errorString();
            f.close();
            QFile::remove(part);
            throw AppError(QString("Не удалось сохранить оценки в файл %1: %2")
                               .arg(QDir::toNativeSeparators(file), why));
        }
        f.close();
    } else {
        Workbook::write(part, sheets, [&progress](qint64 done, qint64 total) {
            progress.setValue(10 + int(total > 0 ? done * 89 / total : 89));
        });
    }
    progress.reset();
    if (QFile::exists(file) && !QFile::remove(file)) {
        QFile::remove(part);
        throw AppError(QString("Не удалось заменить файл %1: нет прав на запись")
                           .arg(QDir::toNativeSeparators(file)));
    }
    if (!QFile::rename(part, file)) {
        QFile::remove(part);
        throw AppError(
            QString("Не удалось сохранить оценки в файл %1").arg(QDir::toNativeSeparators(file)));
    }
    Msg::info(QString("Оценки сохранены в файл %1").arg(QDir::toNativeSeparators(file)));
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
