// The administration window's teacher's tools: the statistics and the administrator's own
// password, on the strip of buttons below the two groups.
#include "admin/ClassWindow.h"
#include "admin/FormPlacing.h"
#include "admin/NewPassword.h"
#include "admin/StatisticsWindow.h"
#include "admin/Unit10.h"
#include "data/AdminPassword.h"
#include "data/Errors.h"
#include "data/Unit6.h"
#include "testing/Grading.h"
#include "ui/Guard.h"
#include "ui/Messages.h"

using FormPlacing::label;
using FormPlacing::named;

void Ttestredaktor::buildTeacherTools() {
    // No free space inside the groups holds these captions, so the window grows by one
    // strip of buttons below them: the administrator's under the bank, the learner's and
    // the statistics under the learners.
    constexpr int strip = 627;
    sButton9 = place(named(new QPushButton("Сменить пароль администратора", this), "sButton9"), 8,
                     strip, 240, 27);
    sButton7 =
        place(named(new QPushButton("Сбросить пароль", this), "sButton7"), 528, strip, 130, 27);
    sButton8 =
        place(named(new QPushButton("Сбросить прогресс", this), "sButton8"), 664, strip, 140, 27);
    sButton6 = place(named(new QPushButton("Статистика", this), "sButton6"), 810, strip, 119, 27);
    sButton6->setShortcut(QKeySequence("Ctrl+T"));
    sButton6->setToolTip("Вопросы, результаты класса и тренажёр (Ctrl+T)");
    sButton7->setToolTip("Задать выбранному ученику новый пароль");
    sButton8->setToolTip("Прогресс 0 и оценки стёрты; попытки остаются в журнале");
    // Between the administrator's button and the learner's, on the same strip.
    sLabel11 =
        label(this, "sLabel11", "Зачёт экзамена от", sButton9->geometry().right() + 10, strip + 6);
    sSpinEdit1 = place(named(new QSpinBox(this), "sSpinEdit1"), sLabel11->geometry().right() + 6,
                       strip + 2, 52, 23);
    // The skin draws no arrows on a spin box's buttons: typed, or Up and Down, instead.
    sSpinEdit1->setButtonSymbols(QAbstractSpinBox::NoButtons);
    sSpinEdit1->setRange(Testing::kPassRight, Testing::kExamQuestions);
    sSpinEdit1->setValue(Testing::kPassRight);
    // Saved when the value is settled (arrows, Enter, leaving the box), not at each digit.
    sSpinEdit1->setKeyboardTracking(false);
    sSpinEdit1->setAccessibleName("Зачёт экзамена от стольких верных ответов из 40");
    sSpinEdit1->setToolTip(
        "Экзамен сдан, если верных ответов не меньше этого числа (из 40). Случайные ответы дают "
        "6 верных в большинстве попыток.");
    sLabel11->setBuddy(sSpinEdit1);
    sLabel12 = label(this, "sLabel12", "верных", sSpinEdit1->geometry().right() + 6, strip + 6);
    // No room is left on the strip: beside the bank's buttons, in the learners' group.
    sButton10 = place(named(new QPushButton("Класс", sGroupBox2), "sButton10"), 295, 480, 98, 25);
    sButton10->setShortcut(QKeySequence("Ctrl+K"));
    sButton10->setToolTip("Все ученики и все тесты в одной таблице (Ctrl+K)");
    connect(sButton10, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton10Click));
    connect(sSpinEdit1, &QSpinBox::valueChanged, this,
            guard(this, &Ttestredaktor::sSpinEdit1Change));
    connect(sButton6, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton6Click));
    connect(sButton7, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton7Click));
    connect(sButton8, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton8Click));
    connect(sButton9, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton9Click));
}

void Ttestredaktor::sButton9Click() {
    TNewPassword dlg("Сменить пароль администратора", true, this);
    if (dlg.exec() != QDialog::Accepted) return;
    Database& db = DM->ADOConnection_base;
    if (!AdminPassword::check(db, dlg.edOld->text())) {
        Msg::info("Старый пароль введён неверно. Пароль администратора не изменён.");
        return;
    }
    try {
        AdminPassword::set(db, dlg.edNew->text());
    } catch (const AppError& e) {
        throw AppError("Пароль администратора не изменён: " + e.text());
    }
    Msg::info("Пароль администратора изменён");
}

void Ttestredaktor::sButton6Click() {
    if (!StatisticsWindow) {
        StatisticsWindow = new TStatistics(this);
        StatisticsWindow->openQuestion = [this](qint64 id) { openQuestion(id); };
    }
    StatisticsWindow->refresh();
    StatisticsWindow->Show();
}

void Ttestredaktor::sSpinEdit1Change() {
    Testing::setExamPassMark(DM->ADOConnection_base, sSpinEdit1->value());
    if (StatisticsWindow && StatisticsWindow->isVisible()) StatisticsWindow->refresh();
    if (ClassWindow && ClassWindow->isVisible()) ClassWindow->refresh();
}

void Ttestredaktor::showEvent(QShowEvent* e) {
    // Another administrator's copy may have changed it meanwhile.
    Guard::run([this] {
        const QSignalBlocker quiet(sSpinEdit1);
        sSpinEdit1->setValue(Testing::examPassMark(DM->ADOConnection_base));
    });
    TForm::showEvent(e);
}

void Ttestredaktor::sButton10Click() {
    if (!ClassWindow) ClassWindow = new TClassWindow(this);
    ClassWindow->refresh();
    ClassWindow->Show();
}
