// The registration window.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "widgets/Form.h"

class TRegistration : public TForm {
    Q_OBJECT
public:
    explicit TRegistration(QWidget* parent = nullptr);

    QLabel* sStickyLabel1;
    QLabel* sStickyLabel2;
    QLabel* sStickyLabel3;
    QLabel* sLabel4;
    QLabel* sStickyLabel4;
    QLabel* sStickyLabel5;
    QLineEdit* sEdit1;  // Name
    QLineEdit* sEdit2;  // Surname
    QLineEdit* sEdit3;  // Group
    QLineEdit* sEdit4;  // Login
    QLineEdit* sEdit5;  // Password
    QPushButton* sButton1;
    QCheckBox* sCheckBox1;
    QPushButton* sButton2;

    void sButton1Click();
    // Said in the sign-in window after a registration without the introduction.
    static QString createdText();
    void sButton2Click();
};

extern Instance<TRegistration, Win::Registration> Registration;
