// The review window "Разбор теста": a learner's finished attempts, and for the one chosen
// each question as it was shown, the learner's choice and a link to the page to re-read.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <functional>

#include "testing/Record.h"
#include "widgets/Form.h"

// The answers' text: a link followed is handed to `onLink` (guarded), never loaded as a
// document.
class TReviewText : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    std::function<void(const QUrl&)> onLink;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
};

class TReview : public TForm {
    Q_OBJECT
public:
    explicit TReview(QWidget* parent = nullptr);

    QLabel* Label1;
    QListWidget* attemptList;
    QLabel* summary;
    TReviewText* answersView;
    QPushButton* closeButton;

    // Reads the signed-in learner's attempts and shows the latest.
    void open();
    // One learner's attempts as that learner sees them, for the teacher: the latest of
    // `test` chosen (0: the latest of all), the learner named in the caption.
    void openFor(int accountId, int test, const QString& who);
    void attemptListChange();
    void answersViewAnchorClicked(const QUrl& link);

    // The review of one attempt as HTML: a passed one shows every right answer, a failed
    // one only which answers were wrong and the pages to re-read.
    static QString attemptHtml(const Record::Attempt& a, const QVector<Record::Answer>& answers);
    static QString attemptCaption(const Record::Attempt& a);
    // "21.12.2026 14:05" in local time, from the stored UTC text.
    static QString localTime(const QString& utc);

private:
    QVector<Record::Attempt> attempts_;
    void fill(int accountId, int test);
};
