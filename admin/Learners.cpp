// The administration window's learners: the accounts grid, the selected learner's marks,
// the filter, and the learner's password and progress reset.
#include <functional>

#include "admin/Filters.h"
#include "admin/FormPlacing.h"
#include "admin/NewPassword.h"
#include "admin/Unit10.h"
#include "data/AccountChanges.h"
#include "data/Accounts.h"
#include "data/Errors.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "ui/Guard.h"
#include "ui/Messages.h"

using FormPlacing::label;
using FormPlacing::named;
using FormPlacing::stickyLabel;

void Ttestredaktor::buildUsers() {
    sGroupBox2 = place(named(new QGroupBox("Пользователи", this), "sGroupBox2"), 528, 8, 401, 609);
    QWidget* g = sGroupBox2;
    DataSource* src = DM->DSaccounts;

    sDBGrid1 = place(
        new TDBGrid("sDBGrid1", src,
                    {{"Name", "Имя", 150}, {"Surname", "Фамилия", 180}, {"Group", "Группа", 80}},
                    TDBGrid::Options{}, g),
        16, 24, 369, 113);
    sDBNavigator2 =
        place(new TDBNavigator("sDBNavigator2", src,
                               {TDBNavigator::First, TDBNavigator::Prior, TDBNavigator::Next,
                                TDBNavigator::Last, TDBNavigator::Delete, TDBNavigator::Refresh},
                               false, g),
              72, 144);
    // Refresh re-reads the marks view too: the detail view re-reads itself whenever its
    // master is refreshed, so marks written during the run show without a restart.

    sLabel2 = label(g, "sLabel2", "Учетные данные пользователя", 112, 176, 161);
    sDBEdit1 = place(new TDBEdit("sDBEdit1", src, "Name", g), 112, 200, 161, 21);
    sDBEdit2 = place(new TDBEdit("sDBEdit2", src, "Surname", g), 112, 232, 161, 21);
    sDBEdit3 = place(new TDBEdit("sDBEdit3", src, "Group", g), 112, 264, 161, 21);
    sStickyLabel1 = stickyLabel(g, "sStickyLabel1", "Имя", sDBEdit1);
    sStickyLabel2 = stickyLabel(g, "sStickyLabel2", "Фамилия", sDBEdit2);
    sStickyLabel3 = stickyLabel(g, "sStickyLabel3", "Группа", sDBEdit3);

    sLabel1 = label(g, "sLabel1", "Успеваемасть по результатам тестирования изученных глав:", 40,
                    304, 316);
    QVector<GridColumn> marks;
    for (int i = 1; i <= 8; ++i)
        marks.push_back({QString("g%1").arg(i), QString("Глава %1").arg(i), 45});
    TDBGrid::Options ro;
    ro.readOnly = true;
    sDBGrid2 = place(new TDBGrid("sDBGrid2", DM->DataSource1, marks, ro, g), 8, 328, 385, 41);
    sLabel3 = label(g, "sLabel3", "Оценки представлены в баллах по каждой главе", 64, 400, 252);

    sDBEdit4 = place(new TDBEdit("sDBEdit4", src, "exam", g), 224, 432, 57, 21);
    sStickyLabel4 = stickyLabel(g, "sStickyLabel4", "Экзаменационные баллы", sDBEdit4);
    for (TDBEdit* e : {sDBEdit1, sDBEdit2, sDBEdit3, sDBEdit4}) e->setReadOnly(true);
    sDBGrid1->setAccessibleName("Пользователи");
    sDBGrid2->setAccessibleName("Оценки по главам");
    const std::pair<QLabel*, TDBEdit*> edits[] = {{sStickyLabel1, sDBEdit1},
                                                  {sStickyLabel2, sDBEdit2},
                                                  {sStickyLabel3, sDBEdit3},
                                                  {sStickyLabel4, sDBEdit4}};
    for (const auto& [l, e] : edits) {
        l->setBuddy(e);
        e->setAccessibleName(l->text());
    }

    sButton1 =
        place(named(new QPushButton("Вывод данных в MS Exel", g), "sButton1"), 104, 544, 185, 25);
    sButton3 = place(named(new QPushButton("Главное меню", g), "sButton3"), 104, 576, 89, 25);
    sButton2 = place(named(new QPushButton("Выход", g), "sButton2"), 200, 576, 89, 25);
    // Beside the export, in the free space of its row.
    sButton11 = place(named(new QPushButton("Сохранить…", g), "sButton11"), 295, 544, 98, 25);
    sButton11->setToolTip(
        "Сохранить как…: книгу с оценками или только оценки в CSV для "
        "электронного журнала");
    connect(sButton11, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton11Click));
    connect(sButton1, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton1Click));
    connect(sButton2, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton2Click));
    connect(sButton3, &QPushButton::clicked, this, guard(this, &Ttestredaktor::sButton3Click));

    // The filter sits on the group's title line, the one free strip above its grid.
    sEdit1 = place(named(new QLineEdit(sGroupBox2), "sEdit1"), 110, 2, 275, 20);
    sEdit1->setPlaceholderText("Найти: фамилия, имя, логин или группа");
    sEdit1->setAccessibleName("Найти ученика");
    sEdit1->setClearButtonEnabled(true);
    sortable(sDBGrid1);
    connect(sEdit1, &QLineEdit::textChanged, this, guard(this, &Ttestredaktor::sEdit1Change));
}

void Ttestredaktor::sEdit1Change() {
    Table* t = DM->accounts;
    t->SetFilter(Filters::containing(*t, Filters::learnerFields(), sEdit1->text()));
}

namespace {
// The selected learner's key and name, after any pending change of the row is saved.
struct Learner {
    qint64 id = 0;
    QString name;
};

bool selectedLearner(Learner& l) {
    Table* t = DM->accounts;
    if (!t->Active() || t->RecNo() < 0 || t->RecordCount() == 0) {
        Msg::info("Выберите ученика в списке");
        return false;
    }
    if (t->State() == DsState::Edit || t->State() == DsState::Insert) t->Post();
    l.id = t->FieldByName("ID").AsInteger();
    l.name =
        (t->FieldByName("Surname").AsString() + " " + t->FieldByName("Name").AsString()).trimmed();
    if (l.name.isEmpty()) l.name = QString("ID %1").arg(l.id);
    return true;
}

// An account deleted meanwhile is an error; the grid shows the change either way.
void changed(bool done, const Learner& l) {
    if (!done)
        throw AppError(
            QString("Учётная запись «%1» не найдена: её удалили. Обновите список.").arg(l.name));
    DM->accounts->Refresh();
}
}  // namespace

void Ttestredaktor::sButton7Click() {
    Learner l;
    if (!selectedLearner(l)) return;
    TNewPassword dlg("Сбросить пароль", false, this, l.name);
    if (dlg.exec() != QDialog::Accepted) return;
    Database& db = DM->ADOConnection_base;
    // The password is a temporary one: the learner replaces it at the next sign-in, so
    // that afterwards only they know their password.
    if (!Msg::confirm(QString("Сбросить пароль ученика «%1»? Новый пароль временный: при "
                              "следующем входе ученик задаст свой.")
                          .arg(l.name)))
        return;
    const QString typed = dlg.edNew->text();
    bool done = false;
    {
        Transaction tr(db);
        done = AccountChanges::setPasswordHash(db, l.id, PasswordHash::make(typed));
        // The learner's own server login takes the password with the stored hash, and the
        // old one stops working at once.
        if (done && db.isServer()) Accounts::setServerPassword(db, l.id, typed, true);
        if (done && !db.isServer()) Accounts::markTemporary(db, l.id);
        tr.commit();
    }
    changed(done, l);
    Msg::info(QString("Пароль ученика «%1» изменён").arg(l.name));
}

void Ttestredaktor::sButton8Click() {
    Learner l;
    if (!selectedLearner(l)) return;
    if (!Msg::confirm(QString("Сбросить прогресс ученика «%1»? Прогресс станет 0, оценки за главы "
                              "и экзамен будут стёрты. Попытки останутся в журнале.")
                          .arg(l.name)))
        return;
    changed(AccountChanges::resetProgress(DM->ADOConnection_base, l.id), l);
    Msg::info(QString("Прогресс ученика «%1» сброшен").arg(l.name));
}
