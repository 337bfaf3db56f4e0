// The words of a page as the search sees them: visible text out of HTML, tokens with their
// places in the text, and their stems (ё as е, any case, Russian or English stemmer).
#pragma once

#include <QString>
#include <QVector>

namespace Search {

// What a reader sees of a page: its <title> and the text of its body, one block a line.
struct PageText {
    QString title;
    QString body;
};
PageText visibleText(const QString& html);

// A word of a text: its stem and where it stands (start, length in the text).
struct Token {
    QString stem;
    int start;
    int length;
};
// Letters and digits make words; anything else separates them ("/etc/fstab" gives "etc",
// "fstab"; "ls -l" gives "ls", "l").
QVector<Token> tokens(const QString& text);

// The stem of one word (already a run of letters and digits).
QString stem(const QString& word);

}  // namespace Search
