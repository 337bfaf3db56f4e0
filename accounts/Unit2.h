// The sign-in window; current_user names the session's learner.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/Session.h"
#include "widgets/Form.h"

class TAuthorization : public TForm {
    Q_OBJECT
public:
    explicit TAuthorization(QWidget* parent = nullptr);

    CurrentUser& current_user = Session::current().user;  // the session's learner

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
