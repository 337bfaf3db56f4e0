// The sign-in window; it also holds the signed-in learner in current_user.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "widgets/Form.h"

class TAuthorization : public TForm {
    Q_OBJECT
public:
    explicit TAuthorization(QWidget* parent = nullptr);

    struct CurrentUser {
        int user_id = 0;
        int glava = 0;
        int progress = 0;
    } current_user;

    QLabel* sLabel1;
    QLabel* sLabel2;
    QLineEdit* sEdit1;
    QLineEdit* sEdit2;
    QPushButton* sButton1;
    QPushButton* sButton3;
    QPushButton* sButton2;

    void sButton1Click();
    void sButton2Click();
    void sButton3Click();
};

extern TAuthorization* Authorization;
