// The textbook's search window: the query, the results list drawn as title and snippet.
#include "textbook/BookSearch.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include "textbook/PageMap.h"
#include "ui/Guard.h"
#include "ui/Session.h"

namespace {

// A result as two parts: the page title in bold, then up to two lines of its snippet (or
// the closed chapter's note, in grey).
class ResultDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row gets the same height whatever its text: three lines of the font plus 12 pixels.
    // paint() spends 10 of those on its 4 pixel margins above and below and the 2 pixel gap under
    // the title, so with a 13 pixel font a row is 51 high and needs 49. A change to the layout
    // there has to be matched here.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFontMetrics fm(option.font);
        return {option.rect.width(), fm.height() * 3 + 12};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);

        const bool selected = o.state & QStyle::State_Selected;
        const QPalette::ColorRole text = selected ? QPalette::HighlightedText : QPalette::Text;
        const QRect r = o.rect.adjusted(6, 4, -6, -4);
        const QFontMetrics fm(o.font);
        p->save();
        QFont bold = o.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(o.palette.color(text));
        const QString title = index.data(Qt::DisplayRole).toString();
        p->drawText(QRect(r.left(), r.top(), r.width(), fm.height()), Qt::AlignLeft,
                    QFontMetrics(bold).elidedText(title, Qt::ElideRight, r.width()));
        p->setFont(o.font);
        const QRect below(r.left(), r.top() + fm.height() + 2, r.width(), fm.height() * 2);
        if (index.data(TBookSearch::ClosedRole).toBool()) {
            QFont italic = o.font;
            italic.setItalic(true);
            p->setFont(italic);
            // Greyed out of the text's own colour, so it reads in a dark look too.
            QColor grey = o.palette.color(text);
            if (!selected) grey.setAlpha(150);
            p->setPen(grey);
            p->drawText(below, Qt::AlignLeft | Qt::AlignTop,
                        QString::fromUtf8(TBookSearch::kClosed));
        } else {
            p->setPen(o.palette.color(text));
            // Two lines at most; the second ends in an ellipsis when the snippet goes on.
            const QString s = index.data(TBookSearch::SnippetRole).toString();
            QTextLayout layout(s, o.font);
            layout.beginLayout();
            QString lines[2];
            int used = 0;
            for (int i = 0; i < 2; ++i) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(below.width());
                lines[i] = s.mid(line.textStart(), line.textLength());
                used = line.textStart() + line.textLength();
            }
            layout.endLayout();
            if (used < s.size())
                lines[1] = fm.elidedText(lines[1] + s.mid(used), Qt::ElideRight, below.width());
            p->drawText(QRect(below.left(), below.top(), below.width(), fm.height()), Qt::AlignLeft,
                        lines[0].trimmed());
            p->drawText(QRect(below.left(), below.top() + fm.height(), below.width(), fm.height()),
                        Qt::AlignLeft, lines[1].trimmed());
        }
        p->restore();
    }
};

}  // namespace

TBookSearch::TBookSearch(Open open, QWidget* parent)
    : TForm("BookSearch", "Поиск по учебнику", 460, 470, TForm::Frame::Dialog,
            TForm::Position::Desktop, parent),
      open_(std::move(open)) {
    auto* caption = place(new QLabel("Слово или фраза:", this), 12, 10);
    caption->setObjectName("Label1");
    query = place(new QLineEdit(this), 12, 30, 348, 25);
    query->setObjectName("query");
    query->setMaxLength(Search::kMaxQueryLength);
    query->setPlaceholderText("например: права доступа или \"ls -l\"");
    query->setClearButtonEnabled(true);
    caption->setBuddy(query);
    findButton = place(new QPushButton("Найти", this), 368, 30, 80, 25);
    findButton->setObjectName("findButton");
    // In a dialog an auto-default button also reacts to Enter, which would compete with
    // queryReturn().
    findButton->setAutoDefault(false);
    // Two lines: a message may name the index file with its folder.
    status = place(new QLabel(this), 12, 60, 436, 34);
    status->setObjectName("status");
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    results = place(new QListWidget(this), 12, 96, 436, 362);
    results->setObjectName("results");
    results->setAccessibleName("Найденные страницы");
    // The view does not take ownership of a delegate, so the list is made its parent to have it
    // deleted.
    results->setItemDelegate(new ResultDelegate(results));
    // Holds because sizeHint() ignores the index; the view may measure one row for them all.
    results->setUniformItemSizes(true);
    results->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    caption->setBuddy(query);
    query->setAccessibleName("Слово или фраза");
    results->setAccessibleName("Найденные страницы");
    results->setAccessibleDescription("Enter открывает выбранную страницу в учебнике");
    closeOnEscape();

    connect(findButton, &QPushButton::clicked, this, guard(this, &TBookSearch::findButtonClick));
    connect(query, &QLineEdit::returnPressed, this, guard(this, &TBookSearch::queryReturn));
    // Enter or a double-click: either makes the item current first.
    connect(results, &QListWidget::itemActivated, this,
            guard(this, &TBookSearch::resultsActivated));
}

// Searches only when needed: for a new, non-blank text, or when the user's progress differs from
// that of the last search. Otherwise the earlier results stay as they were.
void TBookSearch::showFor(const QString& text) {
    if (!text.trimmed().isEmpty() && text != shown_) {
        query->setText(text);
        findButtonClick();
    } else if (!shown_.isEmpty() && progress_ != Session::current().user.progress) {
        // A chapter opened since: the marks of the results change with it.
        query->setText(shown_);
        findButtonClick();
    }
    Show();
    query->setFocus();
    query->selectAll();
}

void TBookSearch::findButtonClick() {
    // The file is opened on the first search, and again after it was found missing.
    if (!index_.isOpen()) index_.open(Search::Index::fileIn(path));
    const Search::Answer a = index_.find(query->text());
    // showFor() and queryReturn() compare against this to tell whether the list already answers a
    // query.
    shown_ = query->text();
    results->clear();
    const int progress = progress_ = Session::current().user.progress;
    for (const Search::Hit& h : a.hits) {
        auto* item = new QListWidgetItem(h.title, results);
        const bool closed = !PageMap::isOpen(h.page, progress);
        item->setData(PageRole, h.page);
        item->setData(ClosedRole, closed);
        // What a closed chapter says stays behind its access page.
        item->setData(SnippetRole, closed ? QString() : h.snippet);
        // Without words, a closed page reaches open_ with an empty list.
        item->setData(WordsRole, closed ? QStringList() : h.words);
        item->setToolTip(closed ? h.title + " — " + kClosed : h.title);
    }
    if (!a.message.isEmpty())
        status->setText(a.message);
    else if (a.hits.isEmpty())
        status->setText("Ничего не найдено");
    else
        status->setText("Найдено страниц: " + QString::number(a.hits.size()));
    // Gives queryReturn() a current item: Enter on "chmod" searches, and a second Enter opens the
    // first result. With no results there is none, so Enter searches again.
    if (results->count() > 0) results->setCurrentRow(0);
}

void TBookSearch::queryReturn() {
    // Enter looks the query up; Enter again on the same query opens the chosen page.
    if (query->text() == shown_ && results->currentItem())
        resultsActivated();
    else
        findButtonClick();
}

void TBookSearch::resultsActivated() {
    QListWidgetItem* item = results->currentItem();
    if (!item) return;
    // Hiding keeps the list and shown_, so showFor() can bring the same results back.
    hide();
    // Both values are read from the item before open_ runs, so a new search started from there may
    // clear the list.
    open_(item->data(PageRole).toInt(), item->data(WordsRole).toStringList());
}
