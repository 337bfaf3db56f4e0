// The profile window: the learner's name, group and results, read-only.
#pragma once

#include "widgets/Form.h"

class TInfoprof : public TForm {
    Q_OBJECT
public:
    explicit TInfoprof(QWidget* parent = nullptr);
};

extern TInfoprof* Infoprof;
