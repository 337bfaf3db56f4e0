// What the robustness tests do through the program's own windows: a registration typed
// into the registration window, and the boxes it showed.
#pragma once

#include <QTest>

#include "accounts/Unit3.h"
#include "app/Unit1.h"
#include "support/TestEnv.h"

// Fills the registration window (no intro) and presses "Зарегистрировать"; returns the
// boxes that this click showed.
inline QList<Msg::Box> registerAs(TestEnv& env, const QString& login) {
    Main->Show();
    Registration->Show();
    Registration->sEdit1->setText("Ольга");
    Registration->sEdit2->setText("Иванова");
    Registration->sEdit3->setText("ИТ-31");
    Registration->sEdit4->setText(login);
    Registration->sEdit5->setText("пароль-" + login);
    Registration->sCheckBox1->setChecked(false);
    const qsizetype before = env.boxes.size();
    click(Registration->sButton1);
    return env.boxes.mid(before);
}

inline QString boxesText(const QList<Msg::Box>& boxes) {
    QStringList s;
    for (const Msg::Box& b : boxes) s << b.caption + ": " + b.text;
    return s.join(" | ");
}
