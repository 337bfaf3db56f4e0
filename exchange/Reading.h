// What the three readers share: a question as the file gave it, before the bank's limits
// are applied, and the text helpers (lines, HTML to plain text).
#pragma once

#include <QList>

#include "exchange/Exchange.h"

namespace Exchange::Detail {

// A question as found in the file: any number of options, any number of right ones.
struct Draft {
    int line = 0;
    QString text;
    QStringList options;
    QList<bool> right;
    QString category;  // the category in force where it stands
    QVariant page;
    QString refusal;  // set when the file's own syntax already rules it out
    int images = 0;   // pictures in its HTML, which a plain-text bank cannot hold
};

// How many pictures (<img>) an HTML text holds.
int imagesIn(const QString& html);

// What a reader hands back: the drafts, or an error refusing the whole file.
struct Parsed {
    QString error;
    QVector<Draft> drafts;
};

Parsed parseAiken(const QString& text);
Parsed parseGift(const QString& text);
Parsed parseMoodleXml(const QString& text);

// Lines without their end (\n, \r\n or \r).
QStringList splitLines(const QString& text);

// HTML reduced to what a plain-text bank can hold: tags dropped, entities decoded,
// line breaks kept at <br> and block ends. `keepNewlines`: the source's own line ends
// count (Moodle's auto-format), else runs of white space are one space (HTML).
QString htmlToText(const QString& html, bool keepNewlines = false);
QString textToHtml(const QString& text);

// The page named by a tag "page-35" or a comment "page: 35"; null otherwise.
QVariant pageFromTag(const QString& tag);
QString pageTag(const QVariant& page);  // "page-35"

}  // namespace Exchange::Detail
