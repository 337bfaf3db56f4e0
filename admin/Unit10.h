// The administration window: the question bank editor, the learners and their marks, export.
#pragma once

#include "widgets/Form.h"

class Ttestredaktor : public TForm {
    Q_OBJECT
public:
    explicit Ttestredaktor(QWidget* parent = nullptr);
};

extern Ttestredaktor* testredaktor;
