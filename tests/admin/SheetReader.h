// Reads back a sheet of an .xlsx file for the tests: a minimal zip reader (stored
// and deflated entries) and the few parts of the workbook's XML the tests look at.
#pragma once

#include <zlib.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QVector>
#include <QXmlStreamReader>
#include <QtEndian>
#include <optional>

namespace SheetReader {

// The entries of a zip archive by name.
inline QMap<QString, QByteArray> unzip(const QString& file) {
    // An unreadable file, or one with no end record, gives an empty map. read() then finds no
    // workbook part and returns a Sheet whose ok is false.
    QMap<QString, QByteArray> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray z = f.readAll();
    auto u16 = [&z](qsizetype at) { return qFromLittleEndian<quint16>(z.constData() + at); };
    auto u32 = [&z](qsizetype at) { return qFromLittleEndian<quint32>(z.constData() + at); };
    // The end record is 22 bytes plus a comment of at most 65535, so the search runs backwards
    // from the last offset where it fits. A file shorter than 22 bytes makes i negative and skips
    // the loop.
    qsizetype eocd = -1;
    for (qsizetype i = z.size() - 22; i >= 0 && i >= z.size() - 22 - 65535; --i)
        if (u32(i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd < 0) return out;
    const int entries = u16(eocd + 10);
    qsizetype p = u32(eocd + 16);
    // Sizes come from the central directory, because a streamed entry may leave them zero in its
    // local header. The bound of 46 keeps the fixed fields inside the buffer.
    for (int e = 0; e < entries && p + 46 <= z.size() && u32(p) == 0x02014b50; ++e) {
        const int method = u16(p + 10);
        const quint32 csize = u32(p + 20), usize = u32(p + 24);
        const int nlen = u16(p + 28), xlen = u16(p + 30), clen = u16(p + 32);
        const quint32 local = u32(p + 42);
        const QString name = QString::fromUtf8(z.mid(p + 46, nlen));
        p += 46 + nlen + xlen + clen;
        // The local header has name and extra lengths of its own, and its extra field may differ
        // from the central one. With the header at 0, a 19-byte name and no extra field, the data
        // starts at 49.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        const QByteArray raw = z.mid(data, csize);
        if (method == 0) {
            out[name] = raw;
        } else if (method == 8) {
            QByteArray plain(usize, Qt::Uninitialized);
            z_stream s{};
            // Negative window bits select raw deflate, since zip entries carry no zlib header.
            inflateInit2(&s, -MAX_WBITS);
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
            s.avail_in = uInt(raw.size());
            s.next_out = reinterpret_cast<Bytef*>(plain.data());
            s.avail_out = uInt(plain.size());
            // One call is enough because the output buffer has the full size the directory gives.
            // An entry that does not end cleanly is left out of the map.
            const int rc = inflate(&s, Z_FINISH);
            inflateEnd(&s);
            if (rc == Z_STREAM_END) out[name] = plain;
        }
    }
    return out;
}

struct Cell {
    QString value;  // the text, or the number as written
    bool number = false;
    int style = 0;
};

struct Font {
    bool bold = false;
    double size = 0;
};

struct Sheet {
    bool ok = false;
    QString name;               // of the first sheet
    QMap<QString, Cell> cells;  // by reference, "A1"
    QMap<int, double> widths;   // column (1-based) -> width
    QVector<Font> fonts;
    QVector<int> xfFont;  // cell style -> font index
    int lastRow = 0;

    // Tells a cell that is absent from one that is present but empty; text() gives an empty string
    // for both.
    std::optional<Cell> at(const QString& ref) const {
        auto it = cells.find(ref);
        if (it == cells.end()) return std::nullopt;
        return *it;
    }
    QString text(const QString& ref) const { return cells.value(ref).value; }
    Font font(const QString& ref) const {
        const int s = cells.value(ref).style;
        // An absent cell has style 0 and so reports the font of the first style.
        const int f = s < xfFont.size() ? xfFont[s] : 0;
        return f < fonts.size() ? fonts[f] : Font{};
    }
};

// "A" -> 1, "M" -> 13.
inline QString column(int c) {
    QString s;
    // There is no zero digit, hence c - 1 at each step: 28 gives B, then 1 gives A, so "AB". 26
    // gives "Z" and stops.
    for (; c > 0; c = (c - 1) / 26) s.prepend(QChar('A' + (c - 1) % 26));
    return s;
}

// The names of the sheets, in order.
inline QStringList sheetNames(const QString& file) {
    QStringList names;
    const auto parts = unzip(file);
    for (QXmlStreamReader x(parts.value("xl/workbook.xml")); !x.atEnd();)
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"sheet")
            names << x.attributes().value("name").toString();
    return names;
}

// The sheet at `index` (1: the first).
inline Sheet read(const QString& file, int index = 1) {
    Sheet sh;
    const auto parts = unzip(file);
    const QString part = QString("xl/worksheets/sheet%1.xml").arg(index);
    if (!parts.contains("xl/workbook.xml") || !parts.contains(part)) return sh;
    // The name is found by position and the part by its number, so both must run in the same
    // order.
    sh.name = sheetNames(file).value(index - 1);

    QStringList shared;
    for (QXmlStreamReader x(parts.value("xl/sharedStrings.xml")); !x.atEnd();) {
        x.readNext();
        // One si may hold several t runs. They are joined into one string so that the list index
        // still matches the number in a cell's v.
        if (x.isStartElement() && x.name() == u"si") shared << QString();
        if (x.isStartElement() && x.name() == u"t" && !shared.isEmpty())
            shared.last() += x.readElementText();
    }

    bool inFonts = false;
    for (QXmlStreamReader x(parts.value("xl/styles.xml")); !x.atEnd();) {
        x.readNext();
        if (x.isEndElement() && x.name() == u"fonts") inFonts = false;
        if (!x.isStartElement()) continue;
        if (x.name() == u"fonts") {
            inFonts = true;
        } else if (inFonts && x.name() == u"font") {
            sh.fonts << Font{};
        } else if (inFonts && x.name() == u"b") {
            sh.fonts.last().bold = true;
        } else if (inFonts && x.name() == u"sz") {
            sh.fonts.last().size = x.attributes().value("val").toDouble();
        } else if (x.name() == u"cellXfs") {
            // cellStyleXfs holds xf elements too; a cell's s attribute counts those of cellXfs
            // alone.
            while (!(x.readNext() == QXmlStreamReader::EndElement && x.name() == u"cellXfs") &&
                   !x.atEnd())
                if (x.isStartElement() && x.name() == u"xf")
                    sh.xfFont << x.attributes().value("fontId").toInt();
        }
    }

    static const QRegularExpression rowOf("[0-9]+$");
    QXmlStreamReader x(parts[part]);
    QString ref, type;
    Cell cell;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"col") {
            const auto a = x.attributes();
            // One col element can cover a range: min 4 and max 11 set eight widths.
            for (int c = a.value("min").toInt(); c <= a.value("max").toInt(); ++c)
                sh.widths[c] = a.value("width").toDouble();
        } else if (x.isStartElement() && x.name() == u"c") {
            const auto a = x.attributes();
            ref = a.value("r").toString();
            type = a.value("t").toString();
            cell = Cell{};
            cell.style = a.value("s").toInt();
        } else if (x.isStartElement() && (x.name() == u"v" || x.name() == u"t")) {
            const QString v = x.readElementText();
            if (type == "s")
                cell.value = shared.value(v.toInt());
            else if (type == "inlineStr" || type == "str")
                cell.value += v;
            else {
                cell.value = v;
                cell.number = true;
            }
        } else if (x.isEndElement() && x.name() == u"c") {
            // Stored at the end tag, when all text runs are joined. A styled cell without a value
            // is stored too, and counts towards lastRow.
            sh.cells[ref] = cell;
            sh.lastRow = qMax(sh.lastRow, rowOf.match(ref).captured().toInt());
        }
    }
    sh.ok = !x.hasError();
    return sh;
}

}  // namespace SheetReader
