#include "accounts/Unit5.h"

TCorrect* Correct = nullptr;

TCorrect::TCorrect(QWidget* parent)
    : TForm("Correct", "Помощь", 311, 87, TForm::Frame::Dialog, TForm::Position::Desktop, parent) {}
