// The administrator password window: one masked edit and "Войти", the road to the
// administration window.
#pragma once

#include <QLineEdit>
#include <QPushButton>

#include "widgets/Form.h"

class TPassword : public TForm {
    Q_OBJECT
public:
    explicit TPassword(QWidget* parent = nullptr);

    QLineEdit* sEdit1;
    QPushButton* sButton1;

    void sButton1Click();
};

extern Instance<TPassword, Win::Password> Password;
