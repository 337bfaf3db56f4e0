#include "accounts/Unit9.h"

TInfoprof* Infoprof = nullptr;

TInfoprof::TInfoprof(QWidget* parent)
    : TForm("Infoprof", "Информация о профиле", 734, 159, TForm::Frame::Dialog, TForm::Position::Desktop, parent) {}
