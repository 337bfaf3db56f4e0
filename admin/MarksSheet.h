// The marks sheet of the export: its headers, which account column fills each of its 13
// columns, how a value becomes a cell, and how wide each column is made.
#pragma once

#include <QDateTime>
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
// The accounts as the sheet reads them, in the order they were made (a server keeps rows in
// no order of its own), and only the columns it shows: the others, the password hash among
// them, would be read and held for nothing.
inline constexpr const char* kStatement =
    "SELECT Surname, Name, \"Group\", g1, g2, g3, g4, g5, g6, g7, g8, exam, commands_record "
    "FROM accounts ORDER BY ID";

struct Cell {
    enum class Kind { Empty, Number, Text, Date };
    Kind kind = Kind::Empty;
    QString text;       // the value as read
    double number = 0;  // set for Kind::Number
    QDateTime when;     // set for Kind::Date, in local time

    bool operator==(const Cell& o) const {
        return kind == o.kind && text == o.text && number == o.number && when == o.when;
    }
};

// A moment stored as UTC text ("2026-12-01T10:00:00Z") as a date cell in local time; a text
// that is no moment stays text.
Cell dateCellOf(const QString& utc);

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
// The same for a column's data in the sheet's default font.
double dataWidth(const QString& text);

// The marks as a CSV file a gradebook imports: UTF-8 with a BOM, ";" between fields (what a
// Russian spreadsheet expects), CRLF lines, headers without their padding. A text that a
// spreadsheet would run as a formula (=, +, -, @ first) is given a leading apostrophe.
QByteArray csv(const QStringList& headers, const Rows& rows);

}  // namespace MarksSheet
