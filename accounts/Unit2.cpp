#include "accounts/Unit2.h"

TAuthorization* Authorization = nullptr;

TAuthorization::TAuthorization(QWidget* parent)
    : TForm("Authorization", "Авторизация", 224, 135, TForm::Frame::Dialog, TForm::Position::Desktop, parent) {}
