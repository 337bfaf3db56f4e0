// Checks of the textbook's second half (chapters 5–8, the exam page, the conclusion and the
// introduction with its video) and of the seed data written with it: the question bank of
// chapters 5–8 and of the exam, and the trainer's commands.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTest>
#include <QXmlStreamReader>
#include <climits>
#include <cstring>
#include <functional>

#include "support/HtmlScan.h"
#include "trainer/CommandCheck.h"

namespace {

// Joins a path relative to the project root onto TRIVESTA_SOURCE_DIR, which the build must define
// as a string literal, so the checks read the source tree whatever directory they are started
// from.
QString src(const QString& rel) {
    return QStringLiteral(TRIVESTA_SOURCE_DIR) + "/" + rel;
}

// A file that can't be opened and an empty one look the same here: both give an empty array.
// Callers must therefore check the size or the contents, as page() does before it decodes
// anything.
QByteArray slurp(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The few facts of a WebM file the introduction depends on, read from its EBML header,
// segment info and track list.
struct Webm {
    // An empty error means the walk met no fault. The other fields may still hold what was read
    // before a fault, so look at error first.
    QString error, docType;
    // Stays negative when no usable duration was found, which also fails the lower bound in
    // introVideo().
    double seconds = -1;
    QStringList codecs;
};

// Reads one EBML variable-length integer at pos. The zero bits before the first set bit of the
// first byte give the length, and that set bit is the marker. IDs keep the marker, sizes drop it:
// the bytes 42 86 read as the ID 0x4286, but as a size they are 0x0286, or 646. On failure pos and
// *value are left as they were.
bool readVint(const QByteArray& d, qsizetype& pos, bool keepMarker, quint64* value, bool* unknown) {
    if (pos >= d.size()) return false;
    const quint8 b = quint8(d[pos]);
    int len = 1;
    while (len <= 8 && !(b & (0x80 >> (len - 1)))) ++len;
    // A zero first byte has no marker, so the loop above ends with len at 9 and it is refused
    // here. The second test stops a number cut off by the end of the data.
    if (len > 8 || pos + len > d.size()) return false;
    // The mask clears the marker and the zeros before it: 0x7F for one byte, 0x3F for two. At
    // eight bytes it is 0, so the first byte adds nothing to the value.
    quint64 v = keepMarker ? b : (b & (0xFF >> len));
    // Follows whether every value bit is 1. For 0xFF read as a size, v is 0x7F and equals the
    // mask; longer forms also need 0xFF in each byte that follows.
    bool allOnes = (v == quint64(0xFF >> len));
    for (int i = 1; i < len; ++i) {
        const quint8 c = quint8(d[pos + i]);
        v = (v << 8) | c;
        allOnes = allOnes && c == 0xFF;
    }
    pos += len;
    *value = v;
    // A size made up wholly of ones is EBML's way of saying "length unknown". It has no such
    // meaning for an ID, hence the keepMarker test.
    if (unknown) *unknown = !keepMarker && allOnes;
    return true;
}

// Reads n bytes, most significant first, so 0F 42 40 gives 1000000. There is no bounds check here:
// the caller must have made sure that from + n lies within d. Zero bytes give 0.
quint64 readUint(const QByteArray& d, qsizetype from, qsizetype n) {
    quint64 v = 0;
    for (qsizetype i = 0; i < n; ++i) v = (v << 8) | quint8(d[from + i]);
    return v;
}

// EBML stores floats big-endian in 4 or 8 bytes. readUint() puts the bits in order and memcpy then
// reinterprets them, which a pointer cast could not do without breaking the aliasing rules:
// 0x3F800000 becomes 1.0. Other lengths give -1, which readWebm() takes as no duration.
double readFloat(const QByteArray& d, qsizetype from, qsizetype n) {
    if (n == 4) {
        const quint32 bits = quint32(readUint(d, from, 4));
        float f;
        memcpy(&f, &bits, 4);
        return f;
    }
    if (n == 8) {
        const quint64 bits = readUint(d, from, 8);
        double f;
        memcpy(&f, &bits, 8);
        return f;
    }
    return -1;
}

Webm readWebm(const QByteArray& d) {
    Webm w;
    quint64 scale = 1000000;  // nanoseconds per timecode unit, the default
    // Kept apart from the scale until the walk is over, because the two may come in either order
    // within the segment info.
    double duration = -1;
    // Master elements to descend into; everything else is read or skipped by its size.
    const QSet<quint64> masters = {0x1A45DFA3, 0x18538067, 0x1549A966, 0x1654AE6B, 0xAE};
    // A std::function, since a lambda held in auto could not call itself by name. Each call goes
    // through the elements between pos and to, and pos is its own copy, so the caller's position
    // doesn't move. False means a fault already described in w.error and unwinds all the levels.
    std::function<bool(qsizetype, qsizetype)> walk = [&](qsizetype pos, qsizetype to) {
        while (pos < to) {
            quint64 id = 0, size = 0;
            bool unknown = false;
            // An element is an ID, a size and then its contents. The ID is read with its marker
            // because the constants compared below include it.
            if (!readVint(d, pos, true, &id, nullptr) ||
                !readVint(d, pos, false, &size, &unknown)) {
                w.error = "повреждённый заголовок EBML";
                return false;
            }
            if (id == 0x1F43B675) return true;  // the first cluster: the headers are behind us
            // pos already stands past the ID and the size, so end is where the contents stop. An
            // element of unknown length is taken to run to the end of its parent.
            const qsizetype end = unknown ? to : pos + qsizetype(size);
            // Has to come before the branches below, because readUint() and readFloat() index the
            // data without checking it.
            if (end > d.size()) {
                w.error = "элемент выходит за конец файла";
                return false;
            }
            if (masters.contains(id)) {
                if (!walk(pos, end)) return false;
            } else if (id == 0x4282) {
                w.docType = QString::fromLatin1(d.mid(pos, end - pos));
            } else if (id == 0x2AD7B1) {
                scale = readUint(d, pos, end - pos);
            } else if (id == 0x4489) {
                duration = readFloat(d, pos, end - pos);
            } else if (id == 0x86) {
                // Adds one entry for each codec element met, in file order, so a video with sound
                // gives two.
                w.codecs << QString::fromLatin1(d.mid(pos, end - pos));
            }
            // Moves on by the declared size whatever the branch did, which is also how elements
            // not named above are skipped.
            pos = end;
        }
        return true;
    };
    // The result can be ignored: a failed walk has left its reason in w.error.
    walk(0, d.size());
    // The scale is in nanoseconds, so a duration of 52000 at the default scale is 52000 × 1000000
    // / 1e9 = 52 seconds.
    if (duration >= 0) w.seconds = duration * double(scale) / 1e9;
    return w;
}

// One question of a bank: its fields by key, and the "file:line" of its first field for use in
// failure messages.
struct Block {
    QString where;
    QHash<QString, QString> f;
};

// Reads a bank file: blocks of "key: text" lines split by blank lines, "#" comments,
// continuation lines starting with two spaces.
QList<Block> readBlocks(const QString& path, QString* error) {
    QList<Block> out;
    Block cur;
    QString last;
    // A missing file yields no blocks and no error, so the caller has to check the count, as
    // bank() does with its minimum.
    const QStringList lines = QString::fromUtf8(slurp(path)).split('\n');
    const QString name = QFileInfo(path).fileName();
    // Goes one step past the last line on purpose. The empty line made up there closes the last
    // block when the file doesn't end with a blank one.
    for (int i = 0; i <= lines.size(); ++i) {
        QString l = i < lines.size() ? lines[i] : QString();
        if (l.endsWith('\r')) l.chop(1);
        // Tested before the blank line, so a comment inside a block is dropped without ending the
        // block.
        if (l.startsWith('#')) continue;
        if (l.trimmed().isEmpty()) {
            // Several blank lines in a row, or blank lines at the top, add no empty blocks.
            if (!cur.f.isEmpty()) out << cur;
            cur = Block();
            last.clear();
            continue;
        }
        // Comes before the search for a key, so an indented line with a colon, such as "  a:
        // text", continues the field above it and doesn't start a new one. Right after a blank
        // line last is empty, and the same line is read as a key.
        if (l.startsWith("  ") && !last.isEmpty()) {
            cur.f[last] += "\n" + l.trimmed();
            continue;
        }
        // Only the first colon separates, so the text itself may contain more. Without a colon, or
        // with one at the very start, the key is empty and the line is refused below.
        const int colon = l.indexOf(':');
        const QString key = colon > 0 ? l.left(colon).trimmed() : QString();
        static const QSet<QString> keys = {"glava", "page", "kind", "q", "a",
                                           "b",     "c",    "d",    "e", "ok"};
        // A repeated key is refused as well, which catches two questions run together without a
        // blank line. One bad line rejects the whole file. *error is written only here, so the
        // caller must pass in an empty string.
        if (!keys.contains(key) || cur.f.contains(key)) {
            *error = QString("%1:%2: строка не по формату: %3").arg(name).arg(i + 1).arg(l);
            return {};
        }
        if (cur.f.isEmpty()) cur.where = QString("%1:%2").arg(name).arg(i + 1);
        cur.f[key] = l.mid(colon + 1).trimmed();
        last = key;
    }
    return out;
}

// Decides how much page() asks: 300 words for Reading and 150 for the others, a picture on Reading
// pages other than chapter openings, and no checks of heading, style or length for Intro.
enum Kind { Reading, TestNode, Exam, Conclusion, Intro };

// The heading is the exact <title> expected and, unless page() lists another spelling, the <h1>
// too. It is empty for the introduction, where it is not compared.
struct PageSpec {
    const char* file;
    const char* heading;
    Kind kind;
};

// The one list behind both page_data() and figures(): a page added here gets its own test row and
// has its pictures checked. The file name also serves as the row's name.
const QList<PageSpec>& myPages() {
    static const QList<PageSpec> pages = {
        {"50.html", "Глава 5. Графическая среда KDE", Reading},
        {"51.html", "Первый вход в KDE", Reading},
        {"52.html", "Элементы рабочего стола KDE", Reading},
        {"53.html", "Файловый менеджер Konqueror", Reading},
        {"54.html", "Панель задач", Reading},
        {"55.html", "Устройство линукса и пользователи", Reading},
        {"56.html", "\"Черный квадрат\"", Reading},
        {"57.html", "Права администратора Root", Reading},
        {"58.html", "Тест по главе 5", TestNode},
        {"60.html", "Глава 6. Команды Linux", Reading},
        {"61.html", "Системные команды", Reading},
        {"62.html", "Расширенные команды Linux", Reading},
        {"63.html", "Стандартные команды", Reading},
        {"64.html", "Команды по разделам", Reading},
        {"65.html", "Тест по главе 6", TestNode},
        {"70.html", "Глава 7. Настройка сервера", Reading},
        {"71.html", "Создание файлового сервера", Reading},
        {"72.html", "Почтовый сервер Postfix", Reading},
        {"73.html", "Установка Apache, PHP", Reading},
        {"74.html", "Тест по главе 7", TestNode},
        {"80.html", "Глава 8. Практическое применение", Reading},
        {"81.html", "Бытовые компьютеры", Reading},
        {"82.html", "Ноутбуки и устройства связи", Reading},
        {"83.html", "Серверы данных", Reading},
        {"84.html", "Кто уже использует Linux?", Reading},
        {"85.html", "Тест по главе 8", TestNode},
        {"90.html", "Экзамен по пройденым главам", Exam},
        {"100.html", "Заключение", Conclusion},
        {"intro.html", "", Intro},
    };
    return pages;
}

QString pageText(const QString& file) {
    // Starting at <body> keeps the title and the rest of the head out of both the word count and
    // the phrase checks.
    const QString t = QString::fromUtf8(slurp(src("content/" + file)));
    return HtmlScan::plainText(t.mid(t.indexOf("<body")));
}

// A picture must parse, fit the page and draw its text in a font that has Cyrillic.
QString svgFault(const QString& path, int maxWidth) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "нет файла";
    QXmlStreamReader x(&f);
    bool root = true, hasText = false;
    QString fonts;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        if (root) {
            root = false;
            if (x.name() != QLatin1String("svg")) return "корень не <svg>";
            // toInt() gives 0 for anything but a whole number, so "100%" or "640px" is refused
            // along with a missing width.
            const int w = x.attributes().value("width").toInt();
            if (w <= 0 || w > maxWidth) return QString("ширина %1").arg(w);
            if (!x.attributes().hasAttribute("viewBox")) return "нет viewBox";
        }
        // Gathers the font-family attributes of the whole picture. One mention of DejaVu Sans is
        // enough, and a font set in a style attribute is not seen.
        fonts += x.attributes().value("font-family").toString();
        hasText = hasText || x.name() == QLatin1String("text");
    }
    // Broken XML ends the loop above early, so this has to be asked before the result is trusted.
    // An empty file ends up here too.
    if (x.hasError()) return x.errorString();
    if (hasText && !fonts.contains("DejaVu Sans")) return "текст без шрифта DejaVu Sans";
    return {};
}

}  // namespace

// Qt Test runs the slots in the order declared and calls a _data slot before the test of the same
// name, once for each row it adds. The tests keep nothing in the object, so each can be run alone.
class TstChapters5to8 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void page_data();
    void page();
    void testAndExamPages();
    void figures();
    void introVideo();
    void introScriptSources();
    void bank_data();
    void bank();
    void commands();
};

void TstChapters5to8::page_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("kind");
    for (const PageSpec& p : myPages())
        QTest::newRow(p.file) << QString(p.file) << QString::fromUtf8(p.heading) << int(p.kind);
}

void TstChapters5to8::page() {
    QFETCH(QString, file);
    QFETCH(QString, heading);
    QFETCH(int, kind);
    const QString path = src("content/" + file);
    const QByteArray bytes = slurp(path);
    QVERIFY2(!bytes.isEmpty(), qPrintable("нет или пуст " + path));
    // QString::fromUtf8() would quietly replace bad bytes, whereas the decoder remembers them. The
    // decoding happens on assignment to text, so hasError() tells something only after that line.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    QVERIFY2(!utf8.hasError(), qPrintable(file + ": не UTF-8"));
    QVERIFY2(text.startsWith("<!DOCTYPE html>"), qPrintable(file + ": нет <!DOCTYPE html>"));
    QVERIFY2(text.contains("<html lang=\"ru\">"), qPrintable(file + ": нет <html lang=\"ru\">"));

    const HtmlScan::Page s = HtmlScan::parse(text);
    QVERIFY2(s.error.isEmpty(), qPrintable(file + ": " + s.error));
    QVERIFY2(s.charsetInHead, qPrintable(file + ": нет <meta charset=\"utf-8\"> в <head>"));
    QVERIFY2(!s.first("title").isEmpty(), qPrintable(file + ": пустой <title>"));
    for (const QString& ref : s.links) {
        if (ref.contains(':') || ref.startsWith('#')) continue;  // other schemes are not files here
        // Links are resolved against the page's own folder. The fragment goes first and then the
        // query: "62.html?x#top" becomes "62.html?x" and then "62.html". The fragment itself is
        // not looked up.
        const QString target =
            QFileInfo(path).dir().filePath(ref.section('#', 0, 0).section('?', 0, 0));
        QVERIFY2(QFileInfo(target).isFile(), qPrintable(file + ": нет файла по ссылке " + ref));
    }
    if (kind == Intro) return;  // the introduction is a video, checked on its own

    // The tree keeps the page map's titles; a page's own heading may set them with «» and ё.
    static const QHash<QString, QString> typeset{
        {"56.html", QString::fromUtf8("«Чёрный квадрат»")},
        {"90.html", QString::fromUtf8("Экзамен по пройденным главам")}};
    // Only the <h1> may take the typeset spelling; the <title> must stay exactly as in the list.
    // For 56.html that means «Чёрный квадрат» in the heading and "Черный квадрат", in straight
    // quotes, in the title.
    QCOMPARE(s.first("h1"), typeset.value(file, heading));
    QCOMPARE(s.first("title"), heading);
    QVERIFY2(s.links.contains("style.css"), qPrintable(file + ": не подключён style.css"));
    const int words = pageText(file).split(' ', Qt::SkipEmptyParts).size();
    const int least = kind == Reading ? 300 : 150;
    QVERIFY2(
        words >= least,
        qPrintable(QString("%1: %2 слов, нужно не меньше %3").arg(file).arg(words).arg(least)));
    if (kind == Reading && !file.endsWith("0.html"))  // chapter headings may do without pictures
        QVERIFY2(s.links.filter(QRegularExpression("^img/.+\\.svg$")).size() >= 1,
                 qPrintable(file + ": нет рисунка"));
}

// A test page tells what is asked and how it is graded; the exam page tells its own scale.
void TstChapters5to8::testAndExamPages() {
    // The phrases are matched letter for letter in the visible text, so rewording a test page
    // means changing this list with it.
    for (const char* f : {"58.html", "65.html", "74.html", "85.html"}) {
        const QString t = pageText(f);
        for (const char* must :
             {"10 вопросов", "по 10 баллов", "больше 5 верных ответов", "60 баллов",
              "«Удовлетворительно»", "«Хорошо»", "«Отлично»", "Начать тестирование",
              "Завершить тестирование", "Что проверяет тест"})
            QVERIFY2(t.contains(QString::fromUtf8(must)),
                     qPrintable(QString("%1: нет «%2»").arg(f, must)));
    }
    QVERIFY(pageText("85.html").contains("открывается итоговый экзамен"));
    const QString exam = pageText("90.html");
    for (const char* must :
         {"40 вопросов", "не меньше 6 верных ответов", "от 30 — «Хорошо»", "от 35 — «Отлично»",
          "«Заключение»", "Начать тестирование", "Завершить тестирование"})
        QVERIFY2(exam.contains(QString::fromUtf8(must)),
                 qPrintable(QString("90.html: нет «%1»").arg(must)));
}

void TstChapters5to8::figures() {
    // A set, so a picture used on several pages is opened and checked once.
    QSet<QString> seen;
    for (const PageSpec& p : myPages()) {
        const HtmlScan::Page s =
            HtmlScan::parse(QString::fromUtf8(slurp(src(QString("content/") + p.file))));
        for (const QString& ref : s.links)
            if (ref.endsWith(".svg")) seen << ref;
    }
    // Also keeps the loop below from passing on nothing should the links stop being found.
    QVERIFY2(seen.size() >= 20, qPrintable(QString("рисунков всего %1").arg(seen.size())));
    for (const QString& rel : std::as_const(seen)) {
        QVERIFY2(
            QRegularExpression("^img/(ch[5-8]|exam|end)-[a-z0-9-]+\\.svg$").match(rel).hasMatch(),
            qPrintable("чужое или странное имя рисунка: " + rel));
        // 640 is the widest a page's picture may be; the slides of the video are allowed 880.
        const QString fault = svgFault(src("content/" + rel), 640);
        QVERIFY2(fault.isEmpty(), qPrintable(rel + ": " + fault));
    }
}

// The intro window plays the page for 54.85 s: the video must start by itself, fill the
// black viewer and end before the window does.
void TstChapters5to8::introVideo() {
    const QString html = QString::fromUtf8(slurp(src("content/intro.html")));
    const HtmlScan::Page s = HtmlScan::parse(html);
    QVERIFY(s.error.isEmpty());
    QVERIFY(s.links.contains("video/intro.webm"));
    const HtmlScan::Element* video = s.firstOf("video");
    QVERIFY(video);
    // Looks at the names only, since attributes such as autoplay are normally written without a
    // value.
    const QStringList attrs = video->attr.keys();
    QVERIFY2(attrs.contains("autoplay") && attrs.contains("playsinline"),
             qPrintable(attrs.join(' ')));
    QVERIFY2(!s.first("video").isEmpty(), "у <video> нет запасного текста");
    // The \b keeps longer colours such as #000080 from passing as black.
    QVERIFY(html.contains(QRegularExpression("background\\s*:\\s*#000\\b")));
    QVERIFY(html.contains(QRegularExpression("overflow\\s*:\\s*hidden")));

    const QByteArray webm = slurp(src("content/video/intro.webm"));
    QVERIFY2(webm.size() > 100000 && webm.size() < qint64(5) * 1024 * 1024,
             qPrintable(QString("размер ролика %1 байт").arg(webm.size())));
    const Webm w = readWebm(webm);
    QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
    QCOMPARE(w.docType, QString("webm"));
    // A duration that was not found is -1 and fails here as well. The upper bound is strict: 54.85
    // s exactly is already too long.
    QVERIFY2(w.seconds >= 50 && w.seconds < 54.85,
             qPrintable(QString("длительность %1 с").arg(w.seconds)));
    QVERIFY2(w.codecs.contains("V_VP9") || w.codecs.contains("V_VP8"),
             qPrintable(w.codecs.join(' ')));
    QVERIFY2(w.codecs.contains("A_OPUS") || w.codecs.contains("A_VORBIS"),
             qPrintable(w.codecs.join(' ')));
    // A cut-off header yields no duration rather than a made-up one.
    const Webm cut = readWebm(webm.left(48));
    QVERIFY(cut.seconds < 0 && cut.codecs.isEmpty());
}

// The video is rebuilt from these sources: one narration line per slide, slides 1..N.
void TstChapters5to8::introScriptSources() {
    const QFileInfo script(src("tools/make-intro-video.sh"));
    QVERIFY(script.isFile() && script.isExecutable());
    QStringList spoken;
    for (const QString& l : QString::fromUtf8(slurp(src("tools/intro/narration.txt"))).split('\n'))
        if (!l.startsWith('#') && !l.trimmed().isEmpty()) spoken << l;
    QVERIFY(spoken.size() >= 5);
    const QStringList slides = QDir(src("tools/intro")).entryList({"slide-*.svg"}, QDir::Files);
    // With the loop below this pins the names down: if there are N files and slide-1 to slide-N
    // all exist, there is no room for a gap or a stray slide.
    QCOMPARE(slides.size(), spoken.size());
    for (int i = 1; i <= spoken.size(); ++i) {
        const QString fault = svgFault(src(QString("tools/intro/slide-%1.svg").arg(i)), 880);
        QVERIFY2(fault.isEmpty(), qPrintable(QString("slide-%1.svg: %2").arg(i).arg(fault)));
    }
}

void TstChapters5to8::bank_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("glava");
    QTest::addColumn<int>("least");
    for (int c = 5; c <= 8; ++c)
        QTest::newRow(qPrintable(QString("ch%1").arg(c))) << QString("ch%1").arg(c) << c << 15;
    // The exam's questions carry 9 in their glava field, and 12 of them are enough where a chapter
    // needs 15.
    QTest::newRow("exam") << QString("exam") << 9 << 12;
}

void TstChapters5to8::bank() {
    QFETCH(QString, file);
    QFETCH(int, glava);
    QFETCH(int, least);
    QString error;
    const QList<Block> qs = readBlocks(src("data/seed/" + file + ".questions"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(qs.size() >= least, qPrintable(QString("%1: %2 вопросов").arg(file).arg(qs.size())));
    // Counts how often each letter is the right answer, for the balance check at the end.
    QHash<QString, int> letters;
    QSet<QString> texts;
    for (const Block& b : qs) {
        // These fields are required. The page and kind keys that readBlocks() also accepts may be
        // left out.
        for (const char* k : {"glava", "q", "a", "b", "c", "d", "e", "ok"})
            QVERIFY2(!b.f.value(k).isEmpty(), qPrintable(b.where + ": нет «" + k + ":»"));
        QCOMPARE(b.f["glava"].toInt(), glava);
        QVERIFY2(QRegularExpression("^[A-E]$").match(b.f["ok"]).hasMatch(),
                 qPrintable(b.where + ": ok «" + b.f["ok"] + "»"));
        ++letters[b.f["ok"]];
        // size() counts UTF-16 units, so a Cyrillic letter is one, not two as in UTF-8 bytes. The
        // line breaks of continued text count too.
        QVERIFY2(b.f["q"].size() <= 220, qPrintable(b.where + ": вопрос не поместится"));
        QSet<QString> answers;
        for (const char* k : {"a", "b", "c", "d", "e"}) {
            QVERIFY2(b.f[k].size() <= 110, qPrintable(b.where + ": ответ " + k + " не поместится"));
            // Answers that differ only in case or spacing fall together here, leaving the set with
            // fewer than five.
            answers << b.f[k].simplified().toLower();
        }
        QVERIFY2(answers.size() == 5, qPrintable(b.where + ": повторяются ответы"));
        // texts is new for each bank, so the same question may stand in a chapter and in the exam.
        QVERIFY2(!texts.contains(b.f["q"].toLower()), qPrintable(b.where + ": вопрос повторяется"));
        texts << b.f["q"].toLower();
    }
    // Guessing one letter for everything must not pay.
    int lo = INT_MAX, hi = 0;
    // value() gives 0 for a letter that is never right, so it counts as the lowest. With 15
    // questions each letter must be right exactly 3 times; with 17, the counts must be 4, 4, 3, 3,
    // 3.
    for (const QString l : {"A", "B", "C", "D", "E"}) {
        lo = qMin(lo, letters.value(l));
        hi = qMax(hi, letters.value(l));
    }
    QVERIFY2(
        hi - lo <= 1,
        qPrintable(
            QString("%1: верная буква встречается от %2 до %3 раз").arg(file).arg(lo).arg(hi)));
}

// The trainer asks for ids 1–19 at least; each task needs one command, told apart from every
// other. A fourth column may list the forms the command check accepts.
void TstChapters5to8::commands() {
    const QStringList lines = QString::fromUtf8(slurp(src("data/seed/commands.tsv"))).split('\n');
    QHash<int, QString> command, task;
    for (const QString& l : lines) {
        if (l.startsWith('#') || l.trimmed().isEmpty()) continue;
        const QStringList cols = l.split('\t');
        QVERIFY2(cols.size() >= 3, qPrintable("столбцов: " + l));
        // The accepted forms, when given, use only the known kinds of token, and the command
        // itself passes its own check (no lone quote, no control character). Columns after
        // the fourth are other commands that answer the task.
        const QString accept = cols.value(3);
        // For example "flags=la sudo --all=-a" passes as three tokens, while "flags=" with nothing
        // after it or "same=a" with one letter fails.
        static const QRegularExpression token(
            QStringLiteral("^(flags=[A-Za-z0-9]+|value=[A-Za-z0-9]+|extra=[A-Za-z0-9]+|"
                           "same=[A-Za-z]{2}|oldstyle|sudo|--[a-z][a-z-]*=-[A-Za-z0-9])$"));
        for (const QString& t : accept.split(' ', Qt::SkipEmptyParts))
            QVERIFY2(token.match(t).hasMatch(), qPrintable("форма «" + t + "» в строке " + l));
        QVERIFY2(Trainer::commandMatches(cols[1], cols[1], accept),
                 qPrintable("команда не проходит свою проверку: " + cols[1]));
        bool ok = false;
        const int id = cols[0].toInt(&ok);
        QVERIFY2(ok && id >= 1, qPrintable("id меньше 1: " + cols[0]));
        // Checked before the insert below, which would otherwise silently replace the earlier
        // command.
        QVERIFY2(!command.contains(id), qPrintable(QString("id %1 повторяется").arg(id)));
        QVERIFY2(!cols[1].isEmpty() && cols[1] == cols[1].simplified(),
                 qPrintable("команда с лишними пробелами: «" + cols[1] + "»"));
        QVERIFY2(cols[2].trimmed().size() >= 10 && cols[2].size() <= 120,
                 qPrintable("описание: " + cols[2]));
        // Needs the check for an empty command above it, because every string contains the empty
        // one. The comparison heeds case.
        QVERIFY2(!cols[2].contains(cols[1]), qPrintable("описание выдаёт ответ: " + cols[2]));
        command.insert(id, cols[1]);
        task.insert(id, cols[2]);
    }
    QVERIFY(command.size() >= 19);
    QSet<QString> commandsSeen, tasksSeen;
    // Ids 1 to 19 must be there without gaps and differ in both command and task, ignoring case.
    // Higher ids may have gaps and get only the checks made line by line above.
    for (int id = 1; id <= 19; ++id) {
        QVERIFY2(command.contains(id), qPrintable(QString("нет команды %1").arg(id)));
        commandsSeen << command[id].toLower();
        tasksSeen << task[id].toLower();
    }
    QCOMPARE(commandsSeen.size(), 19);
    QCOMPARE(tasksSeen.size(), 19);
}

// The guiless main creates a QCoreApplication, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TstChapters5to8)
#include "tst_chapters5to8.moc"
