#include "admin/Unit11.h"

TPassword* Password = nullptr;

TPassword::TPassword(QWidget* parent)
    : TForm("Password", "Введите пароль администратора", 259, 84, TForm::Frame::Dialog, TForm::Position::Desktop, parent) {}
