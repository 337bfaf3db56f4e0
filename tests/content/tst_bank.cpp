// The seed's question bank and trainer tasks: enough questions per chapter, each linked to a
// page that teaches it, fair answer letters and lengths, no question asked twice in other
// words, and trainer tasks whose accepted forms are well formed; mkbase builds all of it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <utility>

#include "data/Database.h"
#include "data/Settings.h"
#include "textbook/PageMap.h"
#include "trainer/CommandCheck.h"

namespace {

// The root is compiled in, so the tests read the seed of the source tree whatever the current
// directory is.
QString src(const QString& rel) {
    return QStringLiteral(TRIVESTA_SOURCE_DIR "/") + rel;
}

// A file that cannot be opened gives an empty list and no message. readBank then returns no
// questions and no error, so it is the count check in perFile that notices a missing file.
QStringList lines(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out = QString::fromUtf8(f.readAll()).split('\n');
    // With CRLF line ends the '\r' would otherwise stay in the last column of commands.tsv, whose
    // fields nobody trims.
    for (QString& l : out)
        if (l.endsWith('\r')) l.chop(1);
    return out;
}

// One block of a .questions file. `where` is "file:line" of the block's first key and goes into
// the failure messages; `f` holds the texts by key.
struct Question {
    QString where;
    QHash<QString, QString> f;
    // "ok" holds a capital letter while the options are keyed in lower case: "B" leads to f["b"].
    // Without an "ok" the result is an empty string.
    QString right() const { return f.value(f.value("ok").toLower()); }
};
}  // namespace
// The macro specialises a Qt template and must stand at global scope, so the unnamed namespace is
// closed before it and opened again after. The planted banks travel through a test data column of
// this type.
Q_DECLARE_METATYPE(Question)
namespace {

// Blocks of "key: text" split by blank lines; "#" comments; two-space continuation lines.
QList<Question> readBank(const QString& file, QString* error) {
    // A key outside this set is an error, so a misspelt one stops the reading instead of being
    // dropped unseen.
    static const QSet<QString> keys = {"glava", "page", "kind", "q", "a", "b", "c", "d", "e", "ok"};
    QList<Question> out;
    Question cur;
    QString last;
    const QStringList ls = lines(file);
    const QString name = QFileInfo(file).fileName();
    // The loop runs one step past the last line. That extra step sees an empty line, which stores
    // the last block even when the file does not end in a blank line.
    for (int i = 0; i <= ls.size(); ++i) {
        const QString l = i < ls.size() ? ls[i] : QString();
        // This comes before the blank-line check: a comment inside a block neither ends it nor
        // clears `last`, so a continuation line after the comment still joins the key above it.
        if (l.startsWith('#')) continue;
        if (l.trimmed().isEmpty()) {
            // Several blank lines in a row, or blank lines at the top, leave `cur` empty and add
            // nothing.
            if (!cur.f.isEmpty()) out << cur;
            cur = Question();
            last.clear();
            continue;
        }
        // Indented text belongs to the key above even if it looks like "a: text" itself. As the
        // first line of a block it has no key to join and goes on to the key check.
        if (l.startsWith("  ") && !last.isEmpty()) {
            cur.f[last] += "\n" + l.trimmed();
            continue;
        }
        // Only the first colon splits, so a text may contain colons of its own. A line with no
        // colon, or with one in front, gets an empty key and fails the check below.
        const int colon = l.indexOf(':');
        const QString key = colon > 0 ? l.left(colon).trimmed() : QString();
        // A key that repeats within a block usually means that the blank line between two
        // questions is gone; without this check the second question would overwrite the first. One
        // bad line discards the whole file's questions.
        if (!keys.contains(key) || cur.f.contains(key)) {
            *error = QString("%1:%2: строка не по формату: %3").arg(name).arg(i + 1).arg(l);
            return {};
        }
        if (cur.f.isEmpty()) cur.where = QString("%1:%2").arg(name).arg(i + 1);
        cur.f[key] = l.mid(colon + 1).trimmed();
        last = key;
    }
    return out;
}

// The order matters: perFile_data takes kFiles[c - 1] as chapter c, and the exam stands after the
// eight chapters.
const QStringList kFiles = {"ch1", "ch2", "ch3", "ch4", "ch5", "ch6", "ch7", "ch8", "exam"};

// readBank writes to `error` only when it fails, so a good file does not clear the message of a
// bad one before it, and one check after the call covers all the files. A file that failed adds no
// questions.
QList<Question> wholeBank(QString* error) {
    QList<Question> all;
    for (const QString& f : kFiles) all += readBank(src("data/seed/" + f + ".questions"), error);
    return all;
}

// The reading pages of the tree, the ones a question may point to: a chapter's opening
// page teaches too (the help beyond man is there).
QSet<int> teachingPages() {
    // Nodes without a positive page number are left out before their kind is asked for.
    QSet<int> out;
    for (const PageMap::Node& n : PageMap::nodes())
        if (n.page > 0 && PageMap::kindOf(n.page) == PageMap::Kind::Content) out << n.page;
    return out;
}

// The ids of a page's elements, which a question's anchor names.
QSet<QString> pageIds(int page) {
    // Many questions point to the same page, so each page is read once per run. A page file that
    // cannot be opened is remembered as having no ids, and the anchor check then fails for it.
    static QHash<int, QSet<QString>> cache;
    if (!cache.contains(page)) {
        // The leading \s keeps attributes such as data-id out, and either kind of quote is
        // accepted.
        static const QRegularExpression id(R"re(\sid\s*=\s*["']([^"']+)["'])re");
        QSet<QString> ids;
        QFile f(src(QString("content/%1.html").arg(page)));
        if (f.open(QIODevice::ReadOnly))
            for (auto it = id.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
                ids << it.next().captured(1);
        cache.insert(page, ids);
    }
    return cache.value(page);
}

// Where the right answer stands among the options by length, 1 the longest; options of
// equal length share the places they span, as a guesser breaking ties at random sees them.
double lengthRank(const QList<qsizetype>& lengths, qsizetype right) {
    // The lengths must include the right answer's own. For 9, 6, 6, 4, 3 with a right answer of 6,
    // the 9 makes the rank 2 and the other 6 makes it 2.5.
    double rank = 1;
    bool self = false;
    for (qsizetype l : lengths) {
        if (l > right) rank += 1;
        // The first equal length met stands for the right answer itself and adds nothing; each
        // further one adds half a place. Two tied for longest give 1.5, and five equal options
        // give 3, the middle.
        if (l == right && std::exchange(self, true)) rank += 0.5;
    }
    return rank;
}

// The fair share of each answer letter, the share of questions that ask to apply or to read
// an output, and the share where length points at the answer; violations as messages.
struct BankRules {
    double minApplied = 0.3;   // apply + output
    double maxLongCue = 0.3;   // right answer longest or second-longest
    double minLongCue = 0.15;  // by chance 40 %: "never one of the two longest" would pay too
    // `chapter` is false for the exam, which is then free of the rule on applied questions. An
    // empty list yields no faults, so the caller has to check the number of questions itself.
    QStringList check(const QList<Question>& qs, bool chapter) const {
        QStringList faults;
        QHash<QString, int> letters, kinds;
        int longCue = 0;
        for (const Question& q : qs) {
            ++letters[q.f["ok"]];
            ++kinds[q.f.value("kind")];
            QList<qsizetype> lengths;
            for (const char* k : {"a", "b", "c", "d", "e"}) lengths << q.f[k].size();
            // Up to 2 covers a clear first or second place, a tie of two for the longest (1.5) and
            // a tie of three (2). A tie for second place gives 2.5 and does not count.
            if (lengthRank(lengths, q.right().size()) <= 2) ++longCue;
        }
        // The loop goes over the five fixed letters, not over the keys of `letters`, so a letter
        // that is never right counts as zero and pulls `least` down.
        int least = int(qs.size()), most = 0;
        for (const QString l : {"A", "B", "C", "D", "E"}) {
            least = qMin(least, letters.value(l));
            most = qMax(most, letters.value(l));
        }
        // A difference of one is allowed because the number of questions need not divide by five:
        // 32 questions pass with 7, 7, 6, 6, 6.
        if (most - least > 1)
            faults << QString("буквы ответов: от %1 до %2 раз").arg(least).arg(most);
        const int applied = kinds.value("apply") + kinds.value("output");
        // The limit itself passes: of 30 questions, 9 applied ones are enough and 8 are not.
        if (chapter && applied < minApplied * qs.size())
            faults << QString("применить или прочесть вывод: %1 из %2").arg(applied).arg(qs.size());
        // Together with the lower limit below this leaves a band: of 30 questions, 5 to 9 may have
        // the right answer among the two longest.
        if (longCue > maxLongCue * qs.size())
            faults << QString("верный ответ самый длинный или второй по длине в %1 из %2")
                          .arg(longCue)
                          .arg(qs.size());
        if (longCue < minLongCue * qs.size())
            faults << QString("верный ответ среди двух самых длинных лишь в %1 из %2")
                          .arg(longCue)
                          .arg(qs.size());
        return faults;
    }
};

// A question whose right answer `ok` is `rightLength` letters long, the others 3, 4, 6, 9.
Question planted(const QString& ok, const QString& kind, int rightLength) {
    // `ok` must be one of A to E. The other four options then take the four lengths in letter
    // order: for "B" with length 5 the options a to e are 3, 5, 4, 6 and 9 long, and the right
    // answer ranks third, outside the length cue.
    Question q;
    q.f["ok"] = ok;
    q.f["kind"] = kind;
    QList<int> others = {3, 4, 6, 9};
    for (const QString k : {"a", "b", "c", "d", "e"})
        q.f[k] = QString(k == ok.toLower() ? rightLength : others.takeFirst(), QChar('x'));
    return q;
}

// Words of a question and its right answer, cut to five letters as a rough stem, so that
// "суперкомпьютерах" and "суперкомпьютеров" meet.
QSet<QString> stems(const QString& question, const QString& answer) {
    // Without the Unicode option \w matches ASCII letters only, and the Russian words would be
    // lost.
    static const QRegularExpression word("\\w+", QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> out;
    QString t = (question + " " + answer).toLower();
    // A word spelt with either letter then gives the same stem.
    t.replace(QChar(0x0451), QChar(0x0435));  // ё → е
    for (auto it = word.globalMatch(t); it.hasNext();) {
        const QString w = it.next().captured();
        // Words of one or two letters, mostly prepositions and conjunctions, are dropped, while
        // "500" just stays. Both "система" and "систем" become "систе".
        if (w.size() >= 3) out << w.left(5);
    }
    return out;
}

// How much of the smaller question the other one repeats, each stem weighted by how rare it
// is in the bank: sharing "Android" and "ядро" counts, sharing "какой" and "Debian" barely.
struct Similarity {
    QHash<QString, int> df;
    int n = 0;
    // The argument is a set, so `df` counts the questions that hold a stem, not how often it
    // occurs in them.
    void add(const QSet<QString>& s) {
        ++n;
        for (const QString& w : s) ++df[w];
    }
    // In a bank of 99 questions a stem found in 9 weighs ln(100/10), about 2.3, and one found in
    // all 99 weighs nothing. The added ones let a stem the bank has never seen be weighed too: it
    // gets the highest weight instead of a division by zero.
    double weight(const QString& w) const { return std::log((n + 1.0) / (df.value(w) + 1.0)); }
    double of(const QSet<QString>& a, const QSet<QString>& b) const {
        double common = 0, wa = 0, wb = 0;
        for (const QString& w : a) wa += weight(w);
        for (const QString& w : b) wb += weight(w);
        for (const QString& w : a)
            if (b.contains(w)) common += weight(w);
        // Dividing by the lighter question means that a short question wholly contained in a long
        // one scores 1; dividing by the heavier one would hide it. If either side has no weight at
        // all, the result is 0.
        const double least = qMin(wa, wb);
        return least > 0 ? common / least : 0;
    }
};
// A score of exactly this value counts as a duplicate in both tests that use it. The known pairs
// in nearDuplicateMeasure_data hold the threshold from both sides, so a change here has to keep
// them apart.
constexpr double kNearDuplicate = 0.7;

// Weights depend on the questions added, so both tests build them from the whole bank; with a part
// of it the same threshold would mean something else.
Similarity bankSimilarity(const QList<Question>& all) {
    Similarity s;
    for (const Question& q : all) s.add(stems(q.f["q"], q.right()));
    return s;
}

// A row of commands.tsv, with its line number counted from 1 for the messages.
struct Command {
    int line = 0;
    QString id, command, task, accept;
    QStringList also;  // other commands that answer the task
    // The accept column as mkbase stores it: the rules, then a line for each other command.
    QString stored() const { return QStringList(QStringList{accept} + also).join('\n'); }
};

QList<Command> readCommands() {
    QList<Command> out;
    const QStringList ls = lines(src("data/seed/commands.tsv"));
    for (int i = 0; i < ls.size(); ++i) {
        // Skipped lines still advance `i`, so the reported line numbers match the file.
        if (ls[i].startsWith('#') || ls[i].trimmed().isEmpty()) continue;
        const QStringList c = ls[i].split('\t');
        // Columns that are absent come out as empty strings, and mid(4) as an empty list: a row
        // may stop after the task, and its command then has no accept rules.
        out << Command{i + 1, c.value(0), c.value(1), c.value(2), c.value(3), c.mid(4)};
        // "?" does not convert to a number, so the id check in trainer() reports the row.
        if (c.size() < 3) out.last().id = "?";  // reported by the caller
    }
    return out;
}

// The short option letters a command is typed with ("-czf" gives c, z, f; "--all" none).
QSet<QChar> shortOptions(const QString& command) {
    // Each character after a single dash is taken, an attached value included: "cut -d: -f1" gives
    // d, the colon, f and 1. A lone "-" gives nothing.
    QSet<QChar> out;
    for (const QString& w : command.split(' ', Qt::SkipEmptyParts))
        if (w.size() >= 2 && w[0] == '-' && w[1] != '-')
            for (QChar ch : w.mid(1)) out << ch;
    return out;
}

// Why an accept column does not fit its command, or empty when it does.
QString acceptFault(const QString& command, const QString& accept) {
    // The token forms are "flags=la", "same=Rr" and "--all=-a". A long option must point to a dash
    // and one character, so "--all=a" matches none of them and is reported as unknown.
    static const QRegularExpression letters("^(flags|value|extra)=([A-Za-z0-9]+)$");
    static const QRegularExpression same("^same=([A-Za-z])([A-Za-z])$");
    static const QRegularExpression longOpt("^--[a-z][a-z0-9-]*=-([A-Za-z0-9])$");
    const QSet<QChar> typed = shortOptions(command);
    QSet<QChar> flags, values, extra;
    QStringList longTargets;
    QSet<QString> seen;
    for (const QString& tok : accept.split(' ', Qt::SkipEmptyParts)) {
        // The name before "=" may appear once, so "flags=l flags=a" is a fault and has to be
        // written "flags=la". same= is exempt because a command may need several such pairs.
        if (seen.contains(tok.section('=', 0, 0)) && !tok.startsWith("same="))
            return "повторяется " + tok;
        seen << tok.section('=', 0, 0);
        if (auto m = letters.match(tok); m.hasMatch()) {
            const QString kind = m.captured(1);
            QSet<QChar>& set = kind == "flags" ? flags : kind == "value" ? values : extra;
            for (QChar ch : m.captured(2)) {
                // Since a kind cannot come twice, the set holds only letters of this token, and
                // this catches "flags=ll".
                if (set.contains(ch)) return QString("буква %1 дважды в %2").arg(ch).arg(tok);
                // An extra flag is one the task's command does without.
                if (typed.contains(ch) == (kind == "extra"))
                    return QString(kind == "extra" ? "ключ -%1 уже есть в команде «%2»"
                                                   : "ключа -%1 нет в команде «%2»")
                        .arg(ch)
                        .arg(command);
                set << ch;
            }
        } else if (auto sm = same.match(tok); sm.hasMatch()) {
            // In "same=Rr" the second letter is the one in the command and the first is its equal.
            // "same=Rx" for "rm -r d" fails because -x is not typed, and a pair of one letter says
            // nothing.
            if (!typed.contains(sm.captured(2)[0]) || sm.captured(1) == sm.captured(2))
                return QString("%1: ключа -%2 нет в команде").arg(tok, sm.captured(2));
        } else if (tok == "oldstyle" || tok == "sudo") {
            continue;
        } else if (auto l = longOpt.match(tok); l.hasMatch()) {
            longTargets << l.captured(1);
        } else {
            return "непонятный токен «" + tok + "»";
        }
    }
    // An option either takes a value or does not: for "tar -czf a.tgz d" the f belongs in value=
    // alone, and "flags=czf value=f" is a fault.
    if (!(flags & values).isEmpty()) return "одна буква и во flags=, и в value=";
    if (!((flags | values) & extra).isEmpty()) return "одна буква и в extra=, и в flags=/value=";
    for (const QString& t : longTargets)
        if (!typed.contains(t[0]))
            return QString("длинный ключ указывает на -%1, которого нет в «%2»").arg(t, command);
    return {};
}

// The comparison ignores extra spaces and quoting that changes nothing, so two tasks must
// differ beyond that ('$HOME' and $HOME do).
QString normalised(const QString& command) {
    // A command that cannot be split into shell words is kept whole as raw text, so it still takes
    // part in the comparison.
    return Trainer::shellWords(command).value_or(QStringList{command}).join(' ');
}

}  // namespace

// Some of these tests read the real seed; others give planted input to BankRules, Similarity and
// acceptFault, so that a checker which lets everything through would be noticed.
class TstBank : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void perFile_data();
    void perFile();
    void bankRulesCatchPlantedFaults_data();
    void bankRulesCatchPlantedFaults();
    void nearDuplicateMeasure_data();
    void nearDuplicateMeasure();
    void noNearDuplicatesAcrossFiles();
    void acceptCheck_data();
    void acceptCheck();
    void trainer();
    void acceptedForms_data();
    void acceptedForms();
    void mkbaseBuildsTheSeed();
};

void TstBank::perFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("glava");
    QTest::addColumn<int>("least");
    for (int c = 1; c <= 8; ++c)
        QTest::newRow(qPrintable(kFiles[c - 1])) << kFiles[c - 1] << c << 30;
    // The exam file uses 9 as its chapter number, and perFile relies on that to relax the rules
    // that hold for chapters only.
    QTest::newRow("exam") << QString("exam") << 9 << 20;
}

void TstBank::perFile() {
    QFETCH(QString, file);
    QFETCH(int, glava);
    QFETCH(int, least);
    QString error;
    const QList<Question> qs = readBank(src("data/seed/" + file + ".questions"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(qs.size() >= least, qPrintable(QString("%1: %2 вопросов").arg(file).arg(qs.size())));

    const QSet<int> pages = teachingPages();
    for (const Question& q : qs) {
        for (const char* k : {"glava", "page", "kind", "q", "a", "b", "c", "d", "e", "ok"})
            QVERIFY2(!q.f.value(k).isEmpty(), qPrintable(q.where + ": нет «" + k + ":»"));
        QCOMPARE(q.f["glava"].toInt(), glava);
        QVERIFY2(QStringList({"apply", "output", "recall"}).contains(q.f["kind"]),
                 qPrintable(q.where + ": kind " + q.f["kind"]));
        bool ok = false;
        // The value has the form "page#anchor". The number is checked against the tree first, and
        // only then is the page's file searched for the anchor.
        const int page = q.f["page"].section('#', 0, 0).toInt(&ok);
        QVERIFY2(ok && pages.contains(page),
                 qPrintable(q.where + ": page не из дерева: " + q.f["page"]));
        // An exam question may point to a page of any chapter.
        if (glava <= 8)
            QVERIFY2(PageMap::chapterOf(page) == glava,
                     qPrintable(q.where + ": страница " + q.f["page"] + " из другой главы"));
        // The place on the page that the review's «Перечитать» opens.
        const QString anchor = q.f["page"].section('#', 1);
        QVERIFY2(!anchor.isEmpty() && pageIds(page).contains(anchor),
                 qPrintable(q.where + ": нет места на странице: " + q.f["page"]));
        QVERIFY2(QStringList({"A", "B", "C", "D", "E"}).contains(q.f["ok"]), qPrintable(q.where));

        QSet<QString> answers;
        int longest = 0, longestCount = 0;
        for (const char* k : {"a", "b", "c", "d", "e"}) {
            const QString a = q.f[k];
            // Case and spacing are ignored, so two options that differ only in case, such as "-r"
            // and "-R", count as repeated.
            answers << a.simplified().toLower();
            if (a.size() > longest) {
                longest = int(a.size());
                longestCount = 1;
            } else if (a.size() == longest) {
                ++longestCount;
            }
        }
        QVERIFY2(answers.size() == 5, qPrintable(q.where + ": повторяются ответы"));
    }
    // One letter throughout, the longest answers or recall alone must not pay.
    const QStringList faults = BankRules().check(qs, glava <= 8);
    QVERIFY2(faults.isEmpty(), qPrintable(file + ": " + faults.join("; ")));
}

// Each rule on a small bank that breaks only it.
void TstBank::bankRulesCatchPlantedFaults_data() {
    QTest::addColumn<QList<Question>>("bank");
    QTest::addColumn<QString>("fault");
    // Ten questions, A to E twice, three of them applied, the right answer the longest in
    // two and of middle length in the others.
    QList<Question> fair;
    // The letters run A to E twice, questions 0 to 2 are applied, and 0 and 1 have the longest
    // right answer. A length of 5 among 3, 4, 6 and 9 ranks third, so the length cue stands at two
    // of ten, inside the allowed 1.5 to 3.
    for (int i = 0; i < 10; ++i)
        fair << planted(QString(QChar('A' + i % 5)), i < 3 ? "apply" : "recall", i < 2 ? 12 : 5);
    QTest::newRow("fair") << fair << QString();
    QList<Question> letter = fair;
    letter[1] = planted("A", "apply", 5);  // A three times, B once
    QTest::newRow("letters") << letter << "буквы";
    QList<Question> recall = fair;
    // Only the kind changes, so letters and lengths stay fair and 2 applied questions fall short
    // of the 3 needed.
    recall[0].f["kind"] = "recall";  // two of ten applied
    QTest::newRow("recall") << recall << "применить";
    QList<Question> longest = fair, second = fair, tied = fair, shared = fair;
    for (int i = 2; i < 4; ++i) {  // two more of ten, four in all
        const QString ok = fair[i].f["ok"];
        longest[i] = planted(ok, fair[i].f["kind"], 12);
        second[i] = planted(ok, fair[i].f["kind"], 7);  // second after 9
        tied[i] = planted(ok, fair[i].f["kind"], 9);    // 9 and 9: places 1 and 2 shared
        shared[i] = planted(ok, fair[i].f["kind"], 6);  // 9, then 6 and 6: 2.5, no cue
    }
    QTest::newRow("longest") << longest << "самый длинный";
    QTest::newRow("second longest") << second << "второй по длине";
    QTest::newRow("tied for longest") << tied << "второй по длине";
    QTest::newRow("tied for second") << shared << QString();
    QList<Question> three = fair;
    // Three of ten lies exactly on the upper limit, which still passes.
    three[2] = planted(fair[2].f["ok"], fair[2].f["kind"], 12);
    QTest::newRow("longest in three of ten") << three << QString();
    QList<Question> never = fair;
    // With 5 instead of 12 no right answer is among the two longest, and 0 is below the lower
    // limit of 1.5.
    for (int i = 0; i < 2; ++i) never[i] = planted(fair[i].f["ok"], fair[i].f["kind"], 5);
    QTest::newRow("never among the two longest") << never << "лишь в 0";
}

void TstBank::bankRulesCatchPlantedFaults() {
    QFETCH(QList<Question>, bank);
    QFETCH(QString, fault);
    // The bank is checked as a chapter, so the rule on applied questions is on. A fault is
    // recognised by a piece of its message, so rewording a message in BankRules means changing the
    // data rows as well.
    const QStringList faults = BankRules().check(bank, true);
    if (fault.isEmpty())
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    else
        QVERIFY2(faults.join("; ").contains(fault), qPrintable(faults.join("; ")));
}

// The measure on pairs that once stood in the bank: the same question in other words is
// caught, two questions that merely share a pattern are not.
void TstBank::nearDuplicateMeasure_data() {
    QTest::addColumn<QString>("q1");
    QTest::addColumn<QString>("a1");
    QTest::addColumn<QString>("q2");
    QTest::addColumn<QString>("a2");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("android") << "На каком ядре построена система Android?"
                             << "На ядре Linux"
                             << "На чём построена система Android?"
                             << "На ядре Linux" << true;
    QTest::newRow("top500")
        << "Что верно о суперкомпьютерах из списка TOP500?"
        << "С ноября 2017 года все 500 работают под управлением Linux"
        << "С какого времени все 500 систем списка суперкомпьютеров TOP500 работают под Linux?"
        << "С ноября 2017 года" << true;
    QTest::newRow("same pattern")
        << "Какой выпуск GNOME ставит по умолчанию Debian 12?"
        << "GNOME 43"
        << "Какую версию KDE Plasma получает пользователь Debian 12 «bookworm»?"
        << "Plasma 5.27" << false;
    QTest::newRow("same topic")
        << "Какой пакет нужно установить, чтобы к компьютеру подключались по SSH?"
        << "openssh-server"
        << "Какой командой подключиться по SSH к компьютеру 192.168.1.10?"
        << "ssh anna@192.168.1.10" << false;
}

void TstBank::nearDuplicateMeasure() {
    QFETCH(QString, q1);
    QFETCH(QString, a1);
    QFETCH(QString, q2);
    QFETCH(QString, a2);
    QFETCH(bool, duplicate);
    QString error;
    // The weights come from the present seed, so the scores of these fixed pairs shift as
    // questions are added or reworded.
    const QList<Question> all = wholeBank(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Similarity s = bankSimilarity(all);
    const double v = s.of(stems(q1, a1), stems(q2, a2));
    QVERIFY2((v >= kNearDuplicate) == duplicate, qPrintable(QString("сходство %1").arg(v)));
}

void TstBank::noNearDuplicatesAcrossFiles() {
    QString error;
    const QList<Question> all = wholeBank(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const Similarity s = bankSimilarity(all);
    // The stems are worked out once per question, because the loops below compare each question
    // with all those after it.
    QList<QSet<QString>> st;
    for (const Question& q : all) st << stems(q.f["q"], q.right());
    for (int i = 0; i < all.size(); ++i)
        for (int j = i + 1; j < all.size(); ++j) {
            // `where` up to the colon is the file name, so pairs within one file are skipped.
            if (all[i].where.section(':', 0, 0) == all[j].where.section(':', 0, 0)) continue;
            const double v = s.of(st[i], st[j]);
            QVERIFY2(v < kNearDuplicate,
                     qPrintable(QString("%1 и %2 спрашивают одно (%3): «%4» / «%5»")
                                    .arg(all[i].where, all[j].where)
                                    .arg(v, 0, 'f', 2)
                                    .arg(all[i].f["q"], all[j].f["q"])));
        }
}

void TstBank::acceptCheck_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("accept");
    QTest::addColumn<bool>("fits");
    QTest::newRow("flags and long") << "ls -la"
                                    << "flags=la --all=-a" << true;
    QTest::newRow("value") << "head -n 5 notes.txt"
                           << "value=n --lines=-n" << true;
    QTest::newRow("grouped with value") << "tar -czf a.tgz d"
                                        << "flags=cz value=f --file=-f" << true;
    QTest::newRow("empty") << "pwd"
                           << "" << true;
    QTest::newRow("letter not typed") << "ls -l"
                                      << "flags=la" << false;
    QTest::newRow("long to nothing") << "ls -l"
                                     << "--all=-a" << false;
    QTest::newRow("flag and value") << "tar -czf a.tgz d"
                                    << "flags=czf value=f" << false;
    QTest::newRow("unknown token") << "ls -a"
                                   << "all=-a" << false;
    QTest::newRow("long without dash") << "ls -a"
                                       << "--all=a" << false;
    // All the rules fit together here: r is typed, R stands for it, and f is absent from the
    // command, as an extra letter must be.
    QTest::newRow("same and extra") << "rm -r d"
                                    << "flags=r same=Rr extra=f oldstyle sudo" << true;
    QTest::newRow("extra already typed") << "rm -rf d"
                                         << "flags=r extra=f" << false;
    QTest::newRow("same to a letter not typed") << "rm -r d"
                                                << "flags=r same=Rx" << false;
    QTest::newRow("twice") << "ls -la"
                           << "flags=l flags=a" << false;
}

void TstBank::acceptCheck() {
    QFETCH(QString, command);
    QFETCH(QString, accept);
    QFETCH(bool, fits);
    const QString fault = acceptFault(command, accept);
    QVERIFY2(fault.isEmpty() == fits, qPrintable(fault.isEmpty() ? QString("принято") : fault));
}

void TstBank::trainer() {
    const QList<Command> cs = readCommands();
    QVERIFY2(cs.size() >= 80, qPrintable(QString("заданий %1").arg(cs.size())));
    QSet<QString> commands, tasks;
    QList<int> ids;
    for (const Command& c : cs) {
        const QString at = QString("commands.tsv:%1").arg(c.line);
        bool ok = false;
        ids << c.id.toInt(&ok);
        QVERIFY2(ok, qPrintable(at + ": id или число столбцов"));
        // Doubled, leading or trailing spaces in the stored command are a fault.
        QVERIFY2(!c.command.isEmpty() && c.command == c.command.simplified(),
                 qPrintable(at + ": команда"));
        QVERIFY2(c.task.size() >= 10 && c.task.size() <= 120,
                 qPrintable(at + ": описание " + c.task));
        // The task text must not contain the command word for word.
        QVERIFY2(!c.task.contains(c.command), qPrintable(at + ": описание выдаёт ответ"));
        QVERIFY2(!c.command.startsWith("sudo "), qPrintable(at + ": тренажёр не просит прав root"));
        const QString fault = acceptFault(c.command, c.accept);
        QVERIFY2(fault.isEmpty(), qPrintable(at + ": " + fault));
        // Another answer is a command of its own, read by the trainer as the shell reads it.
        for (const QString& other : c.also) {
            QVERIFY2(!other.trimmed().isEmpty() && Trainer::shellWords(other).has_value(),
                     qPrintable(at + ": другая команда «" + other + "»"));
            // The bare accept column is passed here, not stored(), which would list the other
            // command itself. An alternative that the rules already accept is superfluous and is
            // reported.
            QVERIFY2(!Trainer::commandMatches(other, c.command, c.accept),
                     qPrintable(at + ": «" + other + "» и так равна команде"));
        }
        QVERIFY2(!commands.contains(normalised(c.command)),
                 qPrintable(at + ": команда повторяется"));
        QVERIFY2(!tasks.contains(c.task.toLower()), qPrintable(at + ": описание повторяется"));
        commands << normalised(c.command);
        tasks << c.task.toLower();
    }
    // The trainer picks ids from 1 up, so they run without a gap.
    std::sort(ids.begin(), ids.end());
    // After sorting, a gap and a repeated id both show: 1, 2, 2 fails at the third place, where 3
    // is expected.
    for (int i = 0; i < ids.size(); ++i) QCOMPARE(ids[i], i + 1);
}

// What a learner of the book types for a task, right or not, checked against the seed's row.
void TstBank::acceptedForms_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("right");
    // The first text must equal a command of the seed letter for letter, because acceptedForms
    // looks the row up by it. Changing that command in commands.tsv means changing it here.
    const QList<std::tuple<const char*, const char*, bool>> rows = {
        {"tar -czf docs.tar.gz docs", "tar czf docs.tar.gz docs", true},
        {"tar -tzf docs.tar.gz", "tar tzf docs.tar.gz", true},
        {"tar -czf docs.tar.gz docs", "tar cvzf docs.tar.gz docs", false},
        {"rm -r docs-backup", "rm -rf docs-backup", true},
        {"rm -r docs-backup", "rm -R docs-backup", true},
        {"rm -r docs-backup", "rm -f docs-backup", false},
        {"cp -r docs docs-backup", "cp -R docs docs-backup", true},
        {"cp -r docs docs-backup", "cp -a docs docs-backup", true},
        {"cp -r docs docs-backup", "cp docs docs-backup", false},
        {"ss -tulpn", "sudo ss -tulpn", true},
        {"journalctl -b", "sudo journalctl -b", true},
        {"journalctl -u ssh", "sudo journalctl -u ssh", true},
        {"ls -la", "sudo ls -la", false},
        {"chmod 644 notes.txt", "chmod 0644 notes.txt", true},
        {"cd ..", "cd ../", true},
        {"cd ~", "cd ~/", true},
        {"whoami", "id -un", true},
        {"find ~ -name \"*.pdf\"", "find ~ -type f -name \"*.pdf\"", true},
        {"find ~ -name \"*.pdf\"", "find $HOME -name '*.pdf'", true},
        {"find ~ -name \"*.pdf\"", "find ~ -name *.pdf", false},
        {"echo $HOME", "printenv HOME", true},
        {"head -n 5 notes.txt", "head -n5 notes.txt", true},
        {"cut -d: -f1 /etc/passwd", "cut -f 1 -d ':' /etc/passwd", true},
        {"echo '$HOME'", "echo $HOME", false},
        {"vim notes.txt", "vi notes.txt", true},
        {"apropos password", "man -k password", true},
        {"tr a-z A-Z < notes.txt", "tr '[:lower:]' '[:upper:]' <notes.txt", true},
        {"journalctl -p err -b", "sudo journalctl -b -p 3", true},
        {"dpkg -S /usr/bin/apt", "dpkg --search /usr/bin/apt", true},
    };
    for (const auto& [command, typed, right] : rows)
        QTest::newRow(qPrintable(QString("%1 ← %2").arg(command, typed)))
            << QString(command) << QString(typed) << right;
}

void TstBank::acceptedForms() {
    QFETCH(QString, command);
    QFETCH(QString, typed);
    QFETCH(bool, right);
    const QList<Command> cs = readCommands();
    // trainer() forbids repeated commands, so the first match is the only one.
    const auto it =
        std::find_if(cs.begin(), cs.end(), [&](const Command& c) { return c.command == command; });
    QVERIFY2(it != cs.end(), qPrintable("нет задания " + command));
    // stored() is what the program reads from the database, so the other commands listed for a
    // task count here as well.
    QCOMPARE(Trainer::commandMatches(typed, it->command, it->stored()), right);
}

void TstBank::mkbaseBuildsTheSeed() {
    // The directory and the built base are removed when the test ends, whether it passes or fails.
    QTemporaryDir dir;
    const QString out = dir.filePath("base.MDB");
    QProcess p;
    // The tool is run from the build tree, so it has to be built before this test runs.
    p.start(QStringLiteral(TRIVESTA_BINARY_DIR "/tools/mkbase"),
            {"--schema", src("data/schema.sql"), "--seed", src("data/seed"), "--content",
             src("content"), "--out", out});
    // This is also false when the tool cannot be started, not only when it takes longer than a
    // minute.
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // A warning on the error output fails the test even if the tool exits with 0.
    QVERIFY2(p.exitCode() == 0 && !err.contains("предупреждение"), qPrintable(err));

    QString error;
    const QList<Question> all = wholeBank(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Database db;
    // mkbase was given no password, so its base is expected to open with the default one.
    db.open(out, Settings::kDefaultPassword);
    // A query without rows reads as 0, because value() falls back to an empty row and an empty
    // value.
    auto count = [&](const QString& sql) { return db.select(sql).rows.value(0).value(0).toInt(); };
    QCOMPARE(count("SELECT count(*) FROM test"), int(all.size()));
    QCOMPARE(count("SELECT count(*) FROM test WHERE page IS NULL OR page = 0"), 0);
    QCOMPARE(count("SELECT count(*) FROM test WHERE glava = 9"),
             int(std::count_if(all.begin(), all.end(),
                               [](const Question& q) { return q.f["glava"] == "9"; })));
    QCOMPARE(count("SELECT count(*) FROM commands"), int(readCommands().size()));
    // This task has no other commands, so the column is the rules alone, without a line break
    // after them.
    QCOMPARE(db.select("SELECT accept FROM commands WHERE command = 'ls -la'")
                 .rows.value(0)
                 .value(0)
                 .toString(),
             QString("flags=la --all=-a"));
    // Other commands that answer a task follow its rules, a line each.
    QCOMPARE(db.select("SELECT accept FROM commands WHERE command = 'cp -r docs docs-backup'")
                 .rows.value(0)
                 .value(0)
                 .toString(),
             QString("flags=r same=Rr --recursive=-r\ncp -a docs docs-backup"));
}

// Files, a child process and the database need no window system, so a core application is enough
// and the test runs without a display.
QTEST_GUILESS_MAIN(TstBank)
#include "tst_bank.moc"
