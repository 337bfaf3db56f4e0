// The start window: the picture, "Начать обучение", "Администратор", "Выйти".
#pragma once

#include <QLabel>
#include <QPushButton>

#include "widgets/Form.h"

class TMain : public TForm {
    Q_OBJECT
public:
    explicit TMain(QWidget* parent = nullptr);

    QLabel* Image1;
    QPushButton* sButton1;
    QPushButton* sButton4;
    QPushButton* sButton2;
    QPushButton* sButton3;

    void FormCreate();
    void sButton1Click();
    void sButton4Click();
    void sButton2Click();
    void sButton3Click();

protected:
    void closeEvent(QCloseEvent* e) override;
};

extern Instance<TMain, Win::Main> Main;
