#include "textbook/Unit7.h"

TBook* Book = nullptr;

TBook::TBook(QWidget* parent)
    : TForm("Book", "Тривеста [интерактивное обучение]", 968, 630, TForm::Frame::Dialog, TForm::Position::Desktop, parent) {}
