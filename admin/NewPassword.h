// The dialog in which the administrator types a new password twice (and, for the
// administrator's own, the old one first). It only asks; the caller stores the hash.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TNewPassword : public QDialog {
    Q_OBJECT
public:
    // `learner` names whose password it is (empty: the administrator's own).
    TNewPassword(const QString& caption, bool askOld, QWidget* parent, const QString& learner = {});

    QLabel* lblWho = nullptr;  // "Ученик: …", only for a learner's password

    QLabel* lblOld = nullptr;
    QLineEdit* edOld = nullptr;  // only when the old password is asked
    QLabel* lblNew;
    QLineEdit* edNew;
    QLabel* lblRepeat;
    QLineEdit* edRepeat;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // What is wrong with the typed texts ("" when they will do): both new ones the same, not
    // empty, no control characters.
    static QString problem(const QString& typed, const QString& repeated);

protected:
    void accept() override;  // refuses, with a box, while problem() names something
};
