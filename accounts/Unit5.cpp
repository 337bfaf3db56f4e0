// The help window of the registration: "fill in every field", closed with "ОК".
#include "accounts/Unit5.h"

#include "accounts/Buttons.h"
#include "ui/Guard.h"

Instance<TCorrect, Win::Correct> Correct;

TCorrect::TCorrect(QWidget* parent)
    : TForm("Correct", "Помощь", 311, 87, TForm::Frame::Dialog, TForm::Position::Desktop, parent) {
    bindInstance(this, Correct, Win::Correct);
    sLabel1 = place(new QLabel("Заполните пожалуйста все поля!", this), 48, 16, 217, 16);
    sLabel1->setObjectName("sLabel1");
    QFont f = sLabel1->font();
    f.setPixelSize(13);  // a little larger than the other labels
    sLabel1->setFont(f);

    sButton1 = place(plainButton(new QPushButton("ОК", this), "sButton1"), 120, 48, 75, 25);
    connect(sButton1, &QPushButton::clicked, this, guard(this, &TCorrect::sButton1Click));
    sButton1->setAccessibleDescription(sLabel1->text());
    closeOnEscape();
}

void TCorrect::sButton1Click() {
    hide();
}
