// The window "Поиск по учебнику": a query, the pages found with a snippet each, best first;
// pages of chapters not yet open are marked and lead to the access page.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>

#include "search/Index.h"
#include "widgets/Form.h"

class TBookSearch : public TForm {
    Q_OBJECT
public:
    // `open` shows a page in the textbook, marking the words found there.
    using Open = std::function<void(int page, const QStringList& words)>;
    TBookSearch(Open open, QWidget* parent);

    QLineEdit* query;
    QPushButton* findButton;
    QLabel* status;
    QListWidget* results;

    // What an item of the results holds besides its title (Qt::DisplayRole).
    enum Role { PageRole = Qt::UserRole, SnippetRole, WordsRole, ClosedRole };
    static constexpr const char* kClosed = "глава ещё закрыта";

    // Shows the window with `text` in the query, looked up when not empty.
    void showFor(const QString& text);

    void findButtonClick();
    void queryReturn();
    void resultsActivated();  // opens the current result

private:
    Open open_;
    Search::Index index_;
    QString shown_;     // the query the results are for
    int progress_ = 0;  // and the chapters open then
};
