// The statistics window: how the class answers each question of the bank, how each group
// does in each test (with a chart of the marks), and the trainer's scores by group.
#pragma once

#include <QComboBox>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <functional>

#include "widgets/Form.h"

class QSortFilterProxyModel;

class TStatistics : public TForm {
    Q_OBJECT
public:
    explicit TStatistics(QWidget* parent = nullptr);
    ~TStatistics() override;

    QTabWidget* tabs;
    // "Вопросы"
    QComboBox* cbChapter;
    QSpinBox* sbMinAsked;  // fewer answers than this: "мало данных", listed after the rest
    QTableView* gridQuestions;
    // "Класс"
    QComboBox* cbGroup;
    QTableWidget* gridClass;
    QWidget* chart;  // a chart view (QChartView) of the charts module
    // "Тренажёр"
    QTableWidget* gridTrainer;

    // Re-reads everything from the record; the window keeps its filters and sort.
    void refresh();
    void cbChapterChange();
    void sbMinAskedChange();
    void cbGroupChange();
    void gridClassChange();
    void gridQuestionsDblClick(const QModelIndex& index);

    // Where a double-clicked question goes: the bank editor, on that question.
    std::function<void(qint64 id)> openQuestion;

    // The question columns, as headed.
    enum QuestionColumn {
        QText,
        QChapter,
        QAsked,
        QRight,
        QDiscrimination,
        QA,  // how often each letter was chosen: QA … QA + 4
        QWrong = QA + 5,
        QPage,
        QColumns
    };

private:
    QStandardItemModel* questions_;
    void showFewData();
    QSortFilterProxyModel* sorted_;
    void fillQuestions();
    void layoutQuestionColumns();
    void fillClass();
    void fillTrainer();
};

extern TStatistics* Statistics;
