#include "admin/Unit10.h"

Ttestredaktor* testredaktor = nullptr;

Ttestredaktor::Ttestredaktor(QWidget* parent)
    : TForm("testredaktor", "Администрирование", 940, 627, TForm::Frame::Dialog, TForm::Position::Desktop, parent) {}
