// The import of a question file into the bank: the file, its format, encoding and chapter,
// a preview of every question found and every problem by line, then one transaction.
#pragma once

#include <QDialog>
#include <QVector>

#include "exchange/Exchange.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class Database;

class TBankImport : public QDialog {
    Q_OBJECT
public:
    TBankImport(Database& db, QWidget* parent = nullptr);

    QLineEdit* fileEdit;
    QPushButton* chooseButton;
    QComboBox* formatBox;    // Aiken, GIFT, Moodle XML
    QComboBox* encodingBox;  // detected, UTF-8, CP1251
    QComboBox* chapterBox;   // from the file's categories, or 1 … 9 for the whole file
    QTreeWidget* previewList;
    QLabel* summaryLabel;
    QPushButton* importButton;
    QPushButton* cancelButton;

    // Opens the dialog afresh, empty; tests then set the file with setFile.
    void start();
    // The file as if chosen: the format follows its extension, the preview is read.
    void setFile(const QString& path);
    // Reads the file again with the dialog's choices and fills the preview.
    void preview();
    // The questions ticked in the preview, in file order.
    QVector<Exchange::Question> chosen() const;

    int stored() const { return stored_; }  // how many the last import added

Q_SIGNALS:
    void imported(int count);

private:
    void chooseButtonClick();
    void importButtonClick();

    Database& db_;
    Exchange::ReadResult read_;
    QStringList duplicates_;
    int stored_ = 0;
};
