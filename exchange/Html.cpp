// HTML question texts reduced to plain text, and plain text written as HTML.
#include <QHash>
#include <QRegularExpression>

#include "exchange/Reading.h"

namespace Exchange::Detail {

namespace {

QString entity(const QString& name) {
    static const QHash<QString, QString> named = {
        {"amp", "&"},    {"lt", "<"},    {"gt", ">"},    {"quot", "\""}, {"apos", "'"},
        {"nbsp", " "},   {"laquo", "«"}, {"raquo", "»"}, {"mdash", "—"}, {"ndash", "–"},
        {"hellip", "…"}, {"copy", "©"},  {"ldquo", "“"}, {"rdquo", "”"}, {"bdquo", "„"},
        {"lsquo", "‘"},  {"rsquo", "’"}, {"times", "×"}, {"minus", "−"}, {"deg", "°"},
        {"shy", ""},
    };
    if (name.startsWith('#')) {
        bool ok = false;
        const uint code = name.startsWith("#x", Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                     : name.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    return named.value(name);
}

bool isBreakTag(const QString& tag) {
    static const QStringList breaks = {"/p",  "/div", "/li", "/tr", "/h1", "/h2", "/h3", "/h4",
                                       "/h5", "/h6",  "p",   "div", "li",  "tr",  "hr"};
    return breaks.contains(tag);
}

}  // namespace

int imagesIn(const QString& html) {
    static const QRegularExpression img(R"(<img\b)", QRegularExpression::CaseInsensitiveOption);
    int n = 0;
    for (auto it = img.globalMatch(html); it.hasNext(); it.next()) ++n;
    return n;
}

QString htmlToText(const QString& html, bool keepNewlines) {
    QString out;
    out.reserve(html.size());
    bool space = false;  // a run of white space is waiting to be written
    auto put = [&](QChar c) {
        if (space && !out.isEmpty() && !out.endsWith('\n')) out += ' ';
        space = false;
        out += c;
    };
    auto newline = [&] {
        while (out.endsWith(' ')) out.chop(1);
        space = false;
        out += '\n';
    };
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (c == '<') {
            const qsizetype end = html.indexOf('>', i);
            if (end < 0) {
                put(c);
                continue;
            }
            const QString raw = html.mid(i + 1, end - i - 1).trimmed().toLower();
            i = end;
            if (raw.startsWith("!")) continue;  // comments, declarations
            const bool closing = raw.startsWith('/');
            QString tag = closing ? raw.mid(1) : raw;
            static const QRegularExpression nameEnd(R"([\s/])");
            const qsizetype stop = tag.indexOf(nameEnd);
            if (stop >= 0) tag.truncate(stop);
            if (closing) tag.prepend('/');
            // A <br> always breaks; a block tag only where the text has no break yet.
            if (tag == "br" || (isBreakTag(tag) && !out.isEmpty() && !out.endsWith('\n')))
                newline();
            continue;
        }
        if (c == '&') {
            const qsizetype end = html.indexOf(';', i);
            if (end > i + 1 && end - i <= 10) {
                const QString e = entity(html.mid(i + 1, end - i - 1));
                if (!e.isNull()) {
                    for (QChar ch : e) put(ch);
                    i = end;
                    continue;
                }
            }
            put(c);
            continue;
        }
        if (c == '\n' && keepNewlines) {
            newline();
            continue;
        }
        if (c.isSpace()) {
            space = true;
            continue;
        }
        put(c);
    }
    QStringList lines = out.split('\n');
    for (QString& l : lines) l = l.trimmed();
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    while (!lines.isEmpty() && lines.first().isEmpty()) lines.removeFirst();
    return lines.join('\n');
}

QString textToHtml(const QString& text) {
    QString html = text.toHtmlEscaped();
    html.replace('\n', "<br>");
    return html;
}

}  // namespace Exchange::Detail
