#include "accounts/Unit3.h"

TRegistration* Registration = nullptr;

TRegistration::TRegistration(QWidget* parent)
    : TForm("Registration", "Регистрация", 266, 293, TForm::Frame::Dialog, TForm::Position::Screen, parent) {}
