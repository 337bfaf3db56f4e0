// The trainer's answer check: a typed command line against a task's command, as a shell reads it.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace Trainer {

// What a task's `accept` text declares, in space-separated tokens:
//   flags=LETTERS  short options that are plain flags: grouped and reordered freely;
//   value=LETTERS  short options that take a value (`-n 5` = `-n5`);
//   --long=-x      a long option that means the short option -x (`--lines=5` = `--lines 5`);
//   same=XY        the flag -X does what -x does here (`same=Rr`: `rm -R` = `rm -r`);
//   extra=LETTERS  flags that change nothing for the task and may be added (`rm -rf`);
//   oldstyle       the first word after the command may drop its dash (`tar czf`);
//   sudo           the line may begin with sudo (a task the book runs with sudo).
// Each further line is another command that answers the task, read with the same rules.
// Unknown tokens are ignored, so a newer seed does not break an older program.
struct CommandRules {
    QString flags;
    QString values;
    QHash<QString, QChar> longs;  // "--all" → 'a'
    QHash<QChar, QChar> same;     // 'R' → 'r'
    QString extra;
    bool oldStyle = false;
    bool sudo = false;
    QStringList also;  // the other commands that answer the task

    static CommandRules parse(const QString& accept);
    // Options are taken apart and put in order only where the command declares them.
    bool parsesOptions() const {
        return !flags.isEmpty() || !values.isEmpty() || !same.isEmpty() || !extra.isEmpty();
    }
};

// A command line split into words as a shell splits it. Quotes are removed; a character that
// stays literal only thanks to quoting (`'*'`, `"~"`, `\|`) keeps a backslash in front, so
// `'a.txt'` and `a.txt` are one word but `'~'` and `~` are not. Unquoted |, &, ;, <, >, (, )
// make words of their own (`ls|wc` = `ls | wc`; `2>` stays one word). Nothing on a lone quote,
// a trailing backslash, a control character or an over-long line.
std::optional<QStringList> shellWords(const QString& line);

// The words in a form where equal command lines are equal lists: long options become their
// short ones and, where the command declares its options, the first command's flags come
// first in letter order, then its value options, then its other words in their order.
QStringList canonicalWords(const QStringList& words, const CommandRules& rules);

// True when `typed` runs the same as `expected` for a task with these `accept` rules. Letter
// case counts; an empty line or one the shell would refuse is never right.
bool commandMatches(const QString& typed, const QString& expected, const QString& accept);

// Longer lines are not read at all: no task's command comes near.
constexpr int maxCommandLength = 1000;

}  // namespace Trainer
