// The history window "Мои результаты": every finished test of the learner in a table, and
// charts of the chapter tests, the exam and the trainer's score over time.
#pragma once

#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "review/Repetition.h"
#include "testing/Record.h"
#include "widgets/Charts.h"
#include "widgets/Form.h"

class THistory : public TForm {
    Q_OBJECT
public:
    explicit THistory(QWidget* parent = nullptr);

    QTableWidget* attemptsTable;
    QTabWidget* charts;
    // Chart views (QChartView) of the charts module.
    QWidget* chaptersChart;
    QWidget* examChart;
    QWidget* trainerChart;
    QWidget* repetitionChart;   // items repeated per day
    QTableWidget* pointsTable;  // the charts' points as a table, for a screen reader too
    QPushButton* closeButton;

    // Reads the signed-in learner's record and shows it.
    void open();
    // The charts in the look the windows have now, light or dark.
    void followLook();

private:
    void fillTable(const QVector<Record::Attempt>& attempts);
    void fillCharts(const QVector<Record::Attempt>& attempts, const QVector<Record::Game>& games);
    void fillRepetition(const QVector<QPair<QDate, int>>& days);
    void fillPoints(const QList<Charts::Lines::Line>& lines);
};
