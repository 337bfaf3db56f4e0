// The small help window asking to fill in every field.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "widgets/Form.h"

class TCorrect : public TForm {
    Q_OBJECT
public:
    explicit TCorrect(QWidget* parent = nullptr);

    QLabel* sLabel1;
    QPushButton* sButton1;

    void sButton1Click();
};

extern Instance<TCorrect, Win::Correct> Correct;
