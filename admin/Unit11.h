// The administrator password window.
#pragma once

#include "widgets/Form.h"

class TPassword : public TForm {
    Q_OBJECT
public:
    explicit TPassword(QWidget* parent = nullptr);
};

extern TPassword* Password;
