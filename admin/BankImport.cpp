// The import dialog: a preview of the file's questions and problems, duplicates left
// unticked, and the ticked questions stored in one transaction.
#include "admin/BankImport.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "admin/KeptSize.h"
#include "data/Database.h"
#include "exchange/Store.h"
#include "ui/Guard.h"
#include "ui/Messages.h"
#include "widgets/Skin.h"

namespace {

enum Column { Take, Line, Chapter, Text, Answer, Note };
constexpr int kIndexRole = Qt::UserRole;

template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

QString oneLine(const QString& s, int max = 90) {
    const QString t = s.simplified();
    return t.size() > max ? t.left(max - 1) + "…" : t;
}

}  // namespace

TBankImport::TBankImport(Database& db, QWidget* parent) : QDialog(parent), db_(db) {
    setObjectName("BankImport");
    setWindowTitle("Импорт вопросов");
    setModal(true);
    resize(860, 520);
    setMinimumSize(640, 360);
    KeptSize::keep(this, "import_size");

    fileEdit = named(new QLineEdit(this), "fileEdit");
    fileEdit->setPlaceholderText("Файл с вопросами");
    chooseButton = named(new QPushButton("Выбрать…", this), "chooseButton");
    formatBox = named(new QComboBox(this), "formatBox");
    formatBox->addItems({"Aiken", "GIFT", "Moodle XML"});
    formatBox->setCurrentIndex(1);
    encodingBox = named(new QComboBox(this), "encodingBox");
    encodingBox->addItems({"Определить", "UTF-8", "CP1251 (Windows)"});
    chapterBox = named(new QComboBox(this), "chapterBox");
    chapterBox->addItem("Из категорий файла");
    for (int i = 1; i < Exchange::kExamChapter; ++i)
        chapterBox->addItem(QString("Глава %1").arg(i));
    chapterBox->addItem("Глава 9 (экзамен)");

    previewList = named(new QTreeWidget(this), "previewList");
    previewList->setHeaderLabels({"", "Строка", "Глава", "Вопрос", "Ответ", "Замечание"});
    previewList->setRootIsDecorated(false);
    previewList->setUniformRowHeights(true);
    previewList->header()->setStretchLastSection(true);
    previewList->setColumnWidth(Take, 30);
    previewList->setColumnWidth(Line, 55);
    previewList->setColumnWidth(Chapter, 50);
    previewList->setColumnWidth(Text, 410);
    previewList->setColumnWidth(Answer, 55);
    summaryLabel = named(new QLabel(this), "summaryLabel");
    summaryLabel->setWordWrap(true);
    importButton = named(new QPushButton("Добавить в банк", this), "importButton");
    cancelButton = named(new QPushButton("Отмена", this), "cancelButton");

    // The row captions are not buddies of these, so a screen reader needs their names.
    fileEdit->setAccessibleName("Файл с вопросами");
    formatBox->setAccessibleName("Формат");
    encodingBox->setAccessibleName("Кодировка");
    chapterBox->setAccessibleName("Глава");
    previewList->setAccessibleName("Вопросы из файла");
    previewList->setAccessibleDescription(
        "Отмеченные вопросы добавляются в банк; повторы вопросов банка не отмечены");

    // Enter in the file field shows the preview; only a click adds to the bank.
    for (QPushButton* b : {chooseButton, importButton, cancelButton}) b->setAutoDefault(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(chooseButton);
    auto* form = new QFormLayout;
    form->addRow("Файл:", fileRow);
    auto* choices = new QHBoxLayout;
    choices->addWidget(formatBox);
    choices->addSpacing(16);
    choices->addWidget(new QLabel("Кодировка:", this));
    choices->addWidget(encodingBox);
    choices->addSpacing(16);
    choices->addWidget(new QLabel("Глава:", this));
    choices->addWidget(chapterBox);
    choices->addStretch(1);
    form->addRow("Формат:", choices);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(summaryLabel, 1);
    buttons->addWidget(importButton);
    buttons->addWidget(cancelButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(previewList, 1);
    all->addLayout(buttons);

    connect(chooseButton, &QPushButton::clicked, this,
            guard(this, &TBankImport::chooseButtonClick));
    connect(importButton, &QPushButton::clicked, this,
            guard(this, &TBankImport::importButtonClick));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(fileEdit, &QLineEdit::editingFinished, this, guard(this, &TBankImport::preview));
    for (QComboBox* box : {formatBox, encodingBox, chapterBox})
        connect(box, &QComboBox::activated, this, guard(this, &TBankImport::preview));
    connect(previewList, &QTreeWidget::itemChanged, this, guard([this] {
                const int n = int(chosen().size());
                importButton->setEnabled(n > 0);
                importButton->setText(n ? QString("Добавить в банк (%1)").arg(n)
                                        : QString("Добавить в банк"));
            }));
}

void TBankImport::start() {
    fileEdit->clear();
    previewList->clear();
    read_ = {};
    duplicates_.clear();
    stored_ = 0;
    summaryLabel->setText("Выберите файл с вопросами в формате Aiken, GIFT или Moodle XML.");
    importButton->setEnabled(false);
    importButton->setText("Добавить в банк");
    open();
}

void TBankImport::setFile(const QString& path) {
    fileEdit->setText(path);
    // What the file holds decides; its extension only when the text does not tell.
    QFile f(path);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(qint64(64) * 1024) : QByteArray();
    const Exchange::Format guessed = Exchange::guessFormat(head, path);
    formatBox->setCurrentIndex(guessed == Exchange::Format::Aiken  ? 0
                               : guessed == Exchange::Format::Gift ? 1
                                                                   : 2);
    preview();
}

void TBankImport::chooseButtonClick() {
    const QString path =
        QFileDialog::getOpenFileName(this, "Файл с вопросами", fileEdit->text(),
                                     "Вопросы (*.txt *.gift *.xml *.aiken);;Все файлы (*)");
    if (!path.isEmpty()) setFile(path);
}

void TBankImport::preview() {
    const QSignalBlocker quiet(previewList);
    previewList->clear();
    duplicates_.clear();
    const Exchange::Format formats[] = {Exchange::Format::Aiken, Exchange::Format::Gift,
                                        Exchange::Format::MoodleXml};
    const Exchange::Encoding encodings[] = {Exchange::Encoding::Auto, Exchange::Encoding::Utf8,
                                            Exchange::Encoding::Cp1251};
    if (fileEdit->text().trimmed().isEmpty()) {
        read_ = {};
        summaryLabel->setText("Выберите файл с вопросами.");
        importButton->setEnabled(false);
        return;
    }
    read_ = Exchange::readFile(fileEdit->text().trimmed(), {formats[formatBox->currentIndex()],
                                                            encodings[encodingBox->currentIndex()],
                                                            chapterBox->currentIndex()});
    if (!read_.error.isEmpty()) {
        summaryLabel->setText(read_.error + " Ничего не будет добавлено.");
        importButton->setEnabled(false);
        importButton->setText("Добавить в банк");
        return;
    }
    duplicates_ = Exchange::findDuplicates(db_, read_.questions);

    // Questions and problems together, in the order of the file.
    struct Entry {
        int line, question, problem;
    };
    QVector<Entry> entries;
    for (int i = 0; i < read_.questions.size(); ++i)
        entries.push_back({read_.questions[i].line, i, -1});
    for (int i = 0; i < read_.problems.size(); ++i)
        entries.push_back({read_.problems[i].line, -1, i});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.line < b.line; });
    int dupCount = 0;
    for (const Entry& e : entries) {
        auto* item = new QTreeWidgetItem(previewList);
        item->setText(Line, QString::number(e.line));
        if (e.question >= 0) {
            const Exchange::Question& q = read_.questions[e.question];
            const bool dup = !duplicates_[e.question].isEmpty();
            dupCount += dup;
            item->setText(Chapter, QString::number(q.chapter));
            item->setText(Text, oneLine(q.text));
            item->setToolTip(Text, q.text);
            item->setText(Answer, q.right);
            QString note = dup ? "Повтор: " + duplicates_[e.question] : QString();
            if (!q.page.isNull())
                note += (note.isEmpty() ? "" : "; ") + QString("страница %1").arg(q.page.toInt());
            if (q.droppedImages > 0)
                note += (note.isEmpty() ? "" : "; ") +
                        QString("без картинок: убрано %1").arg(q.droppedImages);
            item->setText(Note, note);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Take, dup ? Qt::Unchecked : Qt::Checked);
            item->setToolTip(Take, "Добавить в банк");
            item->setData(Take, kIndexRole, e.question);
            if (dup)
                item->setForeground(Note,
                                    Skin::dark() ? QColor(240, 190, 90) : QColor(150, 110, 0));
        } else {
            const Exchange::Problem& p = read_.problems[e.problem];
            item->setText(Text, "Пропущен: " + p.text);
            item->setToolTip(Text, p.text);
            item->setData(Take, kIndexRole, -1);
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setForeground(Text, Skin::dark() ? QColor(255, 138, 128) : QColor(170, 30, 30));
        }
    }
    const int fresh = int(read_.questions.size()) - dupCount;
    summaryLabel->setText(QString("%1, %2: вопросов %3, повторов %4, с ошибками %5 (будут "
                                  "пропущены). Отмечено для добавления: %6.")
                              .arg(QFileInfo(fileEdit->text()).fileName(), read_.encoding)
                              .arg(read_.questions.size())
                              .arg(dupCount)
                              .arg(read_.problems.size())
                              .arg(fresh));
    // Where the questions go, when the teacher chose it over the file's categories.
    if (chapterBox->currentIndex() > 0)
        summaryLabel->setText(
            summaryLabel->text() +
            QString(" Все вопросы пойдут в %1, что бы ни говорили категории файла.")
                .arg(chapterBox->currentIndex() == 9
                         ? QString("экзамен (главу 9)")
                         : QString("главу %1").arg(chapterBox->currentIndex())));
    else if (std::any_of(
                 read_.problems.begin(), read_.problems.end(),
                 [](const Exchange::Problem& p) { return p.text.contains("не называет главу"); }))
        summaryLabel->setText(summaryLabel->text() +
                              " Вопросы, чья категория не называет главу, добавятся в главу, "
                              "выбранную в списке «Глава».");
    int pictures = 0;
    for (const Exchange::Question& q : read_.questions) pictures += q.droppedImages;
    if (pictures > 0)
        summaryLabel->setText(summaryLabel->text() +
                              QString(" Картинок в вопросах: %1 — в банк они не попадут, только "
                                      "текст.")
                                  .arg(pictures));
    importButton->setEnabled(fresh > 0);
    importButton->setText(fresh ? QString("Добавить в банк (%1)").arg(fresh)
                                : QString("Добавить в банк"));
}

QVector<Exchange::Question> TBankImport::chosen() const {
    QVector<Exchange::Question> out;
    for (int i = 0; i < previewList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = previewList->topLevelItem(i);
        const int index = item->data(Take, kIndexRole).toInt();
        if (index >= 0 && index < read_.questions.size() && item->checkState(Take) == Qt::Checked)
            out << read_.questions[index];
    }
    return out;
}

void TBankImport::importButtonClick() {
    const QVector<Exchange::Question> take = chosen();
    if (take.isEmpty()) return;
    Exchange::store(db_, take);  // all or none; a refusal reaches the error box
    stored_ = int(take.size());
    Q_EMIT imported(stored_);
    accept();
    Msg::info(QString("Добавлено в банк вопросов: %1.").arg(stored_));
}
