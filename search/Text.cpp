// Visible text of a page, tokens and their Snowball stems.
#include "search/Text.h"

#include <libstemmer.h>

#include <QHash>
#include <QSet>

namespace Search {

namespace {

// Tags that do not break a line: their text runs on with its neighbours ("<b>ls</b> -l").
const QSet<QString>& inlineTags() {
    static const QSet<QString> tags = {"a",   "abbr", "b",    "code",  "em",   "i",
                                       "kbd", "mark", "samp", "small", "span", "strong",
                                       "sub", "sup",  "u",    "var",   "s",    "q"};
    return tags;
}

QString entity(const QString& name) {
    static const QHash<QString, QString> named = {
        {"amp", "&"},    {"lt", "<"},    {"gt", ">"},    {"quot", "\""},  {"apos", "'"},
        {"nbsp", " "},   {"mdash", "—"}, {"ndash", "–"}, {"laquo", "«"},  {"raquo", "»"},
        {"hellip", "…"}, {"copy", "©"},  {"shy", ""},    {"thinsp", " "}, {"bull", "•"},
        {"rarr", "→"},   {"larr", "←"},  {"times", "×"}, {"minus", "−"},  {"deg", "°"}};
    if (name.startsWith('#')) {
        bool ok = false;
        const uint code = name.startsWith("#x", Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                     : name.mid(1).toUInt(&ok);
        if (!ok || code == 0 || code > 0x10FFFF) return {};
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    return named.value(name, QString());
}

// The text between tags, with entities decoded.
void appendText(QString& out, QStringView raw) {
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '&') {
            const qsizetype semi = raw.indexOf(';', i);
            if (semi > i && semi - i <= 10) {
                const QString decoded = entity(raw.mid(i + 1, semi - i - 1).toString());
                if (!decoded.isNull()) {
                    out += decoded;
                    i = semi;
                    continue;
                }
            }
        }
        out += raw[i];
    }
}

// Runs of blanks become one space, blank lines one line break, lines are trimmed.
QString tidy(const QString& s) {
    QString out;
    out.reserve(s.size());
    bool space = false, newline = false;
    for (QChar c : s) {
        if (c == '\n') {
            newline = true;
            space = false;
        } else if (c.isSpace()) {
            space = true;
        } else {
            if (newline && !out.isEmpty())
                out += '\n';
            else if (space && !out.isEmpty() && !newline)
                out += ' ';
            newline = space = false;
            out += c;
        }
    }
    return out;
}

struct Stemmers {
    sb_stemmer* russian = sb_stemmer_new("russian", "UTF_8");
    sb_stemmer* english = sb_stemmer_new("english", "UTF_8");
    ~Stemmers() {
        sb_stemmer_delete(russian);
        sb_stemmer_delete(english);
    }
};

bool cyrillic(QChar c) {
    return c.script() == QChar::Script_Cyrillic;
}

}  // namespace

PageText visibleText(const QString& html) {
    PageText page;
    QString body;
    // Text outside <body> (the head) is not shown, except the title; script, style and nav never.
    bool inHead = false, inTitle = false;
    QString skipUntil;  // a closing tag that ends a skipped element
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        if (html[i] != '<') {
            qsizetype next = html.indexOf('<', i);
            if (next < 0) next = n;
            if (skipUntil.isEmpty()) {
                if (inTitle)
                    appendText(page.title, QStringView(html).mid(i, next - i));
                else if (!inHead)
                    appendText(body, QStringView(html).mid(i, next - i));
            }
            i = next;
            continue;
        }
        if (html.mid(i, 4) == "<!--") {
            const qsizetype end = html.indexOf("-->", i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        qsizetype end = html.indexOf('>', i);
        if (end < 0) end = n;
        const QString tag = html.mid(i + 1, end - i - 1);
        i = end + 1;
        const bool closing = tag.startsWith('/');
        qsizetype k = closing ? 1 : 0;
        qsizetype start = k;
        while (k < tag.size() && (tag[k].isLetterOrNumber() || tag[k] == '-')) ++k;
        const QString name = tag.mid(start, k - start).toLower();
        if (!skipUntil.isEmpty()) {
            if (closing && name == skipUntil) skipUntil.clear();
            continue;
        }
        // A page's way on ("К тесту по главе 1 →") is no part of what it teaches.
        if (name == "script" || name == "style" || name == "svg" || name == "template" ||
            name == "nav") {
            if (!closing && !tag.endsWith('/')) skipUntil = name;
            continue;
        }
        if (name == "head") {
            inHead = !closing;
        } else if (name == "title") {
            inTitle = !closing;
        } else if (name == "body") {
            inHead = false;
        }
        if (!inlineTags().contains(name)) body += '\n';
    }
    page.title = tidy(page.title);
    page.body = tidy(body);
    return page;
}

QString stem(const QString& word) {
    static Stemmers stemmers;
    bool ru = false;
    for (QChar c : word)
        if (cyrillic(c)) {
            ru = true;
            break;
        }
    sb_stemmer* s = ru ? stemmers.russian : stemmers.english;
    const QByteArray utf8 = word.toUtf8();
    const sb_symbol* out =
        sb_stemmer_stem(s, reinterpret_cast<const sb_symbol*>(utf8.constData()), int(utf8.size()));
    if (!out) return word;
    return QString::fromUtf8(reinterpret_cast<const char*>(out), sb_stemmer_length(s));
}

QVector<Token> tokens(const QString& text) {
    QVector<Token> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // A word starts at a letter or digit and goes on over letters, digits and the marks
        // that sit on them (a stress accent).
        auto letter = [&](qsizetype j) {
            const QChar c = text[j];
            if (c.isHighSurrogate() && j + 1 < n)
                return QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, text[j + 1]));
            return c.isLetterOrNumber();
        };
        auto inWord = [&](qsizetype j) { return letter(j) || text[j].isMark(); };
        if (!letter(i)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        QString word;
        while (i < n && inWord(i)) {
            const QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < n) {
                word += text.mid(i, 2);
                i += 2;
                continue;
            }
            if (!c.isMark()) word += c;
            ++i;
        }
        word = word.toLower();
        word.replace(QChar(0x0451), QChar(0x0435));  // ё is е
        out.append({stem(word), int(start), int(i - start)});
    }
    return out;
}

}  // namespace Search
