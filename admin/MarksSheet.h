// The marks sheet of the export: its headers, which account column fills each of its 13
// columns, how a value becomes a cell, and how wide each column is made.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class Dataset;

namespace MarksSheet {

inline constexpr const char* kSheetName = "Оценки";
inline constexpr int kColumns = 13;

// Row 1, exactly as the sheet shows it (the spaces are part of the texts).
const QStringList& headers();
// The `accounts` column behind each sheet column, in the same order.
const QStringList& fields();

struct Cell {
    enum class Kind { Empty, Number, Text };
    Kind kind = Kind::Empty;
    QString text;       // the value as read
    double number = 0;  // set for Kind::Number

    bool operator==(const Cell& o) const {
        return kind == o.kind && text == o.text && number == o.number;
    }
};

// A whole number ("80", "-15", "0") becomes a number so the sheet can sort and sum it;
// anything else stays text, and "" stays an empty cell. Leading zeros ("007") and numbers
// too long for a spreadsheet to hold exactly stay text, so nothing typed is altered.
Cell cellOf(const QString& text);

using Rows = QVector<QVector<Cell>>;
// One row per dataset row, from its first row on, each column read as text; the dataset
// is left at its end.
Rows rowsFrom(Dataset& ds);

// Column width in the spreadsheet's character units, fitted to a bold 12-point header.
double columnWidth(const QString& header);

}  // namespace MarksSheet
