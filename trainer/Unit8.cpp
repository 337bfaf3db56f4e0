#include "trainer/Unit8.h"

TTrenazher* Trenazher = nullptr;

TTrenazher::TTrenazher(QWidget* parent)
    : TForm("Trenazher", "# Командный тренажер", 500, 250, TForm::Frame::Dialog, TForm::Position::Screen, parent) {}
