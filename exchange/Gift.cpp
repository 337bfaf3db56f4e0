// GIFT, the multiple-choice part: "::title::", "//" comments, "$CATEGORY:", the answers in
// braces with "=" for the right one and "~" for the others, and the backslash escapes.
#include <QRegularExpression>

#include "exchange/Reading.h"

namespace Exchange {

namespace Detail {

namespace {

const QString kSpecial = "~=#{}:\\";

// The position of the first unescaped `ch` at or after `from`, or -1.
qsizetype findUnescaped(const QString& s, QChar ch, qsizetype from = 0) {
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
            continue;
        }
        if (s[i] == ch) return i;
    }
    return -1;
}

qsizetype findUnescaped(const QString& s, const QString& what, qsizetype from = 0) {
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
            continue;
        }
        if (s[i] == what[0] && QStringView(s).mid(i).startsWith(what)) return i;
    }
    return -1;
}

QString unescape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const QChar n = s[i + 1];
            if (n == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            // "\>" is how an answer's "->" is written, so it is not read as a pair to match.
            if (kSpecial.contains(n) || n == '>') {
                out += n;
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Strips a leading "[html]" / "[moodle]" / "[plain]" / "[markdown]" and reduces HTML.
QString plainText(QString s, int* images = nullptr) {
    s = s.trimmed();
    static const QRegularExpression marker(R"(^\[(html|moodle|plain|markdown)\])",
                                           QRegularExpression::CaseInsensitiveOption);
    QString kind;
    if (const auto m = s.startsWith('[') ? marker.match(s) : QRegularExpressionMatch();
        m.hasMatch()) {
        kind = m.captured(1).toLower();
        s = s.mid(m.capturedLength());
    }
    s = unescape(s);
    if (kind == "html") {
        if (images) *images += imagesIn(s);
        return htmlToText(s);
    }
    // The file's line breaks stay line breaks, as do its "\n" escapes; indentation goes.
    QStringList lines = s.split('\n');
    for (QString& l : lines) l = l.trimmed();
    return lines.join('\n').trimmed();
}

void readAnswers(const QString& body, Draft& d) {
    QString b = body.trimmed();
    const qsizetype general = findUnescaped(b, "####");
    if (general >= 0) b.truncate(general);
    b = b.trimmed();
    static const QRegularExpression trueFalse(R"(^(T|F|TRUE|FALSE)\s*(#.*)?$)",
                                              QRegularExpression::DotMatchesEverythingOption);
    if (b.isEmpty()) {
        d.refusal = "вопрос без вариантов ответа (эссе): в банке только выбор из вариантов";
        return;
    }
    if ((b[0] == 'T' || b[0] == 'F') && trueFalse.match(b).hasMatch()) {
        d.refusal = "вопрос «верно/неверно»: в банке только выбор из вариантов A–E";
        return;
    }
    if (b.startsWith('#')) {
        d.refusal = "числовой вопрос: в банке только выбор из вариантов A–E";
        return;
    }
    if (b[0] != '=' && b[0] != '~') {
        d.refusal = "ответы в { } должны начинаться со знаков = или ~";
        return;
    }
    // Cut at each unescaped = or ~ that opens an answer.
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b[i] == '\\') {
            ++i;
            continue;
        }
        if (b[i] == '=' || b[i] == '~') starts << i;
    }
    bool anyWrong = false;
    for (int k = 0; k < starts.size(); ++k) {
        const qsizetype from = starts[k];
        const qsizetype to = k + 1 < starts.size() ? starts[k + 1] : b.size();
        const bool equals = b[from] == '=';
        QString a = b.mid(from + 1, to - from - 1);
        if (findUnescaped(a, "->") >= 0) {
            d.refusal = "вопрос на соответствие: в банке только выбор из вариантов A–E";
            return;
        }
        bool right = equals;
        static const QRegularExpression weight(R"(^\s*%(-?\d+(?:\.\d+)?)%)");
        if (const auto w = a.contains('%') ? weight.match(a) : QRegularExpressionMatch();
            w.hasMatch()) {
            right = w.captured(1).toDouble() > 0;
            a = a.mid(w.capturedLength());
        }
        if (!equals) anyWrong = true;
        const qsizetype feedback = findUnescaped(a, QChar('#'));
        if (feedback >= 0) a.truncate(feedback);
        d.options << plainText(a, &d.images);
        d.right << right;
    }
    if (!anyWrong)
        d.refusal = "вопрос с кратким ответом (одни «=»): в банке только выбор из вариантов A–E";
}

}  // namespace

Parsed parseGift(const QString& text) {
    Parsed p;
    const QStringList lines = splitLines(text);
    QString category;
    bool sawBraces = false;
    // Blocks of lines between blank lines; a comment line can carry the page tag.
    int i = 0;
    while (i < lines.size()) {
        if (lines[i].trimmed().isEmpty()) {
            ++i;
            continue;
        }
        Draft d;
        QStringList body;
        int first = 0;
        for (; i < lines.size() && !lines[i].trimmed().isEmpty(); ++i) {
            const QString t = lines[i].trimmed();
            if (t.startsWith("//")) {
                static const QRegularExpression tag(R"(\[tag:([^\]]*)\])");
                for (const auto& m : tag.globalMatch(t))
                    if (const QVariant page = pageFromTag(m.captured(1)); !page.isNull())
                        d.page = page;
                if (const QVariant page = pageFromTag(t.mid(2)); !page.isNull()) d.page = page;
                continue;
            }
            if (t.startsWith("$CATEGORY:", Qt::CaseInsensitive)) {
                category = t.mid(10).trimmed();
                continue;
            }
            if (body.isEmpty()) first = i + 1;
            body << lines[i];
        }
        if (body.isEmpty()) continue;
        d.line = first;
        d.category = category;
        QString q = body.join('\n');
        // ::title:: comes first and is not part of the question.
        if (q.trimmed().startsWith("::")) {
            q = q.trimmed();
            const qsizetype end = findUnescaped(q, "::", 2);
            if (end >= 0) q = q.mid(end + 2);
        }
        const qsizetype open = findUnescaped(q, QChar('{'));
        if (open < 0) {
            d.refusal = "нет списка ответов в фигурных скобках";
            p.drafts << d;
            continue;
        }
        sawBraces = true;
        const qsizetype close = findUnescaped(q, QChar('}'), open + 1);
        if (close < 0) {
            if (i >= lines.size()) {
                p.error = QString(
                              "Файл обрывается: у вопроса из строки %1 не закрыта фигурная "
                              "скобка. Возможно, файл скопирован не целиком.")
                              .arg(first);
                return p;
            }
            d.refusal = "не закрыта фигурная скобка после ответов";
            p.drafts << d;
            continue;
        }
        const QString after = q.mid(close + 1).trimmed();
        if (!after.isEmpty()) {
            d.refusal =
                "ответы стоят в середине текста (пропущенное слово): в банке вопрос "
                "отдельно от вариантов";
            p.drafts << d;
            continue;
        }
        d.text = plainText(q.left(open), &d.images);
        readAnswers(q.mid(open + 1, close - open - 1), d);
        p.drafts << d;
    }
    if (!sawBraces) p.drafts.clear();  // not GIFT at all: said once by the caller
    return p;
}

}  // namespace Detail

namespace {

QString escape(const QString& s) {
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (Detail::kSpecial.contains(c) || (c == '>' && out.endsWith('-'))) out += '\\';
        out += c;
    }
    return out;
}

// A question's text is marked as plain text, so that the other platform shows it as it
// stands (and a text that opens like a comment or a format marker reads back as itself).
QString questionField(const QString& s) {
    return "[plain]" + escape(s);
}

// An answer takes the question's format; one that opens like a comment or a marker is
// marked too.
QString field(const QString& s) {
    static const QRegularExpression marker(R"(^\s*(//|\[(html|moodle|plain|markdown)\]))",
                                           QRegularExpression::CaseInsensitiveOption);
    return (marker.match(s).hasMatch() ? "[plain]" : "") + escape(s);
}

}  // namespace

QByteArray writeGift(const QVector<Question>& questions) {
    QString out = "// Банк вопросов Тривесты: выбор одного из вариантов A–E.\n\n";
    int category = -1;
    for (const Question& q : questions) {
        if (q.chapter != category) {
            category = q.chapter;
            out += "$CATEGORY: " + categoryName(category) + "\n\n";
        }
        if (!q.page.isNull()) out += "// [tag:" + Detail::pageTag(q.page) + "]\n";
        out += questionField(q.text) + " {\n";
        int last = kOptions - 1;
        while (last > 0 && q.options.value(last).isEmpty()) --last;
        for (int i = 0; i <= last; ++i)
            out += QString(q.right == QChar(char16_t('A' + i)) ? "\t=" : "\t~") +
                   field(q.options.value(i)) + "\n";
        out += "}\n\n";
    }
    return out.toUtf8();
}

}  // namespace Exchange
