// The history window: the table of attempts and the charts (of the charts module).
#include "textbook/HistoryWindow.h"

#include <QHeaderView>
#include <QTabBar>

#include "data/Unit6.h"
#include "textbook/ReviewWindow.h"
#include "ui/Guard.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {

// An x axis over attempts or games, with a margin of one on each side so that the first and
// last points sit inside the plot.
Charts::Axis countAxis(const QString& title, int count) {
    return {title, 0, qreal(count + 1), count + 2 <= 12 ? count + 2 : 11, false};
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
    chaptersChart = Charts::view("chaptersChart", charts);
    examChart = Charts::view("examChart", charts);
    trainerChart = Charts::view("trainerChart", charts);
    repetitionChart = Charts::view("repetitionChart", charts);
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
    for (QWidget* v : {chaptersChart, examChart, trainerChart, repetitionChart})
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
    for (QWidget* v : {chaptersChart, examChart, trainerChart, repetitionChart})
        Charts::backend().setDark(v, Skin::dark());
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
    QList<Charts::Lines::Line> chapters;
    for (int g = 1; g <= 8; ++g) chapters.append({Record::testName(g), {}});
    Charts::Lines::Line exam{"Экзамен", {}};
    int most = 0;
    for (auto it = attempts.crbegin(); it != attempts.crend(); ++it) {
        QList<QPointF>& s = it->test == 9 ? exam.points : chapters[it->test - 1].points;
        s.append(QPointF(qreal(s.size() + 1), Record::points(*it)));
        most = qMax(most, int(s.size()));
    }
    Charts::Lines chaptersShown;
    for (const Charts::Lines::Line& l : chapters)
        if (!l.points.isEmpty()) chaptersShown.lines << l;
    chaptersShown.x = countAxis("Попытка", most);
    chaptersShown.y = {"Баллы", 0, 100};
    chaptersShown.legend = true;
    Charts::backend().showLines(chaptersChart, chaptersShown);
    const int exams = int(exam.points.size());
    Charts::backend().showLines(
        examChart, {{exam}, countAxis("Попытка", exams), {"Верных ответов из 40", 0, 40}, false});

    Charts::Lines::Line score{"Очки", {}};
    int top = 10, low = 0;
    for (const Record::Game& g : games) {
        score.points.append(QPointF(qreal(score.points.size() + 1), g.score));
        top = qMax(top, g.score);
        low = qMin(low, g.score);
    }
    const qreal bottom = low < 0 ? low + low / 10.0 - 1 : 0;
    Charts::backend().showLines(trainerChart, {{score},
                                               countAxis("Игра", int(score.points.size())),
                                               {"Очки", bottom, top + top / 10.0 + 1},
                                               false});
    fillPoints(chaptersShown.lines + QList<Charts::Lines::Line>{exam, score});
}

void THistory::fillPoints(const QList<Charts::Lines::Line>& lines) {
    pointsTable->clearContents();
    int rows = 0;
    for (const Charts::Lines::Line& l : lines) rows += int(l.points.size());
    pointsTable->setRowCount(rows);
    int r = 0;
    for (const Charts::Lines::Line& l : lines)
        for (const QPointF& p : l.points) {
            const QStringList cells = {l.name, QString::number(int(p.x())),
                                       QString::number(int(p.y()))};
            for (int c = 0; c < cells.size(); ++c)
                pointsTable->setItem(r, c, new QTableWidgetItem(cells[c]));
            ++r;
        }
}

void THistory::fillRepetition(const QVector<QPair<QDate, int>>& days) {
    // The last month of days with repetitions: more bars would not leave room for a date.
    const QVector<QPair<QDate, int>> shown = days.mid(qMax(0, int(days.size()) - 31));
    Charts::Bars bars;
    bars.set = "Повторено заданий";
    int most = 0;
    for (const auto& [day, n] : shown) {
        bars.values << n;
        bars.categories << day.toString(shown.size() > 10 ? "dd.MM" : "dd.MM.yyyy");
        most = qMax(most, n);
    }
    // The days drawn, in the table of the charts' points too (after the other charts').
    for (const auto& [day, n] : shown) {
        const int r = pointsTable->rowCount();
        pointsTable->insertRow(r);
        const QStringList cells = {bars.set, day.toString("dd.MM.yyyy"), QString::number(n)};
        for (int col = 0; col < cells.size(); ++col)
            pointsTable->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    bars.labelsVisible = shown.size() <= 15;
    bars.xTitle = days.isEmpty() ? "Повторений пока не было" : "День";
    if (shown.size() > 10) bars.labelsAngle = -90;
    // Whole numbers on the ticks: one a step up to ten, else rounded steps.
    const int top = qMax(5, most + most / 10 + 1);
    bars.y = {"Повторено заданий", 0, qreal(top), top <= 10 ? top + 1 : 0, top > 10};
    Charts::backend().showBars(repetitionChart, bars);
    repetitionChart->setAccessibleDescription(
        days.isEmpty() ? QString("Повторений пока не было")
                       : QString("Дней с повторением: %1, последний %2, повторено %3")
                             .arg(days.size())
                             .arg(days.last().first.toString("dd.MM.yyyy"))
                             .arg(days.last().second));
}
