// The statistics window: questions, class results with a chart of the marks, the trainer.
#include "admin/StatisticsWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include "admin/KeptSize.h"
#include "admin/Statistics.h"
#include "data/Unit6.h"
#include "ui/Guard.h"
#include "widgets/Charts.h"

// Shows the learning record on three tabs: questions, results per test for a group with a chart,
// and the trainer's scores. The constructor only builds and connects the widgets; refresh() loads
// the figures from DM->ADOConnection_base. Questions sit in questions_ and are seen through the
// proxy sorted_, so a row of the grid is not a row of the model. The class table keeps each test's
// chart data in its first column, so choosing a row redraws the chart without a query. Statistics
// points to the window constructed last.
TStatistics* Statistics = nullptr;

namespace {
// Numbers sort as numbers: each cell keeps its value under the sort role beside its text.
constexpr int kSortRole = Qt::UserRole;
// The question's id, kept on the QText cell for the double click.
constexpr int kIdRole = Qt::UserRole + 1;
// This and kShareRole keep the raw figures on the QRight cell. showFewData() overwrites that
// cell's text and sort value, so it needs them to start afresh each time the minimum changes.
constexpr int kAskedRole = Qt::UserRole + 2;
constexpr int kShareRole = Qt::UserRole + 3;

// The sort value's type also decides the alignment: a QString stays left, anything else goes
// right. A number passed as a string would therefore sort as text and lose its alignment.
QStandardItem* cell(const QString& text, const QVariant& sortValue) {
    auto* it = new QStandardItem(text);
    it->setData(sortValue, kSortRole);
    it->setEditable(false);
    if (sortValue.typeId() != QMetaType::QString)
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return it;
}

QTableWidgetItem* item(const QString& text, bool number = true) {
    auto* it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return it;
}

// The row height of 20 set here is counted on by the fixed height of gridClass.
void setupTable(QTableView* t) {
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(20);
    t->setWordWrap(false);
}

// n is how many values were averaged; with none the cell stays blank instead of showing 0.0.
QString average(double v, int n) {
    return n > 0 ? QString::number(v, 'f', 1) : QString();
}
}  // namespace

TStatistics::TStatistics(QWidget* parent)
    : TForm("Statistics", "Статистика", 1000, 560, TForm::Frame::Dialog, TForm::Position::Desktop,
            parent) {
    Statistics = this;
    closeOnEscape();
    setMinimumSize(640, 420);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    KeptSize::keep(this, "statistics_size");
    tabs = new QTabWidget(this);
    tabs->setObjectName("tabs");
    auto* root = new QVBoxLayout(this);
    root->addWidget(tabs);

    // Questions
    auto* qPage = new QWidget;
    auto* qLay = new QVBoxLayout(qPage);
    cbChapter = new QComboBox(qPage);
    cbChapter->setObjectName("cbChapter");
    // The filter reads the item's data, not its text: 0 for all, 1 to 8 for a chapter, 9 for the
    // exam only.
    cbChapter->addItem("Все главы", 0);
    for (int g = 1; g <= 8; ++g) cbChapter->addItem(QString("Глава %1").arg(g), g);
    cbChapter->addItem("Только экзамен", 9);
    cbChapter->setAccessibleName("Глава");
    auto* qTop = new QHBoxLayout;
    auto* qLabel = new QLabel("Глава:", qPage);
    qLabel->setBuddy(cbChapter);
    qTop->addWidget(qLabel);
    qTop->addWidget(cbChapter);
    sbMinAsked = new QSpinBox(qPage);
    sbMinAsked->setObjectName("sbMinAsked");
    // The skin draws no arrows on a spin box's buttons: typed, or Up and Down, instead.
    sbMinAsked->setButtonSymbols(QAbstractSpinBox::NoButtons);
    sbMinAsked->setRange(1, 1000);
    sbMinAsked->setValue(Stats::kMinAskedDefault);
    sbMinAsked->setAccessibleName("Меньше стольких ответов — мало данных");
    auto* minLabel = new QLabel("Мало данных, если ответов меньше", qPage);
    minLabel->setBuddy(sbMinAsked);
    qTop->addSpacing(12);
    qTop->addWidget(minLabel);
    qTop->addWidget(sbMinAsked);
    qTop->addSpacing(12);
    qTop->addWidget(new QLabel("Двойной щелчок открывает вопрос в редакторе банка.", qPage), 1);
    qLay->addLayout(qTop);
    questions_ = new QStandardItemModel(0, QColumns, this);
    questions_->setHorizontalHeaderLabels({"Вопрос", "Глава", "Задан", "Верно", "Различение", "A",
                                           "B", "C", "D", "E", "Частый неверный", "Страница"});
    questions_->horizontalHeaderItem(QDiscrimination)
        ->setToolTip(
            "Точечно-бисериальная корреляция ответа на вопрос с остальными ответами "
            "попытки: чем выше, тем лучше вопрос отделяет знающих от незнающих");
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(questions_);
    sorted_->setSortRole(kSortRole);
    sorted_->setFilterKeyColumn(QChapter);
    // Filtering looks at the sort value, so the chapter is matched as the number stored in the
    // cell.
    sorted_->setFilterRole(kSortRole);
    gridQuestions = new QTableView(qPage);
    gridQuestions->setObjectName("gridQuestions");
    gridQuestions->setAccessibleName("Вопросы");
    setupTable(gridQuestions);
    gridQuestions->setModel(sorted_);
    gridQuestions->setSortingEnabled(true);
    // Has to follow setModel(): until then the header has no sections to size.
    layoutQuestionColumns();
    // Worst first: the smallest share right on top.
    gridQuestions->sortByColumn(QRight, Qt::AscendingOrder);
    qLay->addWidget(gridQuestions);
    tabs->addTab(qPage, "Вопросы");

    // Class
    auto* cPage = new QWidget;
    auto* cLay = new QVBoxLayout(cPage);
    cbGroup = new QComboBox(cPage);
    cbGroup->setObjectName("cbGroup");
    cbGroup->setAccessibleName("Группа");
    cbGroup->setMinimumWidth(160);
    auto* cTop = new QHBoxLayout;
    auto* cLabel = new QLabel("Группа:", cPage);
    cLabel->setBuddy(cbGroup);
    cTop->addWidget(cLabel);
    cTop->addWidget(cbGroup);
    cTop->addStretch();
    cLay->addLayout(cTop);
    gridClass = new QTableWidget(9, 5, cPage);
    gridClass->setObjectName("gridClass");
    gridClass->setAccessibleName("Результаты по тестам");
    setupTable(gridClass);
    gridClass->setHorizontalHeaderLabels(
        {"Тест", "Сдали", "Не сдали", "Не начинали", "Средний балл"});
    gridClass->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Nine rows of 20 are 180 pixels, plus the header and 4 to spare, so every test shows and the
    // chart takes the remaining height.
    gridClass->setFixedHeight(20 * 9 + gridClass->horizontalHeader()->sizeHint().height() + 4);
    cLay->addWidget(gridClass);
    chart = Charts::view("chart", cPage);
    chart->setAccessibleName("График оценок");
    cLay->addWidget(chart, 1);
    tabs->addTab(cPage, "Класс");

    // Trainer
    auto* tPage = new QWidget;
    auto* tLay = new QVBoxLayout(tPage);
    gridTrainer = new QTableWidget(0, 5, tPage);
    gridTrainer->setObjectName("gridTrainer");
    gridTrainer->setAccessibleName("Тренажёр по группам");
    setupTable(gridTrainer);
    gridTrainer->setHorizontalHeaderLabels(
        {"Группа", "Учеников", "Игр", "Лучший счёт", "Средний счёт"});
    gridTrainer->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tLay->addWidget(gridTrainer);
    tabs->addTab(tPage, "Тренажёр");

    // Connected only now, because filling the boxes above changes their current index: the first
    // addItem() would have run cbChapterChange() before sorted_ existed.
    connect(cbChapter, &QComboBox::currentIndexChanged, this,
            guard(this, &TStatistics::cbChapterChange));
    connect(cbGroup, &QComboBox::currentIndexChanged, this,
            guard(this, &TStatistics::cbGroupChange));
    connect(gridClass, &QTableWidget::currentCellChanged, this,
            guard(this, &TStatistics::gridClassChange));
    connect(sbMinAsked, &QSpinBox::valueChanged, this, guard(this, &TStatistics::sbMinAskedChange));
    connect(gridQuestions, &QTableView::doubleClicked, this,
            guard([this](const QModelIndex& i = {}) { gridQuestionsDblClick(i); }));
}

TStatistics::~TStatistics() {
    // A newer window may have taken the pointer over, and then it must be left alone.
    if (Statistics == this) Statistics = nullptr;
}

// Reloads all three tabs while keeping the chosen group. Its text is read before the box is
// cleared, and a group no longer in the list falls back to the first item, all groups.
void TStatistics::refresh() {
    fillQuestions();
    const QString group = cbGroup->currentText();
    {
        // Without the block, clearing and refilling the box would run the class query on index
        // changes midway; fillClass() below runs it once.
        const QSignalBlocker block(cbGroup);
        cbGroup->clear();
        cbGroup->addItem(Stats::kAllGroups);
        for (const QString& g : Stats::groups(DM->ADOConnection_base))
            cbGroup->addItem(g.isEmpty() ? QString("(без группы)") : g, g);
        const int at = cbGroup->findText(group);
        cbGroup->setCurrentIndex(at < 0 ? 0 : at);
    }
    fillClass();
    fillTrainer();
}

// Replaces the rows in a fixed order: detach the proxy, fill, adjust the shares, attach, sort,
// then restore the columns and the chapter filter.
void TStatistics::fillQuestions() {
    const QVector<Stats::Question> qs = Stats::questions(DM->ADOConnection_base);
    // Filled while the sorted view is detached: sorting once beats re-sorting per cell.
    sorted_->setSourceModel(nullptr);
    // Removing the rows keeps the header labels and the tooltip, which clear() would drop too.
    questions_->removeRows(0, questions_->rowCount());
    questions_->setRowCount(int(qs.size()));
    for (int r = 0; r < qs.size(); ++r) {
        const Stats::Question& q = qs[r];
        // Line breaks become spaces to fit the one-line row, and the tooltip keeps the full text.
        // Sorting ignores case through the folded copy.
        auto* text = cell(QString(q.text).replace('\n', ' '), q.text.toCaseFolded());
        text->setData(q.id, kIdRole);
        text->setToolTip(q.text);
        questions_->setItem(r, QText, text);
        questions_->setItem(r, QChapter,
                            cell(q.chapter ? QString::number(q.chapter) : QString(), q.chapter));
        questions_->setItem(r, QAsked, cell(QString::number(q.asked), q.asked));
        questions_->setItem(r, QRight, cell(Stats::percent(q.share()), q.share()));
        questions_->item(r, QRight)->setData(q.asked, kAskedRole);
        questions_->item(r, QRight)->setData(q.share(), kShareRole);
        const QVariant& d = q.discrimination;
        // A correlation lies between -1 and 1, so -2 puts the blank cells below every real value
        // in ascending order.
        questions_->setItem(r, QDiscrimination,
                            cell(d.isNull() ? QString() : QString::number(d.toDouble(), 'f', 2),
                                 d.isNull() ? -2.0 : d.toDouble()));
        for (int i = 0; i < 5; ++i)
            questions_->setItem(r, QA + i, cell(QString::number(q.chosen[i]), q.chosen[i]));
        // Sorted by the count, not the letter: "D (3)" comes before "A (7)".
        questions_->setItem(
            r, QWrong,
            cell(q.wrongLetter.isEmpty() ? QString()
                                         : QString("%1 (%2)").arg(q.wrongLetter).arg(q.wrongCount),
                 q.wrongCount));
        questions_->setItem(r, QPage,
                            cell(q.page >= 0 ? QString::number(q.page) : QString(), q.page));
    }
    showFewData();
    sorted_->setSourceModel(questions_);
    const QHeaderView* h = gridQuestions->horizontalHeader();
    // Sorts by whatever column and direction the header shows, so a refresh does not force the
    // initial order back.
    sorted_->sort(h->sortIndicatorSection(), h->sortIndicatorOrder());
    // Changing the source model resets the header's sections, so modes and widths are set again; a
    // width dragged by hand returns to its default.
    layoutQuestionColumns();
    cbChapterChange();
}

void TStatistics::showFewData() {
    // Too few answers: "мало данных" in place of the share, and sorted after every question
    // with enough of them (never asked ones last of all).
    const int least = sbMinAsked->value();
    for (int r = 0; r < questions_->rowCount(); ++r) {
        QStandardItem* it = questions_->item(r, QRight);
        const int asked = it->data(kAskedRole).toInt();
        const double share = asked > 0 ? it->data(kShareRole).toDouble() : -1;
        if (asked == 0) {
            it->setText(QString());
            // Real shares take keys 0 to 1 and scarce ones 2 to 2.5, so 3 comes last in ascending
            // order. In descending order these rows come first.
            it->setData(3.0, kSortRole);
        } else if (asked < least) {
            it->setText(QString("мало данных (%1 %)").arg(qRound(share * 100)));
            // With a minimum of 5, a question answered 4 times and twice right shows 50 % and gets
            // 2 + 0.5 / 2 = 2.25, after even a fully right question with enough answers, whose key
            // is 1.
            it->setData(2.0 + share / 2, kSortRole);
        } else {
            it->setText(Stats::percent(share));
            it->setData(share, kSortRole);
        }
    }
}

void TStatistics::sbMinAskedChange() {
    // With dynamic sorting on, each changed key could move rows at once; it is off while the keys
    // are rewritten, and one sort follows.
    sorted_->setDynamicSortFilter(false);
    showFewData();
    const QHeaderView* h = gridQuestions->horizontalHeader();
    sorted_->sort(h->sortIndicatorSection(), h->sortIndicatorOrder());
    sorted_->setDynamicSortFilter(true);
}

void TStatistics::layoutQuestionColumns() {
    QHeaderView* h = gridQuestions->horizontalHeader();
    h->setSectionResizeMode(QText, QHeaderView::Stretch);
    // Relies on the column constants' order: all but QText lie from QChapter up to QColumns, and
    // the five letters are consecutive from QA. These columns can be dragged, while QText takes
    // the width left over.
    for (int c = QChapter; c < QColumns; ++c) {
        h->setSectionResizeMode(c, QHeaderView::Interactive);
        gridQuestions->setColumnWidth(c, c == QWrong             ? 110
                                         : c == QRight           ? 130
                                         : c >= QA && c < QA + 5 ? 34
                                                                 : 74);
    }
}

void TStatistics::cbChapterChange() {
    const int chapter = cbChapter->currentData().toInt();
    // The anchors demand the whole value: chapter 3 gives "^3$". For 0 the pattern is empty and
    // lets every row through, including questions without a chapter, which no other choice shows.
    sorted_->setFilterRegularExpression(chapter > 0 ? QString("^%1$").arg(chapter) : QString());
}

void TStatistics::cbGroupChange() {
    fillClass();
}

void TStatistics::fillClass() {
    // The first item carries no data, so it is recognised by its index, as is an empty box with
    // index -1. The item for learners without a group carries an empty string, which
    // classResults() treats as a group of its own.
    const QString group =
        cbGroup->currentIndex() <= 0 ? Stats::kAllGroups : cbGroup->currentData().toString();
    const QVector<Stats::TestResult> rs = Stats::classResults(DM->ADOConnection_base, group);
    // Setting the current cell could redraw the chart through the signal, or not at all if the row
    // stays the same. With signals blocked, the direct call at the end draws it exactly once from
    // the new counts.
    const QSignalBlocker block(gridClass);
    // No row is current before the first fill, and -1 then becomes the first row.
    const int keep = qMax(0, gridClass->currentRow());
    for (int r = 0; r < rs.size(); ++r) {
        const Stats::TestResult& t = rs[r];
        gridClass->setItem(r, 0, item(Stats::testName(t.test), false));
        gridClass->setItem(r, 1, item(QString::number(t.passed)));
        gridClass->setItem(r, 2, item(QString::number(t.failed)));
        gridClass->setItem(r, 3, item(QString::number(t.notStarted)));
        gridClass->setItem(r, 4, item(average(t.average, t.marked)));
        // The chart reads these two back by role, and the counts must be read as the same QVector
        // of int that is stored here.
        gridClass->item(r, 0)->setData(Qt::UserRole, QVariant::fromValue(t.counts));
        gridClass->item(r, 0)->setData(Qt::UserRole + 1, t.bands);
    }
    gridClass->setCurrentCell(keep, 0);
    gridClassChange();
}

void TStatistics::gridClassChange() {
    const int r = qMax(0, gridClass->currentRow());
    QTableWidgetItem* head = gridClass->item(r, 0);
    // The cells exist only after fillClass() has run; until then there is nothing to draw.
    if (!head) {
        Charts::backend().clear(chart);
        return;
    }
    Charts::Bars bars;
    bars.set = "Учеников";
    int most = 0;
    for (int n : head->data(Qt::UserRole).value<QVector<int>>()) {
        bars.values << n;
        most = qMax(most, n);
    }
    bars.categories = head->data(Qt::UserRole + 1).toStringList();
    // Row 8 is test 9, the exam, whose bands count right answers; the other rows hold chapter
    // marks.
    bars.xTitle = r == 8 ? "Верных ответов" : "Оценка";
    // The upper end is at least 1, so the axis keeps a height when every band is empty. The fourth
    // value grows with the tallest bar and stops at 6: a tallest bar of 3 gives 4, one of 12 gives
    // 6.
    bars.y = {"Учеников", 0, qreal(qMax(1, most)), qMin(qMax(1, most), 5) + 1, false};
    bars.title = "Оценки: " + head->text();
    Charts::backend().showBars(chart, bars);
}

void TStatistics::fillTrainer() {
    const QVector<Stats::TrainerResult> rs = Stats::trainer(DM->ADOConnection_base);
    // Also drops rows left from a longer earlier list; with no games the table is empty.
    gridTrainer->setRowCount(int(rs.size()));
    for (int r = 0; r < rs.size(); ++r) {
        const Stats::TrainerResult& t = rs[r];
        gridTrainer->setItem(r, 0, item(t.group.isEmpty() ? "(без группы)" : t.group, false));
        gridTrainer->setItem(r, 1, item(QString::number(t.learners)));
        gridTrainer->setItem(r, 2, item(QString::number(t.games)));
        gridTrainer->setItem(r, 3, item(QString::number(t.best)));
        // The average is over games, not learners, so the number of games decides whether it is
        // shown.
        gridTrainer->setItem(r, 4, item(average(t.average, t.games)));
    }
}

void TStatistics::gridQuestionsDblClick(const QModelIndex& index) {
    if (!index.isValid() || !openQuestion) return;
    // The index belongs to the sorted and filtered view; used directly on questions_, its row
    // could name another question. The id is read from QText whichever column was clicked.
    const QModelIndex src = sorted_->mapToSource(index);
    const qint64 id = questions_->item(src.row(), QText)->data(kIdRole).toLongLong();
    openQuestion(id);
}
