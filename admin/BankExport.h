// The export of the question bank, whole or one chapter, to a file in one of the three
// exchange formats.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Database;

class TBankExport : public QDialog {
    Q_OBJECT
public:
    TBankExport(Database& db, QWidget* parent = nullptr);

    QComboBox* scopeBox;   // the whole bank, or chapter 1 … 9
    QComboBox* formatBox;  // Aiken, GIFT, Moodle XML
    QLineEdit* fileEdit;
    QPushButton* chooseButton;
    QLabel* noteLabel;
    QPushButton* exportButton;
    QPushButton* cancelButton;

    void start();  // opens the dialog afresh

private:
    void chooseButtonClick();
    void exportButtonClick();
    void formatChanged();

    Database& db_;
};
