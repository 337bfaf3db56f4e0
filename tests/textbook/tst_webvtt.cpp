// The subtitle reader: cue times and text, the blocks it passes over, files it refuses, and
// the course's own subtitles beside the intro video.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "textbook/WebVtt.h"

namespace {

// "start-end:text" for each cue, "|" between cues; lines of a cue keep their "\n".
QString cues(const WebVtt::Track& t) {
    // Refusal and skipped blocks leave no trace in this string, and a track with no cues gives "",
    // so parse() checks those two separately.
    QStringList out;
    for (const WebVtt::Cue& c : t.cues)
        out << QStringLiteral("%1-%2:%3").arg(c.startMs).arg(c.endMs).arg(c.text);
    return out.join('|');
}

// TRIVESTA_SOURCE_DIR must be a string literal, because it is pasted to "/" at compile time. The
// path then leads into the source tree whatever folder the test runs from.
QString src(const QString& rel) {
    return QStringLiteral(TRIVESTA_SOURCE_DIR "/") + rel;
}

}  // namespace

// Qt Test runs the private slots in the order declared, and feeds parse() one row at a time from
// parse_data(), which it finds by the _data suffix.
class TestWebVtt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void textAt();
    void files();
    void courseSubtitles();
};

void TestWebVtt::parse_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");  // the cues as cues() writes them
    QTest::addColumn<bool>("refused");      // no subtitles at all, with a reason
    QTest::addColumn<int>("skipped");       // blocks left out with a note

    QTest::newRow("one cue") << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.500\nПривет\n")
                             << "1000-2500:Привет" << false << 0;
    // The start is 1 h + 2 min + 3 s + 4 ms = 3600000 + 120000 + 3000 + 4 = 3723004. The
    // identifier line and the settings after the end time must not leak into the text.
    QTest::newRow("hours, identifier, settings, header text")
        << QByteArray(
               "WEBVTT - вступление\nKind: captions\n\nintro-1\n01:02:03.004 --> 01:02:04.000 "
               "align:start line:90%\nТекст\n")
        << "3723004-3724000:Текст" << false << 0;
    QTest::newRow("hours beyond two digits")
        << QByteArray("WEBVTT\n\n100:00:00.000 --> 100:00:01.000\nА\n") << "360000000-360001000:А"
        << false << 0;
    // The last cue has no line break after it, so the end of the data must close a cue as a blank
    // line does.
    QTest::newRow("several lines, several cues, blank lines between")
        << QByteArray(
               "WEBVTT\n\n\n00:00.000 --> 00:01.000\nпервая\nвторая\n\n\n\n00:01.000 --> "
               "00:02.000\nтретья")
        << "0-1000:первая\nвторая|1000-2000:третья" << false << 0;
    // The mark stands before the signature and must be dropped before that is compared. CRLF
    // counts as one break; read as two, it would put a blank line after each line and cut the cue
    // from its text.
    QTest::newRow("byte order mark and CRLF")
        << QByteArray("\xEF\xBB\xBFWEBVTT\r\n\r\n00:00.000 --> 00:01.000\r\nА\r\nБ\r\n")
        << "0-1000:А\nБ" << false << 0;
    QTest::newRow("CR alone") << QByteArray("WEBVTT\r\r00:00.000 --> 00:01.000\rА\r") << "0-1000:А"
                              << false << 0;
    // The time inside the text, <00:00.500>, goes like any other tag. The decimal and the
    // hexadecimal reference give "Я" and "я".
    QTest::newRow("tags dropped, references decoded")
        << QByteArray(
               "WEBVTT\n\n00:00.000 --> 00:01.000\n<v Диктор>Он <b>сказал</b> &lt;да&gt; "
               "&amp; &#1071;&#x44F;<00:00.500> ещё</v>&lrm;\n")
        << "0-1000:Он сказал <да> & Яя ещё" << false << 0;
    // Zero and a lone surrogate are not characters, so those references vanish; a name the reader
    // does not know stays as typed.
    QTest::newRow("a reference to nothing is dropped")
        << QByteArray("WEBVTT\n\n00:00.000 --> 00:01.000\nА&#0;&#xD800;Б &unknown;\n")
        << "0-1000:АБ &unknown;" << false << 0;
    // The note holds a valid time line. Read as a cue it would add 0-9000, so the whole block must
    // go up to its blank line. Such blocks are expected and do not count as skipped.
    QTest::newRow("notes, styles and regions passed over")
        << QByteArray(
               "WEBVTT\n\nNOTE это не реплика\n00:00.000 --> 00:09.000\n\nSTYLE\n::cue { color: "
               "red }\n\nREGION\nid:r1\n\n00:00.000 --> 00:01.000\nА\n")
        << "0-1000:А" << false << 0;
    QTest::newRow("out of order: by start")
        << QByteArray("WEBVTT\n\n00:05.000 --> 00:06.000\nБ\n\n00:01.000 --> 00:02.000\nА\n")
        << "1000-2000:А|5000-6000:Б" << false << 0;
    QTest::newRow("a cue without text shows nothing")
        << QByteArray("WEBVTT\n\n00:00.000 --> 00:01.000\n\n00:01.000 --> 00:02.000\nА\n")
        << "1000-2000:А" << false << 0;
    // Four faults, one for each block: 61 seconds, a one-digit minute, two digits of milliseconds,
    // and an arrow without spaces. Each costs its own cue and one note.
    QTest::newRow("broken times: that cue left out, the rest kept")
        << QByteArray(
               "WEBVTT\n\n00:61.000 --> 00:62.000\nА\n\n1:00.000 --> 1:01.000\nБ\n\n00:00.00 --> "
               "00:01.000\nВ\n\n00:00.000-->00:01.000\nГ\n\n00:03.000 --> 00:04.000\nД\n")
        << "3000-4000:Д" << false << 4;
    // Equal times are refused as well as reversed ones, so a cue that is kept lasts at least a
    // millisecond.
    QTest::newRow("end not after start")
        << QByteArray("WEBVTT\n\n00:02.000 --> 00:02.000\nА\n\n00:03.000 --> 00:01.000\nБ\n") << ""
        << false << 2;
    // A note is made for each block, not each line: the first block has two lines, yet the count
    // is 2.
    QTest::newRow("a block without times")
        << QByteArray("WEBVTT\n\nпросто текст\nи ещё\n\nодна строка\n") << "" << false << 2;
    QTest::newRow("only the header") << QByteArray("WEBVTT\n") << "" << false << 0;
    QTest::newRow("no signature") << QByteArray("00:00.000 --> 00:01.000\nА\n") << "" << true << 0;
    QTest::newRow("signature run on")
        << QByteArray("WEBVTTX\n\n00:00.000 --> 00:01.000\nА\n") << "" << true << 0;
    QTest::newRow("empty") << QByteArray() << "" << true << 0;
    // The length is given because the data holds zero bytes; without it the array would end at the
    // first of them.
    QTest::newRow("not text") << QByteArray("\x1a\x45\xdf\xa3\x01\x00\x00\x00", 8) << "" << true
                              << 0;
    // The eight bytes of the header come on top of kMaxBytes, so the data is over the limit by
    // exactly those eight.
    QTest::newRow("too big") << "WEBVTT\n\n" + QByteArray(WebVtt::kMaxBytes, 'a') << "" << true
                             << 0;
}

void TestWebVtt::parse() {
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    QFETCH(bool, refused);
    QFETCH(int, skipped);
    const WebVtt::Track t = WebVtt::parse(data);
    QCOMPARE(cues(t), expected);
    QCOMPARE(!t.error.isEmpty(), refused);
    QCOMPARE(t.skipped.size(), skipped);
    // Each note names the line of its block.
    for (const QString& note : t.skipped) QVERIFY2(note.startsWith("строка "), qPrintable(note));
}

// The cues cover 1000–3000, 2000–4000 and 4000–5000 ms, so the first two overlap and the last two
// touch.
void TestWebVtt::textAt() {
    const WebVtt::Track t = WebVtt::parse(
        "WEBVTT\n\n00:01.000 --> 00:03.000\nА\n\n00:02.000 --> 00:04.000\nБ\nВ\n\n"
        "00:04.000 --> 00:05.000\nГ\n");
    QCOMPARE(t.textAt(0), QString());
    QCOMPARE(t.textAt(999), QString());
    QCOMPARE(t.textAt(1000), QString("А"));  // from its start
    // Both cues are on screen here; their texts are joined by a line break, the earlier start
    // first.
    QCOMPARE(t.textAt(2500), QString("А\nБ\nВ"));
    QCOMPARE(t.textAt(3000), QString("Б\nВ"));  // up to its end, not at it
    // One cue ends and the next starts at this very moment. Since the end is not included, only
    // the new one shows.
    QCOMPARE(t.textAt(4000), QString("Г"));
    QCOMPARE(t.textAt(5000), QString());
    QCOMPARE(t.textAt(-1), QString());
}

void TestWebVtt::files() {
    QTemporaryDir dir;
    const WebVtt::Track missing = WebVtt::read(dir.filePath("нет.vtt"));
    QVERIFY(missing.cues.isEmpty());
    QVERIFY2(missing.error.contains("нет файла") && missing.error.contains("нет.vtt"),
             qPrintable(missing.error));
    // A folder where the file should be.
    const WebVtt::Track folder = WebVtt::read(dir.path());
    // Here any reason will do; the wording is checked only for the missing file.
    QVERIFY(folder.cues.isEmpty());
    QVERIFY(!folder.error.isEmpty());

    QFile f(dir.filePath("субтитры.vtt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("WEBVTT\n\n00:00.250 --> 00:01.000\nА\n");
    // Closing writes out what QFile still holds in its buffer; read() opens the file by name and
    // might otherwise find it empty.
    f.close();
    const WebVtt::Track ok = WebVtt::read(f.fileName());
    QVERIFY(ok.error.isEmpty());
    QCOMPARE(cues(ok), QString("250-1000:А"));
}

// The shipped file, as the video script wrote it: every phrase of the subtitles' source in
// order, in time with the video (54 s), one after another.
void TestWebVtt::courseSubtitles() {
    const WebVtt::Track t = WebVtt::read(src("content/video/intro.vtt"));
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QVERIFY2(t.skipped.isEmpty(), qPrintable(t.skipped.join('\n')));

    QFile f(src("tools/intro/subtitles.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList phrases;
    // In the source a line starting with "#" is a remark and "|" parts the phrases of one line.
    // Trimming also removes a carriage return left by the split at "\n".
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        if (line.startsWith('#') || line.trimmed().isEmpty()) continue;
        for (const QString& p : line.split('|')) phrases << p.trimmed();
    }
    // This must come before the loop, which uses the index of a cue to look up its phrase.
    QCOMPARE(t.cues.size(), phrases.size());
    qint64 last = 0;
    for (int i = 0; i < t.cues.size(); ++i) {
        const WebVtt::Cue& c = t.cues[i];
        QCOMPARE(c.text, phrases[i]);
        QVERIFY2(c.startMs >= last, qPrintable(c.text));
        // Long enough to read: at most 17 characters a second.
        QVERIFY2((c.endMs - c.startMs) * 17 >= c.text.size() * 1000, qPrintable(c.text));
        last = c.endMs;
    }
    QVERIFY(t.cues.first().startMs > 0);
    // The loop has shown that the cues follow one another, so the end of the last one bounds them
    // all.
    QVERIFY2(last <= 54000, qPrintable(QString::number(last)));
}

// This main makes a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestWebVtt)
#include "tst_webvtt.moc"
