// The class window "Класс": every learner against every test, filtered by group and by a
// typed text, sorted by any column, the names frozen on the left while the tests scroll.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

#include "admin/ClassRecord.h"
#include "widgets/Form.h"

class ClassFilter;

class TClassWindow : public TForm {
    Q_OBJECT
public:
    explicit TClassWindow(QWidget* parent = nullptr);
    ~TClassWindow() override;

    QComboBox* cbGroup;
    QLineEdit* edFind;
    QLabel* lbCount;
    QTableView* gridNames;  // surname, name, group: frozen
    QTableView* gridTests;  // the tests, the trainer, the last activity

    enum Column {
        CSurname,
        CName,
        CGroup,
        CFirstTest,  // chapter 1; the exam is CFirstTest + 8
        CTrainer = CFirstTest + ClassRecord::kTests,
        CLast,
        CColumns
    };
    static constexpr int kFrozen = CFirstTest;

    // Re-reads the class; the window keeps its filters, sort and selection.
    void refresh();
    void cbGroupChange();
    void edFindChange();
    // A learner's row or a test's cell: that learner's attempts, at the test's latest one.
    void gridDblClick(const QModelIndex& index);

    int shownRows() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QStandardItemModel* model_;
    ClassFilter* filter_;
    QVector<ClassRecord::Learner> learners_;
    void fitNames();
    void fitColumns();
};
