// The profile window: the learner's name, group and results, read-only.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "widgets/DBControls.h"
#include "widgets/Form.h"

class TInfoprof : public TForm {
    Q_OBJECT
public:
    explicit TInfoprof(QWidget* parent = nullptr);

    QLabel* sStickyLabel2;
    QLabel* sStickyLabel1;
    QLabel* sStickyLabel3;
    QLabel* bestLabel;  // the trainer's best score, "Лучший результат: N"
    TDBEdit* sDBEdit2;  // Surname
    TDBEdit* sDBEdit1;  // Name
    TDBEdit* sDBEdit3;  // Group
    TDBGrid* sDBGrid1;
    QPushButton* sButton1;
    QPushButton* sButton2;  // "История": the learner's results window
    QPushButton* sButton3;  // "Повторение (N)": the spaced review, N items due today

    void sButton1Click();
    void sButton2Click();
    void sButton3Click();
    void refreshRepetition();

protected:
    void showEvent(QShowEvent* e) override;
};

extern Instance<TInfoprof, Win::Infoprof> Infoprof;
