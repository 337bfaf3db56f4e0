// The history window: the table of attempts and the three charts (Qt Charts).
#include "textbook/HistoryWindow.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLineSeries>
#include <QTabBar>
#include <QValueAxis>

#include "data/Unit6.h"
#include "textbook/ReviewWindow.h"
#include "ui/Guard.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {

QChartView* chartView(const QString& name, QWidget* parent) {
    auto* v = new QChartView(new QChart(), parent);
    v->setObjectName(name);
    v->setRenderHint(QPainter::Antialiasing);
    v->chart()->legend()->setAlignment(Qt::AlignBottom);
    return v;
}

// Replaces what the chart shows: the series, an x axis over attempts or games, a y axis.
void setSeries(QChartView* view, const QList<QLineSeries*>& series, const QString& xTitle,
               const QString& yTitle, qreal yMax, int count, bool legend) {
    QChart* c = view->chart();
    c->removeAllSeries();
    for (QAbstractAxis* a : c->axes()) {
        c->removeAxis(a);
        delete a;
    }
    auto* x = new QValueAxis;
    x->setTitleText(xTitle);
    x->setLabelFormat("%d");
    // A margin of one on each side, so that the first and last points sit inside the plot.
    x->setRange(0, count + 1);
    x->setTickCount(count + 2 <= 12 ? count + 2 : 11);
    auto* y = new QValueAxis;
    y->setTitleText(yTitle);
    y->setLabelFormat("%d");
    y->setRange(0, yMax);
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    for (QLineSeries* s : series) {
        s->setPointsVisible(s->count() < 60);
        s->setMarkerSize(8);
        c->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    c->legend()->setVisible(legend && !series.isEmpty());
}

}  // namespace

THistory::THistory(QWidget* parent)
    : TForm("History", "Мои результаты", 900, 600, TForm::Frame::Dialog, TForm::Position::Desktop,
            parent) {
    attemptsTable = place(new QTableWidget(0, 4, this), 8, 8, 380, 552);
    attemptsTable->setObjectName("attemptsTable");
    attemptsTable->setHorizontalHeaderLabels({"Дата", "Тест", "Верно", "Оценка"});
    attemptsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    attemptsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    attemptsTable->verticalHeader()->hide();
    attemptsTable->setColumnWidth(0, 120);
    attemptsTable->setColumnWidth(1, 90);
    attemptsTable->setColumnWidth(2, 70);
    attemptsTable->horizontalHeader()->setStretchLastSection(true);
    attemptsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes on to the charts; the arrows move between cells.
    attemptsTable->setTabKeyNavigation(false);

    charts = place(new QTabWidget(this), 396, 8, 496, 552);
    charts->setObjectName("charts");
    chaptersChart = chartView("chaptersChart", charts);
    examChart = chartView("examChart", charts);
    trainerChart = chartView("trainerChart", charts);
    repetitionChart = chartView("repetitionChart", charts);
    charts->addTab(chaptersChart, "Главы");
    charts->addTab(examChart, "Экзамен");
    charts->addTab(trainerChart, "Тренажёр");
    charts->addTab(repetitionChart, "Повторение");
    // What the charts draw, as rows a screen reader can read cell by cell.
    pointsTable = new QTableWidget(0, 3, charts);
    pointsTable->setObjectName("pointsTable");
    pointsTable->setHorizontalHeaderLabels({"График", "Номер", "Значение"});
    pointsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pointsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    pointsTable->setTabKeyNavigation(false);
    pointsTable->verticalHeader()->hide();
    pointsTable->setColumnWidth(0, 200);
    pointsTable->horizontalHeader()->setStretchLastSection(true);
    pointsTable->setAccessibleName("Точки графиков");
    pointsTable->setAccessibleDescription("Для каждого графика: номер попытки или игры и значение");
    charts->addTab(pointsTable, "Таблица");
    // The tabs switch the charts by keyboard; a chart itself takes no keys.
    for (QChartView* v : {chaptersChart, examChart, trainerChart, repetitionChart})
        v->setFocusPolicy(Qt::NoFocus);
    attemptsTable->setAccessibleName("Завершённые тесты");
    attemptsTable->setAccessibleDescription("Дата, тест, число верных ответов и оценка");
    charts->setAccessibleName("Графики результатов");
    charts->tabBar()->setAccessibleName("Графики результатов");
    charts->tabBar()->setAccessibleDescription(
        "Стрелки влево и вправо переключают графики: главы, экзамен, тренажёр, повторение, "
        "таблица");

    closeButton = place(new QPushButton("Закрыть", this), 812, 568, 80, 25);
    closeButton->setObjectName("closeButton");
    connect(closeButton, &QPushButton::clicked, this, guard([this] { close(); }));
    closeOnEscape();
}

void THistory::followLook() {
    const QChart::ChartTheme theme =
        Skin::dark() ? QChart::ChartThemeDark : QChart::ChartThemeLight;
    for (QChartView* v : {chaptersChart, examChart, trainerChart, repetitionChart})
        if (v->chart()->theme() != theme) v->chart()->setTheme(theme);
}

void THistory::open() {
    followLook();
    const int id = Session::current().user.user_id;
    const QVector<Record::Attempt> attempts = Record::attempts(DM->ADOConnection_base, id);
    fillTable(attempts);
    fillCharts(attempts, Record::games(DM->ADOConnection_base, id));
    fillRepetition(Repetition::perDay(DM->ADOConnection_base, id));
    Show();
}

void THistory::fillTable(const QVector<Record::Attempt>& attempts) {
    attemptsTable->setUpdatesEnabled(false);
    attemptsTable->clearContents();
    attemptsTable->setRowCount(int(attempts.size()));
    for (int r = 0; r < attempts.size(); ++r) {
        const Record::Attempt& a = attempts[r];
        const QStringList cells = {TReview::localTime(a.finishedAt), Record::testName(a.test),
                                   QString("%1 из %2").arg(a.right).arg(a.total),
                                   a.passed() ? a.mark.toString() : QString("не сдан")};
        for (int c = 0; c < cells.size(); ++c)
            attemptsTable->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    attemptsTable->setUpdatesEnabled(true);
}

void THistory::fillCharts(const QVector<Record::Attempt>& attempts,
                          const QVector<Record::Game>& games) {
    // Oldest first along the x axis; the table lists newest first.
    QList<QLineSeries*> chapters;
    for (int g = 1; g <= 8; ++g) {
        auto* s = new QLineSeries;
        s->setName(Record::testName(g));
        chapters << s;
    }
    auto* exam = new QLineSeries;
    exam->setName("Экзамен");
    int most = 0;
    for (auto it = attempts.crbegin(); it != attempts.crend(); ++it) {
        QLineSeries* s = it->test == 9 ? exam : chapters[it->test - 1];
        s->append(s->count() + 1, Record::points(*it));
        most = qMax(most, int(s->count()));
    }
    QList<QLineSeries*> shown;
    for (QLineSeries* s : chapters) {
        if (s->count() > 0)
            shown << s;
        else
            delete s;
    }
    setSeries(chaptersChart, shown, "Попытка", "Баллы", 100, most, true);
    setSeries(examChart, {exam}, "Попытка", "Верных ответов из 40", 40, int(exam->count()), false);

    auto* score = new QLineSeries;
    score->setName("Очки");
    int top = 10, low = 0;
    for (const Record::Game& g : games) {
        score->append(score->count() + 1, g.score);
        top = qMax(top, g.score);
        low = qMin(low, g.score);
    }
    setSeries(trainerChart, {score}, "Игра", "Очки", top + top / 10.0 + 1, int(score->count()),
              false);
    if (low < 0)
        static_cast<QValueAxis*>(trainerChart->chart()->axes(Qt::Vertical).first())
            ->setMin(low + low / 10.0 - 1);
    fillPoints(shown + QList<QLineSeries*>{exam, score});
}

void THistory::fillPoints(const QList<QLineSeries*>& series) {
    pointsTable->clearContents();
    int rows = 0;
    for (const QLineSeries* s : series) rows += int(s->count());
    pointsTable->setRowCount(rows);
    int r = 0;
    for (const QLineSeries* s : series)
        for (const QPointF& p : s->points()) {
            const QStringList cells = {s->name(), QString::number(int(p.x())),
                                       QString::number(int(p.y()))};
            for (int c = 0; c < cells.size(); ++c)
                pointsTable->setItem(r, c, new QTableWidgetItem(cells[c]));
            ++r;
        }
}

void THistory::fillRepetition(const QVector<QPair<QDate, int>>& days) {
    QChart* c = repetitionChart->chart();
    c->removeAllSeries();
    for (QAbstractAxis* a : c->axes()) {
        c->removeAxis(a);
        delete a;
    }
    // The last month of days with repetitions: more bars would not leave room for a date.
    const QVector<QPair<QDate, int>> shown = days.mid(qMax(0, int(days.size()) - 31));
    auto* set = new QBarSet("Повторено заданий");
    QStringList dates;
    int most = 0;
    for (const auto& [day, n] : shown) {
        *set << n;
        dates << day.toString(shown.size() > 10 ? "dd.MM" : "dd.MM.yyyy");
        most = qMax(most, n);
    }
    // The days drawn, in the table of the charts' points too (after the other charts').
    for (const auto& [day, n] : shown) {
        const int r = pointsTable->rowCount();
        pointsTable->insertRow(r);
        const QStringList cells = {set->label(), day.toString("dd.MM.yyyy"), QString::number(n)};
        for (int col = 0; col < cells.size(); ++col)
            pointsTable->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    auto* series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(shown.size() <= 15);
    c->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(dates);
    x->setTitleText(days.isEmpty() ? "Повторений пока не было" : "День");
    if (shown.size() > 10) x->setLabelsAngle(-90);
    auto* y = new QValueAxis;
    y->setTitleText("Повторено заданий");
    y->setLabelFormat("%d");
    // Whole numbers on the ticks: one a step up to ten, else rounded steps.
    const int top = qMax(5, most + most / 10 + 1);
    y->setRange(0, top);
    if (top <= 10)
        y->setTickCount(top + 1);
    else
        y->applyNiceNumbers();
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    c->legend()->setVisible(false);
    repetitionChart->setAccessibleDescription(
        days.isEmpty() ? QString("Повторений пока не было")
                       : QString("Дней с повторением: %1, последний %2, повторено %3")
                             .arg(days.size())
                             .arg(days.last().first.toString("dd.MM.yyyy"))
                             .arg(days.last().second));
}
