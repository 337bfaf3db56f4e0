// The WebVTT reader: the signature, cue blocks with their times and text, and the blocks a
// player passes over (notes, styles, regions, anything without a time).
#include "textbook/WebVtt.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace WebVtt {

namespace {

// hh:mm:ss.ttt or mm:ss.ttt; the hours may have more than two digits.
qint64 timestamp(const QString& s) {
    static const QRegularExpression re(
        QStringLiteral("^(?:([0-9]{2,}):)?([0-5][0-9]):([0-5][0-9])\\.([0-9]{3})$"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch()) return -1;
    bool ok = true;
    const qint64 h = m.captured(1).isEmpty() ? 0 : m.captured(1).toLongLong(&ok);
    if (!ok || h > 99999) return -1;
    return ((h * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 1000 +
           m.captured(4).toLongLong();
}

// Cue text as it reads: tags (<b>, <v Диктор>, inner timestamps) dropped, then the
// character references a cue may hold decoded.
QString plain(const QString& raw) {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression ref(
        QStringLiteral("&(amp|lt|gt|nbsp|lrm|rlm|quot|apos|#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6});"));
    QString s = raw;
    s.remove(tag);
    QString out;
    qsizetype last = 0;
    for (auto it = ref.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name == QLatin1String("amp"))
            out += QLatin1Char('&');
        else if (name == QLatin1String("lt"))
            out += QLatin1Char('<');
        else if (name == QLatin1String("gt"))
            out += QLatin1Char('>');
        else if (name == QLatin1String("nbsp"))
            out += QChar(0x00A0);
        else if (name == QLatin1String("quot"))
            out += QLatin1Char('"');
        else if (name == QLatin1String("apos"))
            out += QLatin1Char('\'');
        else if (name.startsWith(QLatin1Char('#'))) {
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            bool ok = false;
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // Only characters one can see or space by; a NUL or a lone surrogate is dropped.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const auto c = char32_t(code);
                out += QString::fromUcs4(&c, 1);
            }
        }
        // The direction marks change nothing in a line of Russian: dropped.
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

bool startsBlock(const QString& line, QLatin1String word) {
    return line.startsWith(word) &&
           (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t');
}

}  // namespace

QString Track::textAt(qint64 ms) const {
    QStringList shown;
    for (const Cue& c : cues) {
        if (c.startMs > ms) break;  // by start time: none further on has begun
        if (ms < c.endMs) shown << c.text;
    }
    return shown.join(QLatin1Char('\n'));
}

Track parse(const QByteArray& data) {
    Track t;
    if (data.size() > kMaxBytes) {
        t.error = QStringLiteral("файл больше %1 КБ").arg(kMaxBytes / 1024);
        return t;
    }
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (!startsBlock(lines.first(), QLatin1String("WEBVTT"))) {
        t.error = QStringLiteral("первая строка не «WEBVTT»");
        return t;
    }

    static const QRegularExpression timing(
        QStringLiteral("^(\\S+)[ \\t]+-->[ \\t]+(\\S+)(?:[ \\t].*)?$"));
    qsizetype i = 1;
    // The header runs to the first blank line.
    while (i < lines.size() && !lines[i].isEmpty()) ++i;
    while (i < lines.size()) {
        if (lines[i].isEmpty()) {
            ++i;
            continue;
        }
        const qsizetype first = i;
        qsizetype end = i;
        while (end < lines.size() && !lines[end].isEmpty()) ++end;
        i = end;
        const QString& head = lines[first];
        if (startsBlock(head, QLatin1String("NOTE")) || startsBlock(head, QLatin1String("STYLE")) ||
            startsBlock(head, QLatin1String("REGION")))
            continue;
        // An identifier line may stand before the times.
        qsizetype at = first;
        if (!head.contains(QLatin1String("-->")) && first + 1 < end) ++at;
        const QString line = QString::number(at + 1);
        if (!lines[at].contains(QLatin1String("-->"))) {
            t.skipped << QStringLiteral("строка %1: блок без времени").arg(line);
            continue;
        }
        const QRegularExpressionMatch m = timing.match(lines[at]);
        const qint64 start = m.hasMatch() ? timestamp(m.captured(1)) : -1;
        const qint64 stop = m.hasMatch() ? timestamp(m.captured(2)) : -1;
        if (start < 0 || stop < 0) {
            t.skipped << QStringLiteral("строка %1: неверное время «%2»").arg(line, lines[at]);
            continue;
        }
        if (stop <= start) {
            t.skipped << QStringLiteral("строка %1: конец не позже начала").arg(line);
            continue;
        }
        QStringList body;
        for (qsizetype k = at + 1; k < end; ++k) body << plain(lines[k]);
        const QString cueText = body.join(QLatin1Char('\n')).trimmed();
        if (cueText.isEmpty()) continue;  // nothing to show
        t.cues.append({start, stop, cueText});
    }
    // A player shows cues by their times whatever their order in the file.
    std::stable_sort(t.cues.begin(), t.cues.end(),
                     [](const Cue& a, const Cue& b) { return a.startMs < b.startMs; });
    return t;
}

Track read(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        Track t;
        t.error = QFileInfo::exists(file)
                      ? QStringLiteral("не удалось прочитать %1: %2").arg(file, f.errorString())
                      : QStringLiteral("нет файла %1").arg(file);
        return t;
    }
    // One byte past the limit is enough to know it is too big.
    return parse(f.read(kMaxBytes + 1));
}

}  // namespace WebVtt
