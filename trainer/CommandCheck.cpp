// The trainer's answer check: shell words, the task's option rules, and the comparison.
#include "trainer/CommandCheck.h"

#include <QRegularExpression>
#include <algorithm>

namespace Trainer {

namespace {

// Characters whose meaning quoting takes away; a quoted one is marked so it stays distinct.
const QString kSpecial = QStringLiteral("~*?[]{}$`\\|&;<>()!#");
// Characters that end a word and make one of their own when unquoted.
const QString kOperator = QStringLiteral("|&;<>()");
// Two-character operators the shell reads as one.
const QStringList kPairs = {"||", "&&", ";;", ">>", "<<", "<&", ">&", "&>", "|&", ">|"};

// Tab and newline fall in this range too, so shellWords() refuses a line that holds one and needs
// only the space as a word separator.
bool isControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

// An empty string is not a number, and only the ASCII digits count.
bool allDigits(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// An operator word: only operator characters, after an optional descriptor number ("2>").
bool isOperatorWord(const QString& w) {
    int i = 0;
    while (i < w.size() && w[i].isDigit()) ++i;
    // Digits alone, or an empty word, are an ordinary argument. A quoted operator fails the loop
    // below, because the backslash put in front of it is not in kOperator.
    if (i == w.size()) return false;
    for (; i < w.size(); ++i)
        if (!kOperator.contains(w[i])) return false;
    return true;
}

// Gathers the words of one line for shellWords(). inWord is kept apart from cur because a word can
// exist without characters: '' must give an empty word, while two spaces in a row must give none.
struct WordBuilder {
    QStringList words;
    QString cur;
    bool inWord = false;
    bool quoted = false;  // some character of `cur` came from quoting

    void literal(QChar c) {
        // ~ and # mean something only at the start of a word: "^#" is the same word as ^#.
        const bool startOnly = c == QLatin1Char('~') || c == QLatin1Char('#');
        // The backslash is itself in kSpecial, so a literal one is doubled and cannot be taken for
        // a mark: '*' gives \* while '\*' gives \\\*.
        if (kSpecial.contains(c) && (!startOnly || cur.isEmpty())) cur += QLatin1Char('\\');
        cur += c;
        inWord = quoted = true;
    }
    void plain(QChar c) {
        cur += c;
        inWord = true;
    }
    void end() {
        if (inWord) words << cur;
        cur.clear();
        inWord = quoted = false;
    }
};

}  // namespace

// Tokens may come in any order and may repeat: the letters of a second flags=, value= or extra=
// are appended to the earlier ones. A malformed same= or long-option token is dropped like an
// unknown one.
CommandRules CommandRules::parse(const QString& accept) {
    CommandRules r;
    static const QRegularExpression space(QStringLiteral("[ \\t\\r]+"));
    const QStringList lines = accept.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) r.also << lines[i].trimmed();
    for (const QString& t : lines.value(0).split(space, Qt::SkipEmptyParts)) {
        if (t == QLatin1String("oldstyle")) {
            r.oldStyle = true;
        } else if (t == QLatin1String("sudo")) {
            r.sudo = true;
        } else if (t.startsWith(QLatin1String("extra="))) {
            r.extra += t.mid(6);
        } else if (t.startsWith(QLatin1String("same="))) {
            // "same=Rr" has seven characters, so t[5] is R, t[6] is r, and R is stored as meaning
            // r.
            if (t.size() == 7 && t[5] != t[6]) r.same.insert(t[5], t[6]);
        } else if (t.startsWith(QLatin1String("flags="))) {
            r.flags += t.mid(6);
        } else if (t.startsWith(QLatin1String("value="))) {
            r.values += t.mid(6);
        } else if (t.startsWith(QLatin1String("--"))) {
            const int eq = t.indexOf(QLatin1String("=-"));
            // In "--lines=-n" eq is 7 and the size is 10, so "--lines" maps to n. The two tests
            // demand a name after the dashes and exactly one letter after "=-".
            if (eq > 2 && eq + 3 == t.size()) r.longs.insert(t.left(eq), t[eq + 2]);
        }
    }
    return r;
}

// One pass from left to right. Each branch leaves i on the last character it used, since the loop
// adds one more. Quotes do not end a word, so a'b'c comes out as the single word abc.
std::optional<QStringList> shellWords(const QString& line) {
    if (line.size() > maxCommandLength) return std::nullopt;
    if (std::any_of(line.begin(), line.end(), isControl)) return std::nullopt;

    WordBuilder b;
    const int n = line.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char(' ')) {
            b.end();
        } else if (c == QLatin1Char('\'')) {
            const int close = line.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0) return std::nullopt;
            b.inWord = true;  // '' is an empty word
            for (int j = i + 1; j < close; ++j) b.literal(line[j]);
            i = close;
        } else if (c == QLatin1Char('"')) {
            int j = i + 1;
            b.inWord = true;
            for (; j < n && line[j] != QLatin1Char('"'); ++j) {
                const QChar d = line[j];
                // Inside double quotes a backslash escapes only $, `, " and \. Before another
                // character it stands for itself, so "\n" keeps both characters and becomes \\n.
                if (d == QLatin1Char('\\') && j + 1 < n &&
                    QStringLiteral("$`\"\\").contains(line[j + 1])) {
                    b.literal(line[++j]);
                } else if (d == QLatin1Char('$') || d == QLatin1Char('`')) {
                    b.plain(d);  // still expanded inside double quotes
                } else {
                    b.literal(d);
                }
            }
            if (j >= n) return std::nullopt;
            i = j;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= n) return std::nullopt;
            b.literal(line[++i]);
        } else if (kOperator.contains(c)) {
            QString op(c);
            // The longer operator is tried first, otherwise ">>" would fall apart into two ">"
            // words.
            if (i + 1 < n && kPairs.contains(op + line[i + 1])) op += line[++i];
            // Only unquoted digits touching a redirection are its descriptor: "2>f" gives 2> and
            // f, "2 >f" gives 2, > and f, and "echo 2|wc" keeps 2 as an argument.
            if (b.inWord && !b.quoted && allDigits(b.cur) &&
                (op[0] == QLatin1Char('<') || op[0] == QLatin1Char('>'))) {
                op.prepend(b.cur);  // 2> : a redirection of descriptor 2, not the word 2
                b.cur.clear();
                b.inWord = false;
            }
            b.end();
            b.words << op;
        } else {
            b.plain(c);
        }
    }
    b.end();
    return b.words;
}

// Works in two passes: the first rewrites long options and the old-style group into seg, the
// second sorts the short options. Only the words before the first operator take part, so whatever
// follows a pipe has to match word for word.
QStringList canonicalWords(const QStringList& words, const CommandRules& rules) {
    if (words.isEmpty()) return words;
    int segEnd = 1;
    while (segEnd < words.size() && !isOperatorWord(words[segEnd])) ++segEnd;

    // Long options become their short ones.
    QStringList seg{words[0]};
    bool optionsOver = false;
    for (int i = 1; i < segEnd; ++i) {
        const QString& w = words[i];
        if (w == QLatin1String("--")) optionsOver = true;
        if (optionsOver || !w.startsWith(QLatin1String("--")) || w.size() == 2) {
            seg << w;
            continue;
        }
        const int eq = w.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? w : w.left(eq);
        const auto it = rules.longs.constFind(name);
        // An undeclared long option, or a flag given a value, is some other word.
        if (it == rules.longs.constEnd() || (eq >= 0 && !rules.values.contains(*it)))
            seg << w;
        else if (eq < 0)
            seg << QStringLiteral("-") + *it;
        else
            seg << QStringLiteral("-") + *it << w.mid(eq + 1);
    }

    // tar czf: an option group without its dash, when every letter of it is declared.
    if (rules.oldStyle && seg.size() > 1 && !seg[1].startsWith(QLatin1Char('-')) &&
        std::all_of(seg[1].begin(), seg[1].end(),
                    [&](QChar c) { return rules.flags.contains(c) || rules.values.contains(c); }))
        seg[1].prepend(QLatin1Char('-'));

    QStringList out;
    if (!rules.parsesOptions()) {
        out = seg;
    } else {
        QString flags;
        QList<std::pair<QChar, QString>> valued;
        QStringList rest;
        optionsOver = false;
        for (int i = 1; i < seg.size(); ++i) {
            const QString& w = seg[i];
            if (w == QLatin1String("--")) optionsOver = true;
            // A lone "-" is an operand, not an empty option group. Long options that the first
            // pass left alone also stay among the other words.
            if (optionsOver || w.size() < 2 || w[0] != QLatin1Char('-') ||
                w[1] == QLatin1Char('-')) {
                rest << w;
                continue;
            }
            // A group of short options: all of them declared, or the word stays as it is.
            QString groupFlags;
            // The group's findings are held here and in groupFlags until the whole word is known
            // to be declared, so an undeclared letter leaves no half-read group in flags or
            // valued.
            std::optional<std::pair<QChar, QString>> value;
            bool known = true;
            bool tookNext = false;
            // The loop stops once a value is found, because the rest of the word belongs to it.
            // With flags=r and value=n, "-rn5" is the flag r and n with 5, while in "-nr" the r is
            // the value of n.
            for (int j = 1; j < w.size() && known && !value; ++j) {
                const QChar c = w[j];
                if (rules.values.contains(c)) {
                    QString v = w.mid(j + 1);
                    if (v.isEmpty()) {
                        if (i + 1 >= seg.size()) {
                            known = false;
                            break;
                        }
                        // The next word is the value even when it begins with a dash; tookNext
                        // then makes the outer loop step over it.
                        v = seg[i + 1];
                        tookNext = true;
                    }
                    value = std::make_pair(c, v);
                } else if (rules.extra.contains(c)) {
                    // changes nothing for the task
                } else if (rules.flags.contains(c) || rules.same.contains(c)) {
                    groupFlags += rules.same.value(c, c);
                } else {
                    known = false;
                }
            }
            if (!known) {
                rest << w;
                continue;
            }
            // A repeated flag counts once, so "-l -l" equals "-l".
            for (QChar c : groupFlags)
                if (!flags.contains(c)) flags += c;
            if (value) valued << *value;
            if (tookNext) ++i;
        }
        std::sort(flags.begin(), flags.end());
        // Different letters in any order; the same letter twice keeps its order (grep -e).
        std::stable_sort(valued.begin(), valued.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // With flags=cz, value=f and oldstyle, "tar czf a.tgz dir" comes out as tar, -cz, -f,
        // a.tgz, dir, the same as "tar -f a.tgz -zc dir".
        out << seg[0];
        if (!flags.isEmpty()) out << QStringLiteral("-") + flags;
        for (const auto& [c, v] : valued) out << QStringLiteral("-") + c << v;
        out << rest;
    }
    for (int i = segEnd; i < words.size(); ++i) out << words[i];
    return out;
}

bool commandMatches(const QString& typed, const QString& expected, const QString& accept) {
    const auto t = shellWords(typed);
    const auto e = shellWords(expected);
    if (!t || !e || t->isEmpty() || e->isEmpty()) return false;
    const CommandRules rules = CommandRules::parse(accept);
    QStringList typedWords = *t;
    // A leading sudo is dropped only if something follows it and the expected command has none
    // itself; otherwise it takes part in the comparison.
    if (rules.sudo && typedWords.size() > 1 && typedWords[0] == QLatin1String("sudo") &&
        e->value(0) != QLatin1String("sudo"))
        typedWords.removeFirst();
    const QStringList mine = canonicalWords(typedWords, rules);
    if (mine == canonicalWords(*e, rules)) return true;
    // An alternative that cannot be split into words is passed over and the next one is still
    // tried.
    for (const QString& other : rules.also) {
        const auto o = shellWords(other);
        if (o && !o->isEmpty() && mine == canonicalWords(*o, rules)) return true;
    }
    return false;
}

}  // namespace Trainer
