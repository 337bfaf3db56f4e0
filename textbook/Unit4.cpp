#include "textbook/Unit4.h"

TMovie* Movie = nullptr;

TMovie::TMovie(QWidget* parent)
    : TForm("Movie", "Movie", 440, 325, TForm::Frame::None, TForm::Position::Desktop, parent) {}
