// The textbook's search index: the learner's query read as words and phrases, stemmed as the
// pages were, looked up in the read-only index file; hits best first with a snippet each.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "search/Text.h"

struct sqlite3;

namespace Search {

// One thing the learner looks for: a word, or a phrase of several words in a row.
struct Term {
    QStringList stems;
};

// A query read as terms (every one must occur), or why it cannot be looked up.
struct Query {
    QVector<Term> terms;
    QString problem;
};
// Quotes ("…" or «…») make a phrase, as does a word joined by punctuation ("/etc/fstab") or
// a command with its option ("ls -l"); everything else the learner types is a plain word,
// never an instruction to the engine.
Query parse(const QString& text);
// The same terms as the engine's own query text.
QString matchExpression(const QVector<Term>& terms);

inline constexpr int kMaxQueryLength = 1000;
inline constexpr int kMaxTerms = 32;

struct Hit {
    int page;
    QString title;
    QString snippet;    // the text around the first hit in the body (or its start)
    QStringList words;  // the words and phrases of the page that matched, as written there
    bool inTitle;       // every term is in the title
};

// Hits, or a message for the learner ("Поиск недоступен: …" or a refused query).
struct Answer {
    QVector<Hit> hits;
    QString message;
};

// A page as the builder writes it.
struct Page {
    int page;
    QString title;
    QString body;
};
// Writes the index of the pages into `file` (replacing it), read-only; throws AppError.
void build(const QString& file, const QVector<Page>& pages);

class Index {
public:
    Index() = default;
    ~Index();
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    // The index shipped with the content under `root`.
    static QString fileIn(const QString& root);

    // Opens the file read-only and checks it; false with error() when it is missing or damaged.
    bool open(const QString& file);
    bool isOpen() const { return db_ != nullptr; }
    QString error() const { return error_; }
    int pageCount() const { return int(pages_.size()); }

    Answer find(const QString& query) const;

private:
    struct Stored {
        QString title;
        QString body;
        QVector<Token> titleTokens, bodyTokens;  // made when first needed
        bool tokenised = false;
    };
    bool fail(const QString& why);
    void close();
    Stored& stored(int page) const;
    // Where the body goes on after a first line that repeats the title (0 when it does not).
    static int headingEnd(const Stored& s);

    sqlite3* db_ = nullptr;
    QString error_;
    mutable QHash<int, Stored> pages_;
};

}  // namespace Search
