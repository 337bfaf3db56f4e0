// The search: reading the query, looking it up in the index, ranking and snippets.
#include "search/Index.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <algorithm>

namespace Search {

namespace {

const QString kUnavailable = QStringLiteral("Поиск недоступен: ");
constexpr int kFormat = 1;

bool isOpenQuote(QChar c) {
    return c == '"' || c == QChar(0x00AB) || c == QChar(0x201C) || c == QChar(0x201E);
}
bool isCloseQuote(QChar c) {
    return c == '"' || c == QChar(0x00BB) || c == QChar(0x201D) || c == QChar(0x201C);
}

QStringList stemsOf(const QString& text) {
    QStringList out;
    for (const Token& t : tokens(text)) out << t.stem;
    return out;
}

// Where each occurrence of the term starts among the tokens.
QVector<int> occurrences(const QVector<Token>& toks, const Term& term) {
    QVector<int> at;
    const int k = int(term.stems.size());
    for (int j = 0; j + k <= toks.size(); ++j) {
        int m = 0;
        while (m < k && toks[j + m].stem == term.stems[m]) ++m;
        if (m == k) at << j;
    }
    return at;
}

// A piece of the body's line around [from, to), cut at spaces, with "…" where it was cut.
QString snippetAround(const QString& body, int from, int to) {
    constexpr int kBefore = 60, kAfter = 140;
    const int lineStart = int(body.lastIndexOf('\n', from > 0 ? from - 1 : 0)) + 1;
    int lineEnd = int(body.indexOf('\n', to));
    if (lineEnd < 0) lineEnd = int(body.size());
    int a = std::max(lineStart, from - kBefore);
    int b = std::min(lineEnd, to + kAfter);
    if (a > lineStart) {
        const int space = int(body.indexOf(' ', a));
        if (space >= 0 && space < from) a = space + 1;
    }
    if (b < lineEnd) {
        const int space = int(body.lastIndexOf(' ', b));
        if (space > to) b = space;
    }
    QString s = body.mid(a, b - a).trimmed();
    if (a > lineStart) s.prepend(QChar(0x2026));
    if (b < lineEnd) s.append(QChar(0x2026));
    return s;
}

}  // namespace

Query parse(const QString& text) {
    Query q;
    if (text.size() > kMaxQueryLength) {
        q.problem =
            QStringLiteral("Слишком длинный запрос: не больше %1 знаков").arg(kMaxQueryLength);
        return q;
    }
    // Pieces: quoted phrases, and words between blanks. A lone quote runs to the end.
    struct Piece {
        QString text;
        bool quoted;
    };
    QVector<Piece> pieces;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i].isSpace()) {
            ++i;
        } else if (isOpenQuote(text[i])) {
            qsizetype j = i + 1;
            while (j < n && !isCloseQuote(text[j])) ++j;
            pieces.append({text.mid(i + 1, j - i - 1), true});
            i = j + 1;
        } else {
            qsizetype j = i;
            while (j < n && !text[j].isSpace() && !isOpenQuote(text[j])) ++j;
            pieces.append({text.mid(i, j - i), false});
            i = j;
        }
    }
    bool lastWasWord = false;
    for (const Piece& p : pieces) {
        const QStringList stems = stemsOf(p.text);
        if (stems.isEmpty()) continue;
        // An option belongs to the command before it: "ls -l" is the phrase "ls l".
        if (!p.quoted && p.text.startsWith('-') && lastWasWord)
            q.terms.last().stems += stems;
        else
            q.terms.append({stems});
        lastWasWord = !p.quoted;
    }
    // The same term twice asks nothing more.
    QVector<Term> unique;
    for (const Term& t : q.terms) {
        const bool seen = std::any_of(unique.begin(), unique.end(),
                                      [&](const Term& u) { return u.stems == t.stems; });
        if (!seen) unique.append(t);
    }
    q.terms = unique;
    if (q.terms.isEmpty())
        q.problem = QStringLiteral("Введите слово или фразу для поиска");
    else if (q.terms.size() > kMaxTerms)
        q.problem = QStringLiteral("Слишком много слов в запросе: не больше %1").arg(kMaxTerms);
    return q;
}

QString matchExpression(const QVector<Term>& terms) {
    QStringList parts;
    for (const Term& t : terms) {
        QString phrase = t.stems.join(' ');
        phrase.replace('"', "\"\"");
        parts << '"' + phrase + '"';
    }
    return parts.join(" AND ");
}

Index::~Index() {
    close();
}

QString Index::fileIn(const QString& root) {
    return root + "/content/search.idx";
}

void Index::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    pages_.clear();
}

bool Index::fail(const QString& why) {
    close();
    error_ = kUnavailable + why;
    return false;
}

bool Index::open(const QString& file) {
    close();
    error_.clear();
    if (!QFileInfo(file).isFile()) return fail("нет файла индекса " + file);
    // Read-only: the file is installed with the content and nobody writes it.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return fail("не удалось открыть файл индекса " + file);
    const QString damaged = "файл индекса " + file + " повреждён";
    auto scalar = [&](const char* sql, QString* out) {
        sqlite3_stmt* st = nullptr;
        bool ok = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK &&
                  sqlite3_step(st) == SQLITE_ROW;
        if (ok && out)
            *out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return ok;
    };
    QString check, format;
    if (!scalar("PRAGMA quick_check", &check) || check != "ok") return fail(damaged);
    if (!scalar("SELECT value FROM meta WHERE key = 'format'", &format)) return fail(damaged);
    if (format.toInt() != kFormat) return fail("файл индекса " + file + " другого формата");

    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT page, title, body FROM pages", -1, &st, nullptr) !=
        SQLITE_OK)
        return fail(damaged);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Stored s;
        s.title = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        s.body = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        pages_.insert(sqlite3_column_int(st, 0), s);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE || pages_.isEmpty()) return fail(damaged);
    // The full-text table itself: a query that touches its index.
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM fts WHERE fts MATCH 'a'", -1, &st, nullptr) !=
            SQLITE_OK ||
        sqlite3_step(st) != SQLITE_ROW) {
        sqlite3_finalize(st);
        return fail(damaged);
    }
    sqlite3_finalize(st);
    return true;
}

Index::Stored& Index::stored(int page) const {
    Stored& s = pages_[page];
    if (!s.tokenised) {
        s.titleTokens = tokens(s.title);
        s.bodyTokens = tokens(s.body);
        s.tokenised = true;
    }
    return s;
}

int Index::headingEnd(const Stored& s) {
    const int line = int(s.body.indexOf('\n'));
    if (line < 0 || s.titleTokens.isEmpty()) return 0;
    int n = 0;
    while (n < s.bodyTokens.size() && s.bodyTokens[n].start < line) ++n;
    if (n != s.titleTokens.size()) return 0;
    for (int i = 0; i < n; ++i)
        if (s.bodyTokens[i].stem != s.titleTokens[i].stem) return 0;
    return line + 1;
}

Answer Index::find(const QString& text) const {
    Answer a;
    if (!db_) {
        a.message = error_.isEmpty() ? kUnavailable + "индекс не открыт" : error_;
        return a;
    }
    const Query q = parse(text);
    if (!q.problem.isEmpty()) {
        a.message = q.problem;
        return a;
    }
    // Title words weigh ten times body words; the engine's rank is lower for better.
    static const char* sql =
        "SELECT rowid, bm25(fts, 10.0, 1.0) FROM fts WHERE fts MATCH ?1 ORDER BY 2, 1";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
        a.message = kUnavailable + "файл индекса повреждён";
        return a;
    }
    const QByteArray expr = matchExpression(q.terms).toUtf8();
    sqlite3_bind_text(st, 1, expr.constData(), int(expr.size()), SQLITE_TRANSIENT);
    struct Ranked {
        Hit hit;
        double rank;
    };
    QVector<Ranked> ranked;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int page = sqlite3_column_int(st, 0);
        if (!pages_.contains(page)) continue;
        const Stored& s = stored(page);
        Hit h{page, s.title, {}, {}, true};
        // A heading that repeats the title says nothing new: the snippet comes from below it
        // when the words occur there too.
        const int headEnd = headingEnd(s);
        int firstFrom = -1, firstTo = -1;
        // A phrase is marked as a whole ("ls -l", not every lone "l").
        auto addWords = [&](const QString& src, const QVector<Token>& toks, int at, int k) {
            const int from = toks[at].start;
            const QString w =
                src.mid(from, toks[at + k - 1].start + toks[at + k - 1].length - from);
            if (!h.words.contains(w, Qt::CaseInsensitive)) h.words << w;
        };
        for (const Term& t : q.terms) {
            const int k = int(t.stems.size());
            const QVector<int> inTitle = occurrences(s.titleTokens, t);
            if (inTitle.isEmpty()) h.inTitle = false;
            for (int at : inTitle) addWords(s.title, s.titleTokens, at, k);
            for (int at : occurrences(s.bodyTokens, t)) {
                addWords(s.body, s.bodyTokens, at, k);
                const int from = s.bodyTokens[at].start;
                const bool better =
                    firstFrom < 0 || (firstFrom < headEnd && from >= headEnd) ||
                    ((from >= headEnd) == (firstFrom >= headEnd) && from < firstFrom);
                if (better) {
                    firstFrom = from;
                    firstTo = s.bodyTokens[at + k - 1].start + s.bodyTokens[at + k - 1].length;
                }
            }
        }
        h.snippet = firstFrom >= headEnd ? snippetAround(s.body, firstFrom, firstTo)
                                         : snippetAround(s.body, headEnd, headEnd);
        ranked.append({h, sqlite3_column_double(st, 1)});
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        a.message = kUnavailable + "файл индекса повреждён";
        return a;
    }
    // Pages with every term in the title first, then the engine's rank.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& x, const Ranked& y) {
        return x.hit.inTitle > y.hit.inTitle;
    });
    for (const Ranked& r : ranked) a.hits << r.hit;
    return a;
}

}  // namespace Search
