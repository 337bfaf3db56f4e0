// The check a question must pass before it is saved: every one of its eight fields filled,
// looked at in a fixed order, each with its own message.
#pragma once

#include <QStringList>
#include <QVector>

namespace BankCheck {

struct Rule {
    const char* control;  // the editor's control that shows the field
    const char* column;   // the column of `test` behind it
    const char* message;  // shown when it is empty
};

// In the order the fields are checked.
const QVector<Rule>& rules();

// The index of the first empty text (no characters at all; spaces count as filled),
// texts given in rule order; -1 when every one is filled.
int firstEmpty(const QStringList& texts);

// A chapter number is whole decimal digits and nothing else: "1e1", "4.0", " 4" or "+4"
// would be turned into a number by the database, and some of them into another chapter.
bool isChapterNumber(const QString& text);

}  // namespace BankCheck
