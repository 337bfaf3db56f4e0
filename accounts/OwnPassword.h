// The dialog in which a learner who signed in with a temporary password sets their own.
#pragma once

#include <QDialog>

class QLineEdit;

class TOwnPassword : public QDialog {
    Q_OBJECT
public:
    explicit TOwnPassword(qint64 account, QWidget* parent = nullptr);
    QLineEdit* edNew = nullptr;
    QLineEdit* edRepeat = nullptr;
    // The message for a typed pair that will not do; empty when it will.
    static QString problem(const QString& typed, const QString& repeated);

public Q_SLOTS:
    void accept() override;

private:
    qint64 account_;
};

namespace OwnPassword {
// After a sign-in of account `id` with a temporary password: asks for the learner's own
// until one is set or the learner declines (then asked again at the next sign-in).
void askIfTemporary(QWidget* parent, qint64 id);
}  // namespace OwnPassword
