// The marks sheet of the export: headers, cells from the accounts, column widths.
#include "admin/MarksSheet.h"

#include <QVariant>

#include "data/Dataset.h"

namespace MarksSheet {

const QStringList& headers() {
    static const QStringList h = {
        "          Фамилия       ",
        "       Имя        ",
        "      Группа     ",
        " Глава 1 ",
        " Глава 2 ",
        " Глава 3 ",
        " Глава 4 ",
        " Глава 5 ",
        " Глава 6 ",
        " Глава 7 ",
        " Глава 8 ",
        "  Экзамен  ",
        "  Тренажер  ",
    };
    return h;
}

const QStringList& fields() {
    static const QStringList f = {
        "Surname", "Name", "Group",          "g1", "g2", "g3", "g4", "g5", "g6", "g7",
        "g8",      "exam", "commands_record"};
    return f;
}

namespace {
// "0", or an optional minus and up to 15 digits without a leading zero: a double holds
// those exactly, and the sheet shows them as they were written.
bool isWholeNumber(const QString& t) {
    qsizetype i = t.startsWith(u'-') ? 1 : 0;
    const qsizetype digits = t.size() - i;
    if (digits < 1 || digits > 15) return false;
    if (t[i] == u'0') return digits == 1 && i == 0;
    for (; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9') return false;
    return true;
}
}  // namespace

Cell cellOf(const QString& text) {
    Cell c;
    c.text = text;
    if (text.isEmpty()) return c;
    if (isWholeNumber(text)) {
        c.kind = Cell::Kind::Number;
        c.number = text.toDouble();
    } else {
        c.kind = Cell::Kind::Text;
    }
    return c;
}

Rows rowsFrom(Dataset& ds) {
    QVector<int> cols;
    for (const QString& f : fields()) {
        int i = ds.FieldIndex(f);
        if (i < 0) ds.FieldByName(f);  // throws the data layer's error naming the column
        cols << i;
    }
    Rows rows;
    rows.reserve(ds.RecordCount());
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QVector<Cell> row;
        row.reserve(kColumns);
        for (int i : cols) {
            const QVariant v = ds.CellValue(ds.RecNo(), i);
            // An integer column needs no round trip through its text to become a number.
            if (v.typeId() == QMetaType::LongLong && qAbs(v.toLongLong()) < 1000000000000000LL) {
                Cell c;
                c.kind = Cell::Kind::Number;
                c.number = double(v.toLongLong());
                c.text = QString::number(v.toLongLong());
                row << c;
            } else {
                row << cellOf(Field(&ds, i).AsString());
            }
        }
        rows << row;
    }
    return rows;
}

double columnWidth(const QString& header) {
    // Advances of a bold 12-point sans at 96 dpi, in pixels, against the 7-pixel digit of
    // the sheet's default 11-point font, the unit of a column width. The figures are
    // those of the widest sans a spreadsheet falls back to (DejaVu Sans), so a header
    // fits whichever font stands in for the default one.
    double px = 10;  // cell padding
    for (QChar ch : header) px += ch.isSpace() ? 4.2 : 9.0;
    return px / 7.0;
}

double dataWidth(const QString& text) {
    // The default 11-point font: about one digit's width a character, a little less for
    // spaces; a line break starts a new line, so the longest line counts.
    double widest = 0;
    for (const QString& line : text.split('\n')) {
        double px = 10;
        for (QChar ch : line) px += ch.isSpace() ? 3.5 : 7.5;
        widest = qMax(widest, px);
    }
    return widest / 7.0;
}

Cell dateCellOf(const QString& utc) {
    QDateTime t = QDateTime::fromString(utc, Qt::ISODate);
    if (!t.isValid()) return utc.isEmpty() ? Cell{} : Cell{Cell::Kind::Text, utc, 0, {}};
    Cell c;
    c.kind = Cell::Kind::Date;
    c.text = utc;
    c.when = t.toLocalTime();
    return c;
}

QByteArray csv(const QStringList& headers, const Rows& rows) {
    auto field = [](QString v, bool text) {
        if (text && !v.isEmpty() && QString("=+-@").contains(v[0])) v.prepend('\'');
        if (v.contains(';') || v.contains('"') || v.contains('\n') || v.contains('\r') ||
            v != v.trimmed()) {
            v.replace('"', "\"\"");
            v = '"' + v + '"';
        }
        return v;
    };
    QByteArray out("\xEF\xBB\xBF");
    QStringList line;
    for (const QString& h : headers) line << field(h.trimmed(), true);
    out += line.join(';').toUtf8() + "\r\n";
    for (const auto& row : rows) {
        line.clear();
        for (const Cell& c : row) {
            switch (c.kind) {
                case Cell::Kind::Empty:
                    line << QString();
                    break;
                case Cell::Kind::Number:
                    line << c.text;
                    break;
                case Cell::Kind::Text:
                    line << field(c.text, true);
                    break;
                case Cell::Kind::Date:
                    line << c.when.toString("dd.MM.yyyy HH:mm");
                    break;
            }
        }
        out += line.join(';').toUtf8() + "\r\n";
    }
    return out;
}

}  // namespace MarksSheet
