// The registration window.
#pragma once

#include "widgets/Form.h"

class TRegistration : public TForm {
    Q_OBJECT
public:
    explicit TRegistration(QWidget* parent = nullptr);
};

extern TRegistration* Registration;
