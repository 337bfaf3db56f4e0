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
    QLabel* messageLabel;  // below the buttons, shown only with a message

    // A line below the buttons: red for a refused sign-in; the window grows to hold it.
    void showMessage(const QString& text, bool refusal);
    void clearMessage();
    // The same words for a wrong login and a wrong password: logins cannot be probed.
    static QString refusedText();

    void sButton1Click();
    void sButton2Click();
    void sButton3Click();

protected:
    void hideEvent(QHideEvent* e) override;
};

extern Instance<TAuthorization, Win::Authorization> Authorization;
