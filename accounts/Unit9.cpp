// The profile window: every control follows seach, the row of the last login look-up.
#include "accounts/Unit9.h"

#include <QHeaderView>

#include "accounts/Buttons.h"
#include "data/Unit6.h"
#include "review/Repetition.h"
#include "testing/Record.h"
#include "ui/Guard.h"
#include "ui/Session.h"
#include "ui/Windows.h"

Instance<TInfoprof, Win::Infoprof> Infoprof;

namespace {
QLabel* label(QWidget* parent, const QString& name, const QString& text, int l, int t, int w,
              int h) {
    auto* lb = place(new QLabel(text, parent), l, t, w, h);
    lb->setObjectName(name);
    return lb;
}
}  // namespace

TInfoprof::TInfoprof(QWidget* parent)
    : TForm("Infoprof", "Информация о профиле", 734, 159, TForm::Frame::Dialog,
            TForm::Position::Desktop, parent) {
    bindInstance(this, Infoprof, Win::Infoprof);
    DataSource* src = DM ? DM->DataSource2 : nullptr;

    sStickyLabel2 = label(this, "sStickyLabel2", "Фамилия", 96, 9, 49, 13);
    sStickyLabel1 = label(this, "sStickyLabel1", "Имя ", 295, 9, 25, 13);
    sStickyLabel3 = label(this, "sStickyLabel3", "Группа", 489, 9, 35, 13);

    sDBEdit2 = place(new TDBEdit("sDBEdit2", src, "Surname", this), 96, 24, 185, 21);
    sDBEdit1 = place(new TDBEdit("sDBEdit1", src, "Name", this), 295, 24, 178, 21);
    sDBEdit3 = place(new TDBEdit("sDBEdit3", src, "Group", this), 489, 24, 121, 21);
    for (TDBEdit* e : {sDBEdit1, sDBEdit2, sDBEdit3}) e->setReadOnly(true);

    QVector<GridColumn> cols;
    for (int i = 1; i <= 8; ++i)
        cols.push_back({"g" + QString::number(i), "Глава " + QString::number(i), 64});
    cols.push_back({"exam", "Экзамен", 64});
    cols.push_back({"commands_record", "Очки по командам", 115});
    TDBGrid::Options opts;
    opts.titles = true;
    opts.indicator = true;
    opts.readOnly = true;
    sDBGrid1 = place(new TDBGrid("sDBGrid1", src, cols, opts, this), 8, 56, 721, 65);
    sDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    sButton1 = place(plainButton(new QPushButton("ОК", this), "sButton1"), 320, 128, 75, 25);
    connect(sButton1, &QPushButton::clicked, this, guard(this, &TInfoprof::sButton1Click));
    // Beside OK, in the free space of the bottom row.
    sButton2 = place(plainButton(new QPushButton("История", this), "sButton2"), 410, 128, 75, 25);
    connect(sButton2, &QPushButton::clicked, this, guard(this, &TInfoprof::sButton2Click));
    sButton3 =
        place(plainButton(new QPushButton("Повторение", this), "sButton3"), 500, 128, 130, 25);
    sButton3->setToolTip("Повторение ошибок, назначенных на сегодня");
    connect(sButton3, &QPushButton::clicked, this, guard(this, &TInfoprof::sButton3Click));

    // The trainer's best beside its last score, in the free space left of OK.
    bestLabel = label(this, "bestLabel", "", 8, 134, 300, 16);
    bestLabel->hide();

    // Reading order: the fields left to right, the marks, then ОК.
    setTabOrder(sDBEdit2, sDBEdit1);
    setTabOrder(sDBEdit1, sDBEdit3);
    setTabOrder(sDBEdit3, sDBGrid1);
    setTabOrder(sDBGrid1, sButton1);
    setTabOrder(sButton1, sButton2);
    setTabOrder(sButton2, sButton3);
    sDBEdit1->setAccessibleName("Имя");
    sDBEdit2->setAccessibleName("Фамилия");
    sDBEdit3->setAccessibleName("Группа");
    sDBGrid1->setAccessibleName("Оценки");
    sDBGrid1->setAccessibleDescription("Баллы по главам, за экзамен и очки командного тренажёра");
    sButton2->setAccessibleDescription("Мои результаты: попытки и графики");
}

void TInfoprof::showEvent(QShowEvent* e) {
    Guard::run([this] {
        const std::optional<int> best =
            Record::bestScore(DM->ADOConnection_base, Session::current().user.user_id);
        bestLabel->setText(best ? Record::bestText(*best) : QString());
        bestLabel->setVisible(best.has_value());
    });
    TForm::showEvent(e);
    Guard::run([this] { refreshRepetition(); });
}

void TInfoprof::sButton1Click() {
    hide();
}

void TInfoprof::sButton2Click() {
    Windows::ask(Windows::requests().showHistory);
}

void TInfoprof::sButton3Click() {
    Windows::ask(Windows::requests().showRepetition);
    refreshRepetition();
}

void TInfoprof::refreshRepetition() {
    const CurrentUser& u = Session::current().user;
    const int due = u.user_id > 0 && DM
                        ? Repetition::dueCount(DM->ADOConnection_base, u.user_id, u.progress,
                                               QDateTime::currentDateTimeUtc())
                        : 0;
    sButton3->setText(due > 0 ? QString("Повторение (%1)").arg(due) : QString("Повторение"));
    sButton3->setAccessibleName(QString("Повторение, на сегодня заданий: %1").arg(due));
}
