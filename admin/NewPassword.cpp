// The new-password dialog: masked edits, the two copies compared before it closes.
#include "admin/NewPassword.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "data/TypedText.h"
#include "ui/Guard.h"
#include "ui/Messages.h"

namespace {
QLineEdit* masked(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setMinimumWidth(200);
    return e;
}
}  // namespace

TNewPassword::TNewPassword(const QString& caption, bool askOld, QWidget* parent,
                           const QString& learner)
    : QDialog(parent) {
    setObjectName("NewPassword");
    setWindowTitle(learner.isEmpty() ? caption : caption + ": " + learner);
    setModal(true);
    auto* form = new QFormLayout;
    if (askOld) {
        edOld = masked(this, "edOld");
        lblOld = new QLabel("Старый пароль", this);
        form->addRow(lblOld, edOld);
    }
    edNew = masked(this, "edNew");
    edRepeat = masked(this, "edRepeat");
    lblNew = new QLabel("Новый пароль", this);
    lblRepeat = new QLabel("Новый пароль ещё раз", this);
    form->addRow(lblNew, edNew);
    form->addRow(lblRepeat, edRepeat);
    for (QLabel* l : {lblOld, lblNew, lblRepeat})
        if (l) l->setBuddy(l == lblOld ? edOld : l == lblNew ? edNew : edRepeat);

    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton("Отмена", this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOk, &QPushButton::clicked, this, guard([this] { accept(); }));
    connect(btnCancel, &QPushButton::clicked, this, guard([this] { reject(); }));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* v = new QVBoxLayout(this);
    if (!learner.isEmpty()) {
        // The caption may be cut by a narrow frame: the learner is named inside too.
        lblWho = new QLabel(QString("Ученик: <b>%1</b>").arg(learner.toHtmlEscaped()), this);
        lblWho->setObjectName("lblWho");
        lblWho->setTextFormat(Qt::RichText);
        v->addWidget(lblWho);
    }
    v->addLayout(form);
    v->addLayout(buttons);
    setFixedSize(sizeHint());
}

QString TNewPassword::problem(const QString& typed, const QString& repeated) {
    if (typed.isEmpty()) return "Введите новый пароль";
    if (typed != repeated) return "Новый пароль и его повтор не совпадают";
    return TypedText::problem("Новый пароль", typed);
}

void TNewPassword::accept() {
    const QString why = problem(edNew->text(), edRepeat->text());
    if (!why.isEmpty()) {
        Msg::info(why);
        edNew->setFocus();
        return;
    }
    QDialog::accept();
}
