#include "app/Unit1.h"

TMain* Main = nullptr;

TMain::TMain(QWidget* parent)
    : TForm("Main", "Интерактивное обучение", 596, 477, TForm::Frame::Dialog, TForm::Position::Desktop, parent) {}
