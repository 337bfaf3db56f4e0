// The data grid: rows of a dataset in a table whose current row is the dataset's.
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

#include "ui/Guard.h"
#include "ui/Messages.h"
#include "widgets/DBControls.h"
#include "widgets/DatasetModel.h"

namespace {
constexpr int kRowHeight = 18;
constexpr int kIndicatorWidth = 12;
}  // namespace

TDBGrid::TDBGrid(const QString& name, DataSource* src, const QVector<GridColumn>& columns,
                 Options opts, QWidget* parent)
    : QTableView(parent), src_(src), readOnly_(opts.readOnly) {
    setObjectName(name);
    model_ = new DatasetModel(src, columns, opts.readOnly, this);
    setModel(model_);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(opts.readOnly
                        ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);

    // Fixed row heights keep a long table fast: the view never measures its rows.
    QHeaderView* v = verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    v->setMinimumSectionSize(kRowHeight);
    v->setDefaultSectionSize(kRowHeight);
    v->setSectionsClickable(false);
    v->setHighlightSections(false);
    v->setFixedWidth(kIndicatorWidth);
    v->setDefaultAlignment(Qt::AlignCenter);
    v->setVisible(opts.indicator);

    QHeaderView* h = horizontalHeader();
    h->setFixedHeight(kRowHeight);
    h->setHighlightSections(false);
    h->setSectionsClickable(false);
    h->setDefaultAlignment(Qt::AlignCenter);
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(5);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setVisible(opts.titles);
    for (int i = 0; i < columns.size(); ++i) setColumnWidth(i, columns[i].width);

    if (src) {
        // Connected after the model's own connections, so the rows are in place first.
        connect(src, &DataSource::dataChanged, this, &TDBGrid::followDataset);
        connect(src, &DataSource::recordChanged, this, &TDBGrid::followDataset);
        connect(src, &DataSource::stateChanged, this, &TDBGrid::followDataset);
    }
    followDataset();
}

// The dataset moved (or changed): select its current row.
void TDBGrid::followDataset() {
    Dataset* ds = model_->dataset();
    const int row = ds && ds->Active() ? ds->RecNo() : -1;
    syncing_ = true;
    if (row >= 0 && row < model_->rowCount()) {
        const int col = qMax(0, currentIndex().column());
        const QModelIndex idx = model_->index(row, col);
        if (currentIndex() != idx) {
            selectionModel()->setCurrentIndex(
                idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(idx);  // only on a move: a field write must not undo the user's scrolling
        } else if (!selectionModel()->isRowSelected(row, {})) {
            selectionModel()->select(
                idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    } else {
        selectionModel()->clear();
    }
    syncing_ = false;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!syncing_ && current.isValid() && current.row() != previous.row()) rowChosen(current.row());
}

// The user chose a row (click, arrow key): move the dataset there. A move the dataset
// refuses (a save that failed its check) leaves both on the old row.
void TDBGrid::rowChosen(int row) {
    Dataset* ds = model_->dataset();
    if (!ds || !ds->Active() || ds->RecNo() == row) return;
    // A new row left untouched is dropped by the move, so the rows below it move up one.
    int target = row;
    if (ds->State() == DsState::Insert && !ds->Modified() && row > ds->RecNo()) --target;
    try {
        ds->MoveTo(target);
    } catch (...) {
        Guard::report(std::current_exception());
    }
    // The view is still inside its own click or key handling, which may select the row
    // under the mouse after this: line the view up with the dataset once it is done.
    QTimer::singleShot(0, this, &TDBGrid::followDataset);
}

void TDBGrid::keyPressEvent(QKeyEvent* e) {
    Dataset* ds = model_->dataset();
    const bool active = ds && ds->Active();
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
        e->accept();
        if (readOnly_ || !active || (ds->Bof() && ds->Eof())) return;
        if (Msg::confirmDelete()) ds->Delete();
        return;
    }
    if (e->key() == Qt::Key_Insert) {  // rows are added by the navigator only
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState && active &&
        (ds->State() == DsState::Edit || ds->State() == DsState::Insert)) {
        e->accept();
        ds->Cancel();  // a second Escape drops the row's changes
        return;
    }
    QTableView::keyPressEvent(e);
}
