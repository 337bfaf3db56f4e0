// The trainer's answer check: each rule with lines that must pass and lines that must not.
#include <QElapsedTimer>
#include <QTest>

#include "trainer/CommandCheck.h"

using Trainer::commandMatches;

// matches() takes its rows from matches_data(); the other two slots check the parsed rules and the
// speed directly.
class TestCommandCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row holds the learner's line, the command the task expects, the rules for comparing them,
    // and the verdict. The first line of the rules declares options; each further line is another
    // accepted command. With empty rules the lines are compared word for word, once spaces and
    // quotes have been read.
    void matches_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("accept");
        QTest::addColumn<bool>("right");
        // Each letter after flags= is an option without a value. An entry such as --all=-a makes
        // the long name another spelling of that letter, so --all and --almost-all stay apart as
        // "a" and "A".
        const QString ls = QStringLiteral(
            "flags=laAhrtR --all=-a --almost-all=-A --human-readable=-h --reverse=-r");
        // The letters after value= take a value, here -n and -c. A long name mapped to one of them
        // takes a value too.
        const QString head = QStringLiteral("flags=qv value=nc --lines=-n --bytes=-c --quiet=-q");

        // Letter case counts, as the shell sees it.
        QTest::newRow("case: same") << "pwd"
                                    << "pwd"
                                    << "" << true;
        QTest::newRow("case: capital command") << "Pwd"
                                               << "pwd"
                                               << "" << false;
        QTest::newRow("case: all capitals") << "FREE -M"
                                            << "free -m"
                                            << "" << false;
        // Both letters are declared in the ls rules, so it is the letter case alone that makes
        // this wrong.
        QTest::newRow("case: -A is another flag") << "ls -A"
                                                  << "ls -a" << ls << false;
        QTest::newRow("case: -H is another flag") << "df -H"
                                                  << "df -h"
                                                  << "flags=hHT" << false;
        QTest::newRow("case: argument") << "cat /etc/Hostname"
                                        << "cat /etc/hostname"
                                        << "" << false;
        QTest::newRow("case: Cyrillic argument") << "touch Заметки"
                                                 << "touch заметки"
                                                 << "" << false;

        // Spaces around and between words do not matter; inside a word they do.
        QTest::newRow("spaces: leading") << " pwd"
                                         << "pwd"
                                         << "" << true;
        QTest::newRow("spaces: trailing") << "pwd   "
                                          << "pwd"
                                          << "" << true;
        QTest::newRow("spaces: repeated") << "cp   a.txt  b.txt"
                                          << "cp a.txt b.txt"
                                          << "" << true;
        QTest::newRow("spaces: all three") << "  cd   ..  "
                                           << "cd .."
                                           << "" << true;
        // Without the space this is a single word, compared with two.
        QTest::newRow("spaces: missing") << "cd.."
                                         << "cd .."
                                         << "" << false;
        QTest::newRow("spaces: split word") << "c at /etc/hostname"
                                            << "cat /etc/hostname"
                                            << "" << false;
        // The quotes make "my notes" one word, so the line has two words and the expected one has
        // three.
        QTest::newRow("spaces: quoted space is a character") << "touch 'my notes'"
                                                             << "touch my notes"
                                                             << "" << false;

        // Quoting: 'a.txt', "a.txt" and a.txt are one word.
        QTest::newRow("quotes: single") << "cp 'a.txt' b.txt"
                                        << "cp a.txt b.txt"
                                        << "" << true;
        QTest::newRow("quotes: double") << "cp a.txt \"b.txt\""
                                        << "cp a.txt b.txt"
                                        << "" << true;
        // Quotes may open and close inside a word; the pieces join into /etc/hostname.
        QTest::newRow("quotes: part of a word") << "cat /etc/'host'name"
                                                << "cat /etc/hostname"
                                                << "" << true;
        QTest::newRow("quotes: backslash") << "touch my\\ notes"
                                           << "touch 'my notes'"
                                           << "" << true;
        QTest::newRow("quotes: both ways") << "touch \"my notes\""
                                           << "touch 'my notes'"
                                           << "" << true;
        QTest::newRow("quotes: command name") << "'pwd'"
                                              << "pwd"
                                              << "" << true;
        // A pair of quotes with nothing between them is still a word, so the line has two words
        // against one.
        QTest::newRow("quotes: empty word added") << "ls ''"
                                                  << "ls"
                                                  << "" << false;
        // Dropping the quotes before comparing would make these equal. The reader has to remember
        // that the character was quoted, because the shell expands only the bare tilde to the home
        // folder.
        QTest::newRow("quotes: quoted tilde is a file") << "cd '~'"
                                                        << "cd ~"
                                                        << "" << false;
        // The shell expands a tilde at the start of a word, not at its end, so here quoting
        // changes nothing.
        QTest::newRow("quotes: tilde inside a word is plain") << "ls \"a~\""
                                                              << "ls a~"
                                                              << "" << true;
        // A hash opens a comment only at the start of a word. After "^" it is an ordinary
        // character, quoted or not.
        QTest::newRow("quotes: hash inside a word is plain") << "grep -v ^# smb.conf"
                                                             << "grep -v \"^#\" smb.conf"
                                                             << "flags=v" << true;
        // Here the hash does start the word, so it must be quoted on both sides; which way it is
        // quoted does not matter.
        QTest::newRow("quotes: quoted hash starts a word") << "grep -v '#' smb.conf"
                                                           << "grep -v \\# smb.conf"
                                                           << "flags=v" << true;
        // The bare star stands for all the files in the folder, the quoted one for a single file
        // of that name.
        QTest::newRow("quotes: quoted star is a file") << "rm \"*\""
                                                       << "rm *"
                                                       << "" << false;
        // Quoted, the bar is an argument of ls and no longer joins two commands.
        QTest::newRow("quotes: quoted pipe is a word") << "ls '|' wc"
                                                       << "ls | wc"
                                                       << "" << false;
        // Double quotes leave "$" active, so both lines name the variable; the next row shows that
        // single quotes do not.
        QTest::newRow("quotes: $ still expands in double quotes") << "echo \"$HOME\""
                                                                  << "echo $HOME"
                                                                  << "" << true;
        QTest::newRow("quotes: $ literal in single quotes") << "echo '$HOME'"
                                                            << "echo $HOME"
                                                            << "" << false;

        // Short flags: grouped and ordered freely where the command declares them.
        QTest::newRow("flags: -la = -al") << "ls -al"
                                          << "ls -la" << ls << true;
        QTest::newRow("flags: -l -a") << "ls -l -a"
                                      << "ls -la" << ls << true;
        QTest::newRow("flags: -a -l") << "ls -a -l"
                                      << "ls -la" << ls << true;
        // Declared flags are taken out of the line wherever they stand, and only the remaining
        // words are compared in order.
        QTest::newRow("flags: after the operand") << "ls docs -l"
                                                  << "ls -l docs" << ls << true;
        // A letter counts once however often it is typed: -lal gives "l" and "a", the same as -la.
        QTest::newRow("flags: repeated") << "ls -lal"
                                         << "ls -la" << ls << true;
        QTest::newRow("flags: one missing") << "ls -l"
                                            << "ls -la" << ls << false;
        QTest::newRow("flags: one more") << "ls -lat"
                                         << "ls -la" << ls << false;
        // One undeclared letter in a group is enough to make the answer wrong, even though "a" and
        // "l" are both there.
        QTest::newRow("flags: undeclared letter") << "ls -alZ"
                                                  << "ls -la" << ls << false;
        // Only -l is known and free to move. -Z stays among the plain words, where "ls -Z" equals
        // "ls -Z".
        QTest::newRow("flags: undeclared, same words") << "ls -Z -l"
                                                       << "ls -l -Z" << ls << true;
        // With no flags declared, -al and -la are simply two different words.
        QTest::newRow("flags: without flags= word for word") << "ls -al"
                                                             << "ls -la"
                                                             << "" << false;
        QTest::newRow("flags: without flags= split") << "ls -l -a"
                                                     << "ls -la"
                                                     << "" << false;
        QTest::newRow("flags: operands keep their order") << "cp -r b a"
                                                          << "cp -r a b"
                                                          << "flags=rfiv" << false;
        // In the typed line -f comes after "--" and is a file name; in the expected one it is a
        // flag. Looking for flags past "--" would wrongly make them equal.
        QTest::newRow("flags: after -- they are operands") << "rm -- -f x"
                                                           << "rm -f -- x"
                                                           << "flags=rfiv" << false;
        // A lone dash does not end the options: the -n behind it is still read as a flag.
        QTest::newRow("flags: lone dash is an operand") << "cat - -n"
                                                        << "cat -n -"
                                                        << "flags=nbA" << true;

        // A value option keeps its value, stuck or apart.
        QTest::newRow("value: apart = stuck") << "head -n5 file"
                                              << "head -n 5 file" << head << true;
        QTest::newRow("value: stuck = apart") << "head -n 5 file"
                                              << "head -n5 file" << head << true;
        QTest::newRow("value: other value") << "head -n 6 file"
                                            << "head -n 5 file" << head << false;
        // The same words are present, but the typed line gives n the value "file" and leaves "5"
        // as the operand.
        QTest::newRow("value: value is not a file") << "head -n file 5"
                                                    << "head -n 5 file" << head << false;
        // In a group the first value letter takes all that follows it: "q" is a flag, then "n"
        // gets "5".
        QTest::newRow("value: after a flag group") << "head -qn5 file"
                                                   << "head -q -n 5 file" << head << true;
        // An option moves together with its value, so the pairs c=10 and n=5 may come in either
        // order.
        QTest::newRow("value: two options reordered") << "head -c 10 -n 5 f"
                                                      << "head -n 5 -c 10 f" << head << true;
        QTest::newRow("value: missing") << "head file -n"
                                        << "head -n 5 file" << head << false;
        QTest::newRow("value: quoted value") << "head -n '5' file"
                                             << "head -n 5 file" << head << true;
        // A value option takes the next word even if it starts with a dash. Here n gets "-q", and
        // the flag q is missing as well.
        QTest::newRow("value: value that looks like a flag")
            << "head -n -q file"
            << "head -q -n 5 file" << head << false;
        // Repeated options with the same letter are compared in the order typed: b, a is not a, b.
        QTest::newRow("value: same letter keeps its order") << "grep -e b -e a f"
                                                            << "grep -e a -e b f"
                                                            << "flags=in value=e" << false;
        // Declaring value letters is enough to have options parsed; flags= is not required.
        QTest::newRow("value: only value= declared") << "head -n5 f"
                                                     << "head -n 5 f"
                                                     << "value=n" << true;
        QTest::newRow("value: undeclared, word for word") << "head -n5 f"
                                                          << "head -n 5 f"
                                                          << "" << false;

        // Long options named in the table stand for their short ones.
        QTest::newRow("long: --all") << "ls --all"
                                     << "ls -a" << ls << true;
        QTest::newRow("long: with a short one") << "ls --all -l"
                                                << "ls -la" << ls << true;
        QTest::newRow("long: two of them") << "ls --human-readable --all"
                                           << "ls -ah" << ls << true;
        QTest::newRow("long: --human-readable") << "df --human-readable"
                                                << "df -h"
                                                << "flags=hHT --human-readable=-h" << true;
        // Without flags= or value= the options are not sorted. The long name is only replaced by
        // -h where it stands, and the lines are then compared word for word.
        QTest::newRow("long: without flags=, in place") << "df --human-readable"
                                                        << "df -h"
                                                        << "--human-readable=-h" << true;
        QTest::newRow("long: --lines=5") << "head --lines=5 file"
                                         << "head -n 5 file" << head << true;
        QTest::newRow("long: --lines 5") << "head --lines 5 file"
                                         << "head -n5 file" << head << true;
        QTest::newRow("long: wrong value") << "head --lines=50 file"
                                           << "head -n 5 file" << head << false;
        QTest::newRow("long: --almost-all is -A") << "ls --almost-all"
                                                  << "ls -A" << ls << true;
        QTest::newRow("long: --almost-all is not -a") << "ls --almost-all"
                                                      << "ls -a" << ls << false;
        // The short letter is not guessed from the name: a long option must be listed in the rules
        // to stand for one.
        QTest::newRow("long: not in the table") << "ls --size"
                                                << "ls -s" << ls << false;
        // Long names must be typed in full. This one would also be ambiguous, as it begins both
        // --all and --almost-all.
        QTest::newRow("long: abbreviation") << "ls --al"
                                            << "ls -a" << ls << false;
        QTest::newRow("long: case") << "ls --ALL"
                                    << "ls -a" << ls << false;
        // "a" is a plain flag, so the long name that stands for it may not carry a value.
        QTest::newRow("long: flag given a value") << "ls --all=yes"
                                                  << "ls -a" << ls << false;

        // All else word for word; another task's command is wrong.
        QTest::newRow("words: another task") << "pwd"
                                             << "ls -a" << ls << false;
        QTest::newRow("words: another task's flags") << "ls -l"
                                                     << "ls -a" << ls << false;
        QTest::newRow("words: operands swapped") << "cp b.txt a.txt"
                                                 << "cp a.txt b.txt"
                                                 << "" << false;
        QTest::newRow("words: extra argument") << "pwd -P"
                                               << "pwd"
                                               << "" << false;
        QTest::newRow("words: prefix") << "ls"
                                       << "ls -a" << ls << false;
        QTest::newRow("words: sudo in front") << "sudo apt update"
                                              << "apt update"
                                              << "" << false;
        // The bar is a word of its own even without spaces, so "ls -l|wc -l" splits as the shell
        // splits it.
        QTest::newRow("words: pipe spacing") << "ls -l|wc -l"
                                             << "ls -l | wc -l"
                                             << "flags=la" << true;
        QTest::newRow("words: pipe to another command") << "ls -l | wc -w"
                                                        << "ls -l | wc -l"
                                                        << "flags=la" << false;
        QTest::newRow("words: redirection spacing") << "ls >list.txt"
                                                    << "ls > list.txt"
                                                    << "" << true;
        // The shell reads a digit touching ">" as the number of the stream to redirect. With a
        // space between them it is an ordinary argument of find.
        QTest::newRow("words: 2> is not 2 >") << "find / 2 >/dev/null"
                                              << "find / 2>/dev/null"
                                              << "" << false;
        // A space after the operator, by contrast, changes nothing.
        QTest::newRow("words: 2> apart") << "find / 2> /dev/null"
                                         << "find / 2>/dev/null"
                                         << "" << true;
        QTest::newRow("words: >> is not >") << "ls > a"
                                            << "ls >> a"
                                            << "" << false;
        // The rules describe the first command only. After the bar -wl and -lw are compared as
        // words, although both letters are declared.
        QTest::newRow("words: flags of the second command stay") << "ls | wc -wl"
                                                                 << "ls | wc -lw"
                                                                 << "flags=lw" << false;

        // Bad lines are simply wrong.
        QTest::newRow("bad: empty line") << ""
                                         << "pwd"
                                         << "" << false;
        QTest::newRow("bad: spaces only") << "   "
                                          << "pwd"
                                          << "" << false;
        // An empty line is wrong even when it equals the expected one, so a task without a command
        // cannot be passed by pressing Enter.
        QTest::newRow("bad: empty against empty") << ""
                                                  << ""
                                                  << "" << false;
        QTest::newRow("bad: lone single quote") << "'"
                                                << "pwd"
                                                << "" << false;
        QTest::newRow("bad: unclosed quote") << "cat 'a.txt"
                                             << "cat a.txt"
                                             << "" << false;
        QTest::newRow("bad: unclosed double quote") << "cat \"a.txt"
                                                    << "cat a.txt"
                                                    << "" << false;
        // The backslash has no character left to escape, so the line is unfinished, like one with
        // an open quote.
        QTest::newRow("bad: trailing backslash") << "pwd\\"
                                                 << "pwd"
                                                 << "" << false;
        // Only the space parts words here. A tab is a control character and makes the line wrong,
        // though a shell would split at it.
        QTest::newRow("bad: tab") << "cd\t.."
                                  << "cd .."
                                  << "" << false;
        QTest::newRow("bad: newline") << "pwd\n"
                                      << "pwd"
                                      << "" << false;
        QTest::newRow("bad: escape code") << "pwd\x1b[A"
                                          << "pwd"
                                          << "" << false;
        // The length 4 is needed to keep the final NUL in the string. Without it the text would
        // end there and become a plain "pwd", which is right.
        QTest::newRow("bad: NUL") << QString::fromUtf16(u"pwd\u0000", 4) << "pwd"
                                  << "" << false;
        // U+0085 lies above the ASCII control characters, so a check for codes below 32 would let
        // it through.
        QTest::newRow("bad: C1 control") << QString::fromUtf16(u"pwd\u0085") << "pwd"
                                         << "" << false;
        // The two lines are identical, yet the answer is wrong. A quick comparison of the raw
        // texts before reading the quotes would break this row.
        QTest::newRow("bad: command with a lone quote") << "echo 'a"
                                                        << "echo 'a"
                                                        << "" << false;
        QTest::newRow("bad: 10 000 characters")
            << QString(10000, QLatin1Char('a')) << "pwd" << ls << false;
        // Leading spaces are otherwise ignored, so here the length alone decides. It must be
        // measured on the line as typed, before spaces are dropped.
        QTest::newRow("bad: 10 000 spaces then the command")
            << QString(10000, QLatin1Char(' ')) + "pwd"
            << "pwd"
            << "" << false;
        // The forms a learner of the book types for the same job.
        const QString tar = QStringLiteral("flags=czxtv value=f oldstyle");
        // same=Rr reads "R" as "r", and extra=f permits -f without asking for it.
        const QString rm = QStringLiteral("flags=r same=Rr extra=f");
        // All four read as the flags c and z with f=docs.tar.gz and the operand docs. The oldstyle
        // rule allows the two groups without a dash.
        const QStringList forms = {"tar czf docs.tar.gz docs", "tar -czf docs.tar.gz docs",
                                   "tar zcf docs.tar.gz docs", "tar -c -z -f docs.tar.gz docs"};
        for (const QString& f : forms)
            QTest::newRow(qPrintable("tar: " + f))
                << f << "tar -czf docs.tar.gz docs" << tar << true;
        // "j" is neither a flag nor a value letter in the rules, so the group does not match the
        // expected options.
        QTest::newRow("tar: no dash, a letter not declared")
            << "tar czjf docs.tar.gz docs"
            << "tar -czf docs.tar.gz docs" << tar << false;
        QTest::newRow("tar: no dash without oldstyle") << "tar czf docs.tar.gz docs"
                                                       << "tar -czf docs.tar.gz docs"
                                                       << "flags=czxtv value=f" << false;
        // The first word after the command already has its dash, so "zf" is an operand and the
        // flags z and f are missing.
        QTest::newRow("tar: only the first word loses its dash")
            << "tar -c zf docs.tar.gz docs"
            << "tar -czf docs.tar.gz docs" << tar << false;
        // In -fR, for example, "R" becomes "r" and the extra "f" is set aside, which leaves the
        // expected -r.
        for (const char* f : {"rm -r docs-backup", "rm -R docs-backup", "rm -rf docs-backup",
                              "rm -fR docs-backup", "rm -f -r docs-backup"})
            QTest::newRow(qPrintable(QString("rm: ") + f))
                << f << "rm -r docs-backup" << rm << true;
        // An extra letter is tolerated but does not replace a required one: "r" is still missing.
        QTest::newRow("rm: -f alone does not recurse") << "rm -f docs-backup"
                                                       << "rm -r docs-backup" << rm << false;
        QTest::newRow("rm: -R is not -r without same=") << "rm -R docs-backup"
                                                        << "rm -r docs-backup"
                                                        << "flags=r" << false;
        // A declared sudo lets the word stand in front of the command; it is then left out of the
        // comparison. The next row shows that it is not required.
        QTest::newRow("sudo: allowed") << "sudo ss -tulpn"
                                       << "ss -tulpn"
                                       << "flags=tulpn sudo" << true;
        QTest::newRow("sudo: without it") << "ss -ntlup"
                                          << "ss -tulpn"
                                          << "flags=tulpn sudo" << true;
        QTest::newRow("sudo: not declared") << "sudo ss -tulpn"
                                            << "ss -tulpn"
                                            << "flags=tulpn" << false;
        // When sudo is the whole line it must be kept as the command. Dropping it would leave an
        // empty line, which is wrong.
        QTest::newRow("sudo: alone") << "sudo"
                                     << "sudo"
                                     << "sudo" << true;
        // Only one leading sudo is dropped; the second remains and is compared with "ss".
        QTest::newRow("sudo: twice") << "sudo sudo ss -tulpn"
                                     << "ss -tulpn"
                                     << "flags=tulpn sudo" << false;
        // The accepted text starts with a line break, so its rules line is empty and the command
        // after it is another right answer.
        QTest::newRow("also: another command") << "chmod 0644 notes.txt"
                                               << "chmod 644 notes.txt"
                                               << "\nchmod 0644 notes.txt" << true;
        // The other commands are read in the same way as the expected one, so single quotes match
        // the double quotes of the list.
        QTest::newRow("also: read with the rules")
            << "find ~ -type f -name '*.pdf'"
            << "find ~ -name \"*.pdf\""
            << "\nfind ~ -type f -name \"*.pdf\"\nfind ~/ -name \"*.pdf\"" << true;
        // Both rules work together: sudo is dropped and --boot becomes -b, which gives the
        // expected command itself.
        QTest::newRow("also: with sudo") << "sudo journalctl --boot"
                                         << "journalctl -b"
                                         << "flags=b --boot=-b sudo\njournalctl -b 0" << true;
        // Numbers are compared as text. 644 and 0644 are accepted because each is written out, not
        // because their values are equal, so 00644 fails.
        QTest::newRow("also: not listed") << "chmod 00644 notes.txt"
                                          << "chmod 644 notes.txt"
                                          << "\nchmod 0644 notes.txt" << false;
        // An unknown word in the rules line is passed over and does not stop the lines below it
        // from being read.
        QTest::newRow("also: rules line still parsed") << "cd ../"
                                                       << "cd .."
                                                       << "junk\ncd ../" << true;
        // Empty lists, a long option without a name and an unknown word declare nothing, so -al
        // and -la are again compared as words.
        QTest::newRow("bad: rules that say nothing") << "ls -al"
                                                     << "ls -la"
                                                     << "flags= value= --=- junk" << false;
    }
    void matches() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(QString, accept);
        QFETCH(bool, right);
        QCOMPARE(commandMatches(typed, expected, accept), right);
    }

    // Checks what parse() stores, including the entries it drops, which a verdict alone would not
    // show.
    void rulesParsed() {
        const auto r = Trainer::CommandRules::parse(
            "  flags=la  value=n --all=-a --lines=-n --bad=x --=-q flags=h");
        // A second flags= adds to the first: "la" and then "h" give "lah".
        QCOMPARE(r.flags, QStringLiteral("lah"));
        QCOMPARE(r.values, QStringLiteral("n"));
        // Of four long entries two are kept: --bad=x has no dash before its letter, and --=-q has
        // no name.
        QCOMPARE(r.longs.size(), 2);
        // The key keeps its two dashes, while the value is the bare letter without its dash.
        QCOMPARE(r.longs.value("--all"), QChar('a'));
        QCOMPARE(r.longs.value("--lines"), QChar('n'));
        QVERIFY(r.parsesOptions());
        // Long names alone do not turn on option parsing; they are then only replaced in place, as
        // a row above shows.
        QVERIFY(!Trainer::CommandRules::parse("--all=-a").parsesOptions());
        const auto more = Trainer::CommandRules::parse(
            "flags=r same=Rr same=xx same=abc extra=f oldstyle sudo\n cp -a d e \n\n");
        // same= needs exactly two different letters, so "xx" and "abc" are dropped and only "Rr"
        // is kept.
        QCOMPARE(more.same.size(), 1);
        // The first letter is the key and the second the one it is read as: "R" turns into "r",
        // not the other way round.
        QCOMPARE(more.same.value('R'), QChar('r'));
        QCOMPARE(more.extra, QStringLiteral("f"));
        QVERIFY(more.oldStyle && more.sudo);
        // The spaces around the command are trimmed, and the blank line after it does not become
        // an empty accepted command.
        QCOMPARE(more.also, QStringList{"cp -a d e"});
        // An extra letter can be recognised only in parsed options, so extra= turns parsing on by
        // itself, as flags= and value= do.
        QVERIFY(Trainer::CommandRules::parse("extra=f").parsesOptions());
    }

    // Pathological lines come back at once: quotes, groups and values at full length.
    void longLinesAreQuick() {
        const QString head = QStringLiteral("flags=qv value=nc --lines=-n");
        // The lines are 990 to 999 characters long. The first has an odd number of quotes, so its
        // last one stays open to the end; the second makes -n take the next -n as its value again
        // and again.
        const QStringList lines = {
            QString(999, QLatin1Char('\'')),
            QStringLiteral("head ") + QStringLiteral("-n ").repeated(330),
            QStringLiteral("head -") + QString(990, QLatin1Char('q')),
            QStringLiteral("a|").repeated(499),
            QStringLiteral("\"\\\"").repeated(333),
            QStringLiteral("--lines=1 ").repeated(99),
        };
        QElapsedTimer clock;
        clock.start();
        for (const QString& l : lines) {
            // A line over the limit could be refused by its length alone, and the timing would
            // then say nothing about the parsing.
            QVERIFY(l.size() <= Trainer::maxCommandLength);
            QVERIFY(!commandMatches(l, "head -n 5 file", head));
        }
        // The 500 ms cover all six lines together. Time that grew steeply with the length of a
        // line would show here.
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    }
};

// This main creates no application object; comparing strings and reading the clock need none.
QTEST_APPLESS_MAIN(TestCommandCheck)
#include "tst_commandcheck.moc"
