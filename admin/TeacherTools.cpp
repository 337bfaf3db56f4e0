// The administration window's teacher's tools: the statistics and the administrator's own
// password, on the strip of buttons below the two groups.
#include "admin/FormPlacing.h"
#include "admin/NewPassword.h"
#include "admin/StatisticsWindow.h"
#include "admin/Unit10.h"
#include "data/AdminPassword.h"
#include "data/Errors.h"
#include "data/Unit6.h"
#include "ui/Guard.h"
#include "ui/Messages.h"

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
