// The class window: two views over one sorted model, sharing rows, selection and scrolling.
#include "admin/ClassWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include "admin/KeptSize.h"
#include "data/Unit6.h"
#include "ui/Guard.h"
#include "ui/Windows.h"

namespace {
// The ID role is stored on the surname item only, and the role after it (kIdRole + 1) holds the
// case-folded login there.
constexpr int kSortRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;

// A test's cell is centred, whether it holds a mark, a failure or a dash.
QStandardItem* cell(const QString& text, const QVariant& order, bool centred) {
    // The shown text and the sort key are kept apart, so a column can show one thing and sort by
    // another. The caller hands the item to the model, which then owns it.
    auto* it = new QStandardItem(text);
    it->setData(order, kSortRole);
    it->setEditable(false);
    if (centred) it->setTextAlignment(Qt::AlignCenter);
    return it;
}
}  // namespace

// A group chosen in the list and a text typed: surname, name or login containing it, in
// any letter case.
class ClassFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Both conditions are stored before the single invalidateFilter(), so the rows are tested once
    // against the new pair. The text is folded here once; filterAcceptsRow folds only the cells.
    void set(const QVariant& group, const QString& text) {
        group_ = group;
        text_ = text.trimmed().toCaseFolded();
        invalidateFilter();
    }

protected:
    // A row must pass both the group and the text. The group has to match exactly, while the text
    // may stand anywhere in the surname, name or login.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QAbstractItemModel* m = sourceModel();
        if (!group_.isNull() &&
            m->index(row, TClassWindow::CGroup, parent).data().toString() != group_.toString())
            return false;
        if (text_.isEmpty()) return true;
        for (int c : {int(TClassWindow::CSurname), int(TClassWindow::CName)})
            if (m->index(row, c, parent).data().toString().toCaseFolded().contains(text_))
                return true;
        // The login has no column of its own. It was folded when refresh() stored it, so it is
        // compared as it is.
        return m->index(row, TClassWindow::CSurname, parent)
            .data(kIdRole + 1)
            .toString()
            .contains(text_);
    }

private:
    // Null means every group. An empty string is a real choice: the learners without a group.
    QVariant group_;
    QString text_;
};

// Builds the controls and an empty model; refresh() brings the learners in. Handlers are connected
// at the end, so that setting up the controls does not run them.
TClassWindow::TClassWindow(QWidget* parent)
    : TForm("ClassWindow", "Класс", 980, 560, TForm::Frame::Dialog, TForm::Position::Desktop,
            parent) {
    closeOnEscape();
    setMinimumSize(520, 300);
    // Both size limits are set before KeptSize::keep() below, which fits the kept size between
    // them.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    cbGroup = new QComboBox(this);
    cbGroup->setObjectName("cbGroup");
    cbGroup->setAccessibleName("Группа");
    cbGroup->setMinimumWidth(160);
    edFind = new QLineEdit(this);
    edFind->setObjectName("edFind");
    edFind->setPlaceholderText("Найти: фамилия, имя или логин");
    edFind->setAccessibleName("Найти ученика");
    edFind->setClearButtonEnabled(true);
    lbCount = new QLabel(this);
    lbCount->setObjectName("lbCount");
    auto* groupLabel = new QLabel("Группа:", this);
    groupLabel->setBuddy(cbGroup);
    auto* top = new QHBoxLayout;
    top->addWidget(groupLabel);
    top->addWidget(cbGroup);
    top->addWidget(edFind, 1);
    top->addWidget(lbCount);

    model_ = new QStandardItemModel(0, CColumns, this);
    QStringList heads{"Фамилия", "Имя", "Группа"};
    // The headings must follow the order of enum Column: three for the learner, one for each test,
    // then trainer and last activity. testTitle counts from 1.
    for (int t = 1; t <= ClassRecord::kTests; ++t) heads << ClassRecord::testTitle(t);
    heads << "Тренажёр"
          << "Последняя активность";
    model_->setHorizontalHeaderLabels(heads);
    filter_ = new ClassFilter(this);
    filter_->setSourceModel(model_);
    // Sorting by the shown text would put a trainer score of 100 before 20; the sort role holds
    // the numbers themselves.
    filter_->setSortRole(kSortRole);
    filter_->setSortCaseSensitivity(Qt::CaseInsensitive);

    gridNames = new QTableView(this);
    gridNames->setObjectName("gridNames");
    gridNames->setAccessibleName("Ученики");
    gridTests = new QTableView(this);
    gridTests->setObjectName("gridTests");
    gridTests->setAccessibleName("Результаты учеников");
    for (QTableView* v : {gridNames, gridTests}) {
        v->setModel(filter_);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setSortingEnabled(true);
        v->setWordWrap(false);
        v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 8);
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->horizontalHeader()->setHighlightSections(false);
    }
    // One selection model makes a row chosen in either grid chosen in both. It must come after
    // setModel(), which gives each view a selection model of its own.
    gridTests->setSelectionModel(gridNames->selectionModel());
    gridNames->verticalHeader()->hide();
    gridTests->verticalHeader()->hide();
    gridNames->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridNames->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both views scroll together; the tests' bar is the one shown.
    connect(gridTests->verticalScrollBar(), &QScrollBar::valueChanged,
            gridNames->verticalScrollBar(), &QScrollBar::setValue);
    // The two connections do not loop: a scroll bar given the value it already has emits nothing.
    connect(gridNames->verticalScrollBar(), &QScrollBar::valueChanged,
            gridTests->verticalScrollBar(), &QScrollBar::setValue);
    // One sort indicator for the pair, whichever header was clicked.
    auto follow = [](QTableView* from, QTableView* to) {
        connect(from->horizontalHeader(), &QHeaderView::sortIndicatorChanged,
                to->horizontalHeader(),
                guard([to](int section = 0, Qt::SortOrder order = Qt::AscendingOrder) {
                    // Without the blocker the other header would report the change back and its
                    // view would sort again. Both views show the same filter_, so the clicked one
                    // has already sorted it for the pair.
                    const QSignalBlocker quiet(to->horizontalHeader());
                    to->horizontalHeader()->setSortIndicator(section, order);
                }));
    };
    follow(gridNames, gridTests);
    follow(gridTests, gridNames);
    // Done after follow() is connected, so the tests' header takes over this first indicator too.
    gridNames->sortByColumn(CSurname, Qt::AscendingOrder);
    setTabOrder(cbGroup, edFind);
    setTabOrder(edFind, gridNames);
    setTabOrder(gridNames, gridTests);

    auto* grids = new QHBoxLayout;
    grids->setSpacing(0);
    grids->addWidget(gridNames);
    grids->addWidget(gridTests, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(grids, 1);
    root->addWidget(
        new QLabel("Двойной щелчок открывает попытки ученика; по ячейке теста — последнюю попытку "
                   "этого теста.",
                   this));

    KeptSize::keep(this, "class_size");

    connect(cbGroup, &QComboBox::currentIndexChanged, this,
            guard(this, &TClassWindow::cbGroupChange));
    connect(edFind, &QLineEdit::textChanged, this, guard(this, &TClassWindow::edFindChange));
    for (QTableView* v : {gridNames, gridTests}) {
        connect(v, &QTableView::doubleClicked, this,
                guard([this](const QModelIndex& i = {}) { gridDblClick(i); }));
        connect(v, &QTableView::activated, this,
                guard([this](const QModelIndex& i = {}) { gridDblClick(i); }));
    }
}

TClassWindow::~TClassWindow() = default;

// Reads the class again and rebuilds the model. The order matters: remember the selection, refill
// the group list, swap the rows, apply the filter, and only then look for the selected learner
// among the rows shown.
void TClassWindow::refresh() {
    learners_ = ClassRecord::learners(DM->ADOConnection_base);
    // The selection is remembered by learner ID, since row numbers change with the data and the
    // sort. It is read before the model is detached, which would clear it; 0 stands for no
    // selection.
    const qint64 selected = [this] {
        const QModelIndex i = gridNames->currentIndex();
        return i.isValid() ? filter_->index(i.row(), CSurname).data(kIdRole).toLongLong() : 0;
    }();

    // The groups, each once, sorted as the teacher reads them.
    QStringList groups;
    // Groups differing only in letter case stay separate entries, as the filter compares them
    // exactly; the folded sort below puts them side by side.
    for (const auto& l : learners_)
        if (!groups.contains(l.group)) groups << l.group;
    std::sort(groups.begin(), groups.end(), [](const QString& a, const QString& b) {
        return a.toCaseFolded() < b.toCaseFolded();
    });
    {
        // Clearing and refilling the list would otherwise run cbGroupChange() halfway through. It
        // is called once by hand further down.
        const QSignalBlocker quiet(cbGroup);
        const QVariant was = cbGroup->currentData();
        cbGroup->clear();
        cbGroup->addItem("Все группы");
        // The item's data is the group as stored, so the "(без группы)" caption never reaches the
        // filter.
        for (const QString& g : groups) cbGroup->addItem(g.isEmpty() ? "(без группы)" : g, g);
        // The first item carries no data, so null means "Все группы". A group that no longer
        // exists gives -1 from findData, and qMax turns that into 0, the same item.
        const int at = was.isNull() ? 0 : cbGroup->findData(was);
        cbGroup->setCurrentIndex(qMax(0, at));
    }

    // Filled detached: a sorted, filtered view would re-sort at every cell set.
    filter_->setSourceModel(nullptr);
    // Going through zero rows deletes the old items before the new rows are made.
    model_->setRowCount(0);
    model_->setRowCount(int(learners_.size()));
    for (int r = 0; r < learners_.size(); ++r) {
        const ClassRecord::Learner& l = learners_[r];
        auto* surname = cell(l.surname, l.surname, false);
        surname->setData(l.id, kIdRole);
        surname->setData(l.login.toCaseFolded(), kIdRole + 1);
        model_->setItem(r, CSurname, surname);
        model_->setItem(r, CName, cell(l.name, l.name, false));
        model_->setItem(r, CGroup, cell(l.group, l.group, false));
        // Here t counts from 0, so the first test lands in CFirstTest.
        for (int t = 0; t < ClassRecord::kTests; ++t) {
            const ClassRecord::Result& res = l.tests[t];
            model_->setItem(
                r, CFirstTest + t,
                cell(ClassRecord::resultText(res), ClassRecord::resultOrder(res), true));
        }
        // A learner with no trainer result shows a dash and sorts as -1e9, below scores such as 0
        // or -15.
        model_->setItem(r, CTrainer,
                        cell(l.trainerBest.isNull() ? QString("—") : l.trainerBest.toString(),
                             l.trainerBest.isNull() ? -1e9 : l.trainerBest.toDouble(), true));
        // Sorted by the stored value, not by the local text shown.
        model_->setItem(r, CLast,
                        cell(ClassRecord::localTime(l.lastActivity), l.lastActivity, false));
    }
    filter_->setSourceModel(model_);
    // A view forgets its hidden columns when its model is reset.
    for (int c = 0; c < CColumns; ++c) {
        // Each grid hides the columns the other shows, so a column number means the same in both.
        gridNames->setColumnHidden(c, c >= kFrozen);
        gridTests->setColumnHidden(c, c < kFrozen);
    }
    // Applies the restored group and the typed text, and counts against the new learners_.
    cbGroupChange();
    fitColumns();
    // Searches only the rows that pass the filter; a learner who is deleted or filtered out is
    // left unselected. Selecting in gridNames serves both grids.
    for (int r = 0; r < filter_->rowCount(); ++r)
        if (filter_->index(r, CSurname).data(kIdRole).toLongLong() == selected) {
            gridNames->selectRow(r);
            break;
        }
    // Needs the column widths that fitColumns() has just set.
    fitNames();
}

void TClassWindow::cbGroupChange() {
    // Index 0 is "Все группы" and -1 an empty list; both turn the group filter off.
    const QVariant g = cbGroup->currentIndex() <= 0 ? QVariant() : cbGroup->currentData();
    filter_->set(g, edFind->text());
    // Read after the filter is set, so with 12 of 30 learners passing it shows "12 из 30".
    lbCount->setText(QString("Учеников: %1 из %2").arg(filter_->rowCount()).arg(learners_.size()));
}

void TClassWindow::edFindChange() {
    cbGroupChange();
}

int TClassWindow::shownRows() const {
    return filter_->rowCount();
}

// The index may come from either grid, as both show filter_, so its row can be used there
// directly.
void TClassWindow::gridDblClick(const QModelIndex& index) {
    if (!index.isValid()) return;
    const qint64 id = filter_->index(index.row(), CSurname).data(kIdRole).toLongLong();
    // With CFirstTest at 3, a click in column 5 gives test 3. The name, trainer and activity
    // columns give 0, meaning no particular test.
    const int test = index.column() >= CFirstTest && index.column() < CTrainer
                         ? index.column() - CFirstTest + 1
                         : 0;
    // Trimming removes the stray space when the surname or the name is empty.
    const QString who = (filter_->index(index.row(), CSurname).data().toString() + " " +
                         filter_->index(index.row(), CName).data().toString())
                            .trimmed();
    Windows::ask(Windows::requests().showLearnerReview, int(id), test, who);
}

// Measures all learners, including those filtered out, so the widths do not jump while someone
// types in the search box.
void TClassWindow::fitColumns() {
    // Measured from the texts, not by laying out every cell of every row.
    const QFontMetrics fm(gridTests->font());
    const QFontMetrics head(gridTests->horizontalHeader()->font());
    const int pad = 16;
    QVector<int> widths(CColumns, 0);
    for (int c = 0; c < CColumns; ++c)
        widths[c] = head.horizontalAdvance(model_->headerData(c, Qt::Horizontal).toString()) + pad +
                    12;  // room for the sort arrow
    for (const auto& l : learners_) {
        widths[CSurname] = qMax(widths[CSurname], fm.horizontalAdvance(l.surname) + pad);
        widths[CName] = qMax(widths[CName], fm.horizontalAdvance(l.name) + pad);
        widths[CGroup] = qMax(widths[CGroup], fm.horizontalAdvance(l.group) + pad);
    }
    // One sample text sets the least width of the test columns; a wider heading still wins.
    const int test = fm.horizontalAdvance("не сдан (99)") + pad;
    for (int c = CFirstTest; c < CTrainer; ++c) widths[c] = qMax(widths[c], test);
    widths[CLast] = qMax(widths[CLast], fm.horizontalAdvance("00.00.0000 00:00") + pad);
    // A surname column measuring 300 pixels is set to 220, while a test column of 300 keeps its
    // 300.
    for (int c = 0; c < CColumns; ++c) {
        // The names stay readable: a very long one is cut rather than push the tests away.
        const int w = c < kFrozen ? qMin(widths[c], 220) : widths[c];
        (c < kFrozen ? gridNames : gridTests)->setColumnWidth(c, w);
    }
}

// Three name columns of 220 need 660 pixels plus the frame; in a window 980 wide they get 490.
// Call it again whenever the columns or the window change width.
void TClassWindow::fitNames() {
    int w = 2 * gridNames->frameWidth();
    for (int c = 0; c < kFrozen; ++c) w += gridNames->columnWidth(c);
    // The names never take more than half the window: the tests stay in view.
    gridNames->setFixedWidth(qMin(w, width() / 2));
}

void TClassWindow::resizeEvent(QResizeEvent* e) {
    TForm::resizeEvent(e);
    fitNames();
}
