// The learner's own password after a temporary one.
#include "accounts/OwnPassword.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "data/Accounts.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "ui/Guard.h"
#include "ui/Messages.h"

// Asks for a new password twice and stores it for one account once the pair passes the rule.
// askIfTemporary decides whether the dialog is needed and runs it modally; the OK button leads to
// accept(), which checks the pair with problem(), saves, and only then closes. Cancel closes the
// dialog with nothing written, and the caller carries on either way.
TOwnPassword::TOwnPassword(qint64 account, QWidget* parent) : QDialog(parent), account_(account) {
    setObjectName("OwnPassword");
    setWindowTitle("Новый пароль");
    auto* form = new QFormLayout(this);
    form->addRow(
        new QLabel("Вы вошли с временным паролем учителя. Задайте свой (не короче 8 "
                   "знаков):",
                   this));
    edNew = new QLineEdit(this);
    edNew->setObjectName("edNew");
    edRepeat = new QLineEdit(this);
    edRepeat->setObjectName("edRepeat");
    for (QLineEdit* e : {edNew, edRepeat}) e->setEchoMode(QLineEdit::Password);
    edNew->setAccessibleName("Новый пароль");
    edRepeat->setAccessibleName("Повтор нового пароля");
    form->addRow("Новый пароль", edNew);
    form->addRow("Повтор", edRepeat);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, guard([this] { accept(); }));
    connect(buttons, &QDialogButtonBox::rejected, this, guard([this] { reject(); }));
}

// Length is tested before equality, so a pair that fails both gets the length message: "abc" with
// "abd" is too short, "abcdefgh" with "abcdefgi" does not match. Exactly 8 passes. size() counts
// UTF-16 units, so a character outside the basic plane counts as two.
QString TOwnPassword::problem(const QString& typed, const QString& repeated) {
    if (typed.size() < 8) return "Пароль должен быть не короче 8 знаков";
    if (typed != repeated) return "Новый пароль и его повтор не совпадают";
    return QString();
}

// Overrides the dialog's own accept so that a bad pair returns early and leaves both fields as
// typed for correction.
void TOwnPassword::accept() {
    const QString p = problem(edNew->text(), edRepeat->text());
    if (!p.isEmpty()) {
        Msg::info(p);
        return;
    }
    // A refusal of the server's reaches the error box through the guard; the dialog stays.
    Accounts::changeOwnPassword(DM->ADOConnection_base, account_, edNew->text(),
                                PasswordHash::make(edNew->text()));
    // Must come last: it closes the dialog with the Accepted result, which askIfTemporary takes as
    // proof that the password was changed.
    QDialog::accept();
}

namespace OwnPassword {
void askIfTemporary(QWidget* parent, qint64 id) {
    if (!Accounts::mustChangePassword(DM->ADOConnection_base, id)) return;
    // exec() blocks until the dialog closes, so the sign-in that called this resumes only after
    // the learner has answered.
    TOwnPassword dlg(id, parent);
    if (dlg.exec() == QDialog::Accepted) Msg::info("Пароль изменён");
}
}  // namespace OwnPassword
