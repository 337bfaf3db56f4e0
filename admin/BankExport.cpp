// The export dialog: what to take out of the bank, in which format, into which file.
#include "admin/BankExport.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "data/Database.h"
#include "data/Errors.h"
#include "exchange/Exchange.h"
#include "exchange/Store.h"
#include "ui/Guard.h"
#include "ui/Messages.h"

namespace {

template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

const Exchange::Format kFormats[] = {Exchange::Format::Aiken, Exchange::Format::Gift,
                                     Exchange::Format::MoodleXml};
const char* const kSuffixes[] = {"txt", "gift", "xml"};

}  // namespace

TBankExport::TBankExport(Database& db, QWidget* parent) : QDialog(parent), db_(db) {
    setObjectName("BankExport");
    setWindowTitle("Экспорт вопросов");
    setModal(true);

    scopeBox = named(new QComboBox(this), "scopeBox");
    scopeBox->addItem("Весь банк");
    for (int i = 1; i < Exchange::kExamChapter; ++i) scopeBox->addItem(QString("Глава %1").arg(i));
    scopeBox->addItem("Глава 9 (экзамен)");
    formatBox = named(new QComboBox(this), "formatBox");
    formatBox->addItems({"Aiken", "GIFT", "Moodle XML"});
    formatBox->setCurrentIndex(1);
    fileEdit = named(new QLineEdit(this), "fileEdit");
    fileEdit->setAccessibleName("Файл для выгрузки");  // its label stands before a row
    chooseButton = named(new QPushButton("Выбрать…", this), "chooseButton");
    noteLabel = named(new QLabel(this), "noteLabel");
    noteLabel->setWordWrap(true);
    exportButton = named(new QPushButton("Выгрузить", this), "exportButton");
    exportButton->setDefault(true);
    cancelButton = named(new QPushButton("Отмена", this), "cancelButton");

    fileEdit->setAccessibleName("Файл для выгрузки");
    auto* form = new QFormLayout;
    form->addRow("Что выгрузить:", scopeBox);
    form->addRow("Формат:", formatBox);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(chooseButton);
    form->addRow("Файл:", fileRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    buttons->addWidget(cancelButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(noteLabel);
    all->addStretch(1);
    all->addLayout(buttons);
    resize(560, sizeHint().height());

    connect(chooseButton, &QPushButton::clicked, this,
            guard(this, &TBankExport::chooseButtonClick));
    connect(exportButton, &QPushButton::clicked, this,
            guard(this, &TBankExport::exportButtonClick));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(formatBox, &QComboBox::currentIndexChanged, this,
            guard(this, &TBankExport::formatChanged));
}

void TBankExport::start() {
    formatChanged();
    open();
}

void TBankExport::formatChanged() {
    const int f = formatBox->currentIndex();
    noteLabel->setText(f == 0 ? "Aiken не хранит главы и страницы учебника: при импорте такого "
                                "файла главу выбирают для всего файла."
                              : "Главы записываются категориями, страницы учебника — метками "
                                "page-N.");
    // The file's suffix follows the format unless the administrator typed another.
    const QString file = fileEdit->text();
    if (file.isEmpty()) {
        fileEdit->setText(QDir::home().filePath(QString("вопросы.") + kSuffixes[f]));
        return;
    }
    const QFileInfo info(file);
    for (const char* s : kSuffixes)
        if (info.suffix() == s) {
            fileEdit->setText(info.path() + "/" + info.completeBaseName() + "." + kSuffixes[f]);
            break;
        }
}

void TBankExport::chooseButtonClick() {
    const QString path =
        QFileDialog::getSaveFileName(this, "Куда выгрузить вопросы", fileEdit->text());
    if (!path.isEmpty()) fileEdit->setText(path);
}

void TBankExport::exportButtonClick() {
    const QString file = fileEdit->text().trimmed();
    if (file.isEmpty()) {
        Msg::info("Укажите файл, в который выгрузить вопросы.");
        return;
    }
    const int chapter = scopeBox->currentIndex();  // 0: the whole bank
    const QVector<Exchange::Question> bank = Exchange::loadBank(db_, chapter);
    if (bank.isEmpty()) {
        Msg::info(chapter ? QString("В главе %1 нет вопросов: выгружать нечего.").arg(chapter)
                          : QString("Банк вопросов пуст: выгружать нечего."));
        return;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(Exchange::write(bank, kFormats[formatBox->currentIndex()])) < 0 || !out.commit())
        throw AppError(QString("Не удалось записать файл %1: нет доступа к папке или места на "
                               "диске. Ничего не выгружено.")
                           .arg(QDir::toNativeSeparators(file)));
    accept();
    Msg::info(QString("Выгружено вопросов: %1 в файл %2.")
                  .arg(bank.size())
                  .arg(QDir::toNativeSeparators(file)));
}
