// The rule for what a user types into a stored field: no NUL or other control characters
// (a memo may hold line breaks), so what is stored is what is shown and exported.
#pragma once

#include <QString>

class Dataset;

namespace TypedText {

enum class Lines { One, Many };

// The message for a text that breaks the rule, naming the field by its caption; empty when
// the text is fine.
QString problem(const QString& caption, const QString& text, Lines lines = Lines::One);

// Throws AppError with that message when one of the row's typed fields breaks the rule:
// the learners' names, group and login, and the question bank's texts (the question and
// its answers may hold line breaks).
void checkRow(Dataset& row, const QString& table);

}  // namespace TypedText
