// The command trainer: type the command described, thirty seconds a game.
#pragma once

#include "widgets/Form.h"

class TTrenazher : public TForm {
    Q_OBJECT
public:
    explicit TTrenazher(QWidget* parent = nullptr);
    void FormCreate();
};

extern TTrenazher* Trenazher;
