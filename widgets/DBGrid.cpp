// The data grid: rows of a dataset in a table whose current row is the dataset's.
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include "ui/Guard.h"
#include "ui/Messages.h"
#include "widgets/DBControls.h"
#include "widgets/DatasetModel.h"

namespace {
constexpr int kRowHeight = 18;
constexpr int kIndicatorWidth = 12;

// Every grid alive, so that a navigator can find the grids of its data source.
QList<TDBGrid*>& grids() {
    static QList<TDBGrid*> all;
    return all;
}
}  // namespace

// A header whose thickness the grid fixes: its size hint is that thickness, where the
// view's own measures every section's contents through the style after each model reset
// (each new test: 40 rows) only for the result to be clamped to the same thickness.
class FixedHeader : public QHeaderView {
public:
    FixedHeader(Qt::Orientation o, QWidget* parent) : QHeaderView(o, parent) {}
    QSize sizeHint() const override {
        if (orientation() == Qt::Vertical && minimumWidth() == maximumWidth())
            return {minimumWidth(), defaultSectionSize()};
        if (orientation() == Qt::Horizontal && minimumHeight() == maximumHeight())
            return {defaultSectionSize(), minimumHeight()};
        return QHeaderView::sizeHint();
    }
};

// Tells the grid which editor is open: the view itself does not say.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        grid_->editor_ = w;
        grid_->editIndex_ = index;
        if (auto* line = qobject_cast<QLineEdit*>(w))
            connect(line, &QLineEdit::textEdited, grid_,
                    guard([g = grid_, line] { g->startRowEdit(line); }));
        grid_->refused_ = false;
        grid_->watchWindow();
        return w;
    }

private:
    TDBGrid* grid_;
};

TDBGrid::TDBGrid(const QString& name, DataSource* src, const QVector<GridColumn>& columns,
                 Options opts, QWidget* parent)
    : QTableView(parent), src_(src), readOnly_(opts.readOnly) {
    setObjectName(name);
    model_ = new DatasetModel(src, columns, opts.readOnly, this);
    setHorizontalHeader(new FixedHeader(Qt::Horizontal, this));
    setVerticalHeader(new FixedHeader(Qt::Vertical, this));
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    grids().append(this);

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
        connect(src, &DataSource::dataChanged, this, guard(this, &TDBGrid::followDataset));
        connect(src, &DataSource::recordChanged, this, guard(this, &TDBGrid::followDataset));
        connect(src, &DataSource::stateChanged, this, guard(this, &TDBGrid::followDataset));
    }
    followDataset();
}

TDBGrid::~TDBGrid() {
    grids().removeAll(this);
}

bool TDBGrid::commitEdit() {
    if (!editor_ || state() != QAbstractItemView::EditingState) return true;
    QWidget* ed = editor_;
    commitData(ed);
    if (refused_) {
        refused_ = false;
        ed->setFocus();
        return false;
    }
    closeEditor(ed, QAbstractItemDelegate::NoHint);
    return true;
}

bool TDBGrid::commitEdits(DataSource* src) {
    if (!src) return true;
    const QList<TDBGrid*> all = grids();  // a refusal's box may run events
    for (TDBGrid* g : all)
        if (grids().contains(g) && g->src_ == src && !g->commitEdit()) return false;
    return true;
}

void TDBGrid::reopenEdits(DataSource* src) {
    if (!src) return;
    for (TDBGrid* g : grids())
        if (g->src_ == src) g->reopenEdit();
}

// The typed value is in the row, which the dataset kept: the user goes on where they were.
void TDBGrid::reopenEdit() {
    Dataset* ds = model_->dataset();
    if (!lastEdit_.isValid() || editor_ || !ds || !ds->Active() ||
        (ds->State() != DsState::Edit && ds->State() != DsState::Insert) ||
        lastEdit_.row() != ds->RecNo())
        return;
    const QModelIndex idx = lastEdit_;
    QTimer::singleShot(0, this, [this, idx = QPersistentModelIndex(idx)] {
        Dataset* d = model_->dataset();
        if (!idx.isValid() || editor_ || !d || idx.row() != d->RecNo()) return;
        syncing_ = true;
        setCurrentIndex(idx);
        syncing_ = false;
        edit(idx);
    });
}

// The first key typed into a cell puts its row into edit mode, so that the navigator offers
// saving and cancelling it at once.
void TDBGrid::startRowEdit(QLineEdit* line) {
    Dataset* ds = model_->dataset();
    if (readOnly_ || !ds || !ds->Active() || ds->State() != DsState::Browse ||
        ds->RecordCount() == 0 || editIndex_.row() != ds->RecNo())
        return;
    // Refreshing the row would put the stored value back into the editor.
    const QString typed = line->text();
    const int at = line->cursorPosition();
    ds->Edit();
    if (line->text() != typed) {
        line->setText(typed);
        line->setCursorPosition(at);
    }
}

void TDBGrid::commitData(QWidget* editor) {
    QTableView::commitData(editor);
    if (editor != editor_) return;
    if (model_->lastWriteTaken())
        lastEdit_ = editIndex_;
    else
        refused_ = true;
}

void TDBGrid::watchWindow() {
    QWidget* w = window();
    if (w == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = w;
    if (w != this) w->installEventFilter(this);
}

// A refused value keeps its editor open, whatever closed it; Escape still drops it.
void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor == editor_ && refused_ && hint != QAbstractItemDelegate::RevertModelCache) {
        refused_ = false;
        editor->setFocus();
        return;
    }
    if (editor == editor_) {
        editor_ = nullptr;
        refused_ = false;
    }
    QTableView::closeEditor(editor, hint);
}

// A window closed (or hidden) with a cell still being typed in keeps what was typed; a value
// the field refuses keeps the window open on it.
bool TDBGrid::eventFilter(QObject* o, QEvent* e) {
    if (o == watched_ && (e->type() == QEvent::Close || e->type() == QEvent::Hide) && editor_) {
        if (!commitEdit() && e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
    }
    return QTableView::eventFilter(o, e);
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
    if (!ds || !ds->Active() || ds->State() == DsState::Browse) lastEdit_ = QPersistentModelIndex();
    syncing_ = false;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    const bool chosen = !syncing_ && current.isValid() && current.row() != previous.row();
    // The editor's value goes into its own row before the row is left, as Enter would put it.
    if (chosen && editor_ && !commitEdit()) {
        QTimer::singleShot(0, this, [this] {
            followDataset();
            if (editor_) editor_->setFocus();
        });
        return;
    }
    // The table view reports every move of its current cell to a screen reader as a focus
    // change, focused or not; a grid that follows the dataset elsewhere must stay quiet.
    // (The table view's own step adds only that report to the item view's.)
    if (hasFocus())
        QTableView::currentChanged(current, previous);
    else
        // NOLINTNEXTLINE(bugprone-parent-virtual-call)
        QAbstractItemView::currentChanged(current, previous);
    if (chosen) rowChosen(current.row());
}

// The user chose a row (click, arrow key): move the dataset there. A move the dataset
// refuses (a save that failed its check) leaves both on the old row, with the cell last
// typed into open again.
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
        reopenEdit();
    }
    // The view is still inside its own click or key handling, which may select the row
    // under the mouse after this: line the view up with the dataset once it is done.
    QTimer::singleShot(0, this, &TDBGrid::followDataset);
}

// The view's own step asks the display server for the pointer's place at every scroll, a
// round trip that waits for the server (a follow of the dataset from the last row of a test
// to the first of the next scrolls); the pointer's hover matters only when it is over the
// rows, which the widget knows without asking.
void TDBGrid::verticalScrollbarValueChanged(int value) {
    if (viewport()->underMouse()) {
        QTableView::verticalScrollbarValueChanged(value);
        return;
    }
    if (verticalScrollBar()->maximum() == value && model()->canFetchMore(rootIndex()))
        model()->fetchMore(rootIndex());
}

void TDBGrid::horizontalScrollbarValueChanged(int value) {
    if (viewport()->underMouse()) {
        QTableView::horizontalScrollbarValueChanged(value);
        return;
    }
    if (horizontalScrollBar()->maximum() == value && model()->canFetchMore(rootIndex()))
        model()->fetchMore(rootIndex());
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
