// The small help window asking to fill in every field.
#pragma once

#include "widgets/Form.h"

class TCorrect : public TForm {
    Q_OBJECT
public:
    explicit TCorrect(QWidget* parent = nullptr);
};

extern TCorrect* Correct;
