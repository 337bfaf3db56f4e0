// The bank file formats: each reader's rules over a hand-written fixture, bad files refused
// whole, encodings, the bank's limits, chapters from categories, and writing then reading.
#include <unistd.h>

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include "exchange/Exchange.h"

using namespace Exchange;

Q_DECLARE_METATYPE(Exchange::Format)
Q_DECLARE_METATYPE(Exchange::Encoding)

namespace {

QString fixture(const QString& name) {
    return QStringLiteral(TRIVESTA_SOURCE_DIR "/tests/exchange/fixture/") + name;
}

// One line per question: chapter, right letter, page, text, the five options.
QString show(const Question& q) {
    return QString("%1|%2|%3|%4|%5")
        .arg(q.chapter)
        .arg(q.right, q.page.isNull() ? "-" : q.page.toString(), q.text, q.options.join('|'));
}

QStringList show(const QVector<Question>& qs) {
    QStringList out;
    for (const Question& q : qs) out << show(q);
    return out;
}

// "line: the start of the message".
QStringList show(const QVector<Problem>& ps) {
    QStringList out;
    for (const Problem& p : ps) out << QString("%1: %2").arg(p.line).arg(p.text);
    return out;
}

// Each expected problem is "line: fragment", matched against the same line's message.
void compareProblems(const QVector<Problem>& got, const QStringList& want) {
    const QStringList g = show(got);
    QVERIFY2(g.size() == want.size(), qPrintable(g.join('\n')));
    for (int i = 0; i < want.size(); ++i) {
        const QString line = want[i].section(": ", 0, 0), fragment = want[i].section(": ", 1, -1);
        QVERIFY2(g[i].startsWith(line + ": ") && g[i].contains(fragment),
                 qPrintable(g[i] + "  ≠  " + want[i]));
    }
}

QByteArray cp1251(const QString& s) {
    QStringEncoder e("windows-1251");
    return e(s);
}

const char* kAiken = "Вопрос?\nA. да\nB. нет\nANSWER: B\n";

}  // namespace

class TestFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fixtures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Format>("format");
        QTest::addColumn<int>("chapter");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("problems");

        QTest::newRow("aiken") << "rules.aiken" << Format::Aiken << 3
                               << QStringList{
                                      "3|A|-|Какая команда показывает текущий каталог?|pwd|ls|cd||",
                                      "3|B|-|Вопрос\nв две строки?|да|нет|||",
                                      "3|D|-|Следующий вопрос без пустой строки перед ним.|x|y||z|",
                                  }
                               << QStringList{
                                      "13: вариантов ответа 6",
                                      "22: нет строки «ANSWER:»",
                                      "26: ответ C указывает на вариант, которого нет",
                                      "31: вариантов ответа 1, а нужно от двух до пяти",
                                      "41: вариант C, а по порядку должен быть B",
                                      "46: одна латинская буква, а не «A, B»",
                                  };
        QTest::newRow("gift") << "rules.gift" << Format::Gift << 0
                              << QStringList{
                                     "3|A|35|Какая команда показывает текущий каталог?|pwd|ls|cd||",
                                     "3|A|-|Знаки { } = ~ # : и \\ в тексте\nи перенос "  // NOLINT(bugprone-suspicious-missing-comma)
                                     "строки|верно|неверно|||",
                                     "3|B|-|Многострочный\nвопрос|a|b|c||",
                                     "3|B|12|Текст с разметкой & сущностями|нет|да|может быть||",
                                     "9|B|-|Экзаменационный вопрос|нет|да|||",
                                 }
                              << QStringList{
                                     "27: «верно/неверно»",
                                     "29: числовой вопрос",
                                     "31: кратким ответом",
                                     "33: на соответствие",
                                     "35: правильных ответов 2, а нужен ровно один",
                                     "37: нет правильного ответа",
                                     "39: в середине текста",
                                     "41: нет списка ответов",
                                     "45: категория «Разное» не называет главу",
                                     "49: вариантов ответа 6",
                                     "51: эссе",
                                 };
        QTest::newRow("moodle xml")
            << "rules.xml" << Format::MoodleXml << 0
            << QStringList{
                   "2|B|24|Какая команда показывает текущий каталог?\nВторая строка <тег> "
                   "ЖЖ|ls|pwd|cd||",
                   "2|A|-|Текст как есть: <b> не тег|да|нет|||",
                   "9|C|-|Экзамен: пустой вариант в середине|a||c||",
               }
            << QStringList{
                   "22: типа «truefalse»",
                   "27: несколькими ответами",
                   "33: нет правильного ответа",
                   "41: вариантов ответа 6",
                   "56: вопрос без текста",
               };
        // A chapter chosen for the file wins over its categories.
        QTest::newRow("moodle xml, chapter chosen")
            << "rules.xml" << Format::MoodleXml << 5
            << QStringList{
                   "5|B|24|Какая команда показывает текущий каталог?\nВторая строка <тег> "
                   "ЖЖ|ls|pwd|cd||",
                   "5|A|-|Текст как есть: <b> не тег|да|нет|||",
                   "5|C|-|Экзамен: пустой вариант в середине|a||c||",
               }
            << QStringList{"22: truefalse", "27: single", "33: нет", "41: 6", "56: без текста"};
    }
    void fixtures() {
        QFETCH(QString, file);
        QFETCH(Format, format);
        QFETCH(int, chapter);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, problems);
        const ReadResult r = readFile(fixture(file), {format, Encoding::Auto, chapter});
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.encoding, QString("UTF-8"));
        QCOMPARE(show(r.questions), questions);
        compareProblems(r.problems, problems);
        // Every question keeps the line it starts on, for the preview.
        for (const Question& q : r.questions) QVERIFY(q.line > 0);
    }

    // Files refused whole: a clear message, no questions.
    void badFiles_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Format>("format");
        QTest::addColumn<QString>("error");
        const QByteArray gift = "$CATEGORY: 3\n\nВопрос {=a ~b}\n\nВторой {=a\n~b";
        const QByteArray xml =
            "<?xml version=\"1.0\"?>\n<quiz>\n<question type=\"multichoice\">"
            "<questiontext><text>x</text></questiontext>\n<answer fraction=";
        for (Format f : {Format::Aiken, Format::Gift, Format::MoodleXml}) {
            const QByteArray n = formatName(f).toLatin1();
            QTest::newRow(n + ", empty") << QByteArray() << f << "Файл пуст";
            QTest::newRow(n + ", blank lines and a BOM")
                << QByteArray("\xEF\xBB\xBF\n  \r\n\t\n") << f << "Файл пуст";
            QTest::newRow(n + ", binary")
                << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << f << "двоичные данные";
        }
        QTest::newRow("gift read as aiken") << gift << Format::Aiken << "в формате Aiken";
        QTest::newRow("aiken read as gift")
            << QByteArray(kAiken) << Format::Gift << "в формате GIFT";
        QTest::newRow("aiken read as xml") << QByteArray(kAiken) << Format::MoodleXml << "XML";
        QTest::newRow("xhtml read as xml")
            << QByteArray("<html><body>x</body></html>") << Format::MoodleXml
            << "корневой элемент <html>, а нужен <quiz>";
        QTest::newRow("gift, truncated")
            << gift << Format::Gift << "Файл обрывается: у вопроса из строки 5";
        QTest::newRow("aiken, truncated")
            << QByteArray("Вопрос?\nA. да\nB. нет\nANSWER: B\n\nВторой?\nA. да\nB. н")
            << Format::Aiken << "Файл обрывается на вопросе из строки 6";
        QTest::newRow("xml, truncated") << xml << Format::MoodleXml << "Файл обрывается в строке";
        QTest::newRow("xml, not well formed")
            << QByteArray("<quiz><question type=\"multichoice\"></quiz>") << Format::MoodleXml
            << "Ошибка XML в строке 1";
        QTest::newRow("xml bomb") << QByteArray(
                                         "<?xml version=\"1.0\"?>\n"
                                         "<!DOCTYPE quiz [\n"
                                         " <!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
                                         " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                                         " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                                         " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                                         "]>\n<quiz><question type=\"multichoice\"><questiontext>"
                                         "<text>&d;</text></questiontext></question></quiz>\n")
                                  << Format::MoodleXml << "DTD";
        QTest::newRow("xml, external entity")
            << QByteArray(
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY x SYSTEM "
                   "\"file:///etc/passwd\">]>\n<quiz>&x;</quiz>")
            << Format::MoodleXml << "DTD";
        QTest::newRow("xml, undeclared entity")
            << QByteArray(
                   "<quiz><question type=\"multichoice\"><questiontext><text>&x;</text>"
                   "</questiontext></question></quiz>")
            << Format::MoodleXml << "Ошибка XML";
        QTest::newRow("aiken, no chapter anywhere")
            << QByteArray(kAiken) << Format::Aiken << "выберите одну главу";
        QTest::newRow("forced utf-8 on cp1251")
            << cp1251(QString::fromUtf8(kAiken)) << Format::Aiken << "не в кодировке UTF-8";
    }
    void badFiles() {
        QFETCH(QByteArray, data);
        QFETCH(Format, format);
        QFETCH(QString, error);
        const Encoding enc = QByteArray(QTest::currentDataTag()).startsWith("forced utf-8")
                                 ? Encoding::Utf8
                                 : Encoding::Auto;
        const int chapter = QByteArray(QTest::currentDataTag()).contains("no chapter") ? 0 : 4;
        const ReadResult r = readData(data, {format, enc, chapter});
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        QVERIFY(r.questions.isEmpty());
    }

    // An option is a letter, ")" or ".", then a space, as the other platform reads Aiken: "A)text"
    // is no option, so the question it stands in is left out, saying where.
    void aikenOptionNeedsASpace_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("spaced") << QByteArray("Q?\nA) да\nB. нет\nANSWER: B\n")
                                << QStringList{"2|B|-|Q?|да|нет|||"} << QStringList{};
        QTest::newRow("tab") << QByteArray("Q?\nA)\tда\nB.\tнет\nANSWER: A\n")
                             << QStringList{"2|A|-|Q?|да|нет|||"} << QStringList{};
        QTest::newRow("B.text after an option")
            << QByteArray("Q?\nA) да\nB.нет\nANSWER: B\n\nR?\nA) x\nB) y\nANSWER: A\n")
            << QStringList{"2|A|-|R?|x|y|||"} << QStringList{"1: строка 3 не вариант ответа"};
        QTest::newRow("A)text first")
            << QByteArray("Q?\nA)да\nB) нет\nANSWER: B\n") << QStringList{} << QStringList{"1: "};
    }
    void aikenOptionNeedsASpace() {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, problems);
        const ReadResult r = readData(data, {Format::Aiken, Encoding::Auto, 2});
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(show(r.questions), questions);
        compareProblems(r.problems, problems);
    }

    // Pictures cannot go into the bank: each question says how many of its own were left out.
    void droppedImages_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Format>("format");
        QTest::addColumn<int>("images");
        QTest::newRow("xml, text and answer") << QByteArray(R"(<?xml version="1.0"?>
<quiz><question type="multichoice">
<questiontext format="html"><text><![CDATA[<p>Что на <IMG src="@@PLUGINFILE@@/a.png"> рисунке?</p>]]></text></questiontext>
<answer fraction="100" format="html"><text><![CDATA[<img src="b.png" alt="b"> снимок]]></text></answer>
<answer fraction="0"><text>нет</text></answer>
</question></quiz>)") << Format::MoodleXml << 2;
        QTest::newRow("xml, plain text names a tag")
            << QByteArray(R"(<?xml version="1.0"?><quiz><question type="multichoice">
<questiontext format="plain_text"><text>Тег &lt;img&gt; в HTML</text></questiontext>
<answer fraction="100"><text>да</text></answer><answer fraction="0"><text>нет</text></answer>
</question></quiz>)")
            << Format::MoodleXml << 0;
        QTest::newRow("gift, html")
            << QByteArray("[html]<p>Схема <img src=\"x.png\"></p> {=да ~нет}\n") << Format::Gift
            << 1;
    }
    void droppedImages() {
        QFETCH(QByteArray, data);
        QFETCH(Format, format);
        QFETCH(int, images);
        const ReadResult r = readData(data, {format, Encoding::Auto, 2});
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.questions.size(), 1);
        QCOMPARE(r.questions[0].droppedImages, images);
    }

    // The import dialog's guess: the text first, then the extension.
    void guessFormat_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("file");
        QTest::addColumn<Format>("format");
        QTest::newRow("gift in a .txt")
            << QByteArray("// вопросы\nВопрос {=да ~нет}\n") << "questions.txt" << Format::Gift;
        QTest::newRow("gift category")
            << QByteArray("$CATEGORY: Глава 2\n") << "a.txt" << Format::Gift;
        QTest::newRow("aiken in a .txt") << QByteArray(kAiken) << "a.txt" << Format::Aiken;
        QTest::newRow("aiken, lower-case answer")
            << QByteArray("Q\nA) x\nB) y\nanswer: A\n") << "a.gift" << Format::Aiken;
        QTest::newRow("xml with a BOM") << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?><quiz/>")
                                        << "a.txt" << Format::MoodleXml;
        QTest::newRow("quiz without a declaration")
            << QByteArray("  <quiz></quiz>") << "a.gift" << Format::MoodleXml;
        QTest::newRow("nothing tells, .xml") << QByteArray("") << "a.XML" << Format::MoodleXml;
        QTest::newRow("nothing tells, .aiken") << QByteArray("текст") << "a.aiken" << Format::Aiken;
        QTest::newRow("nothing tells, .txt") << QByteArray("текст") << "a.txt" << Format::Gift;
    }
    void guessFormat() {
        QFETCH(QByteArray, head);
        QFETCH(QString, file);
        QFETCH(Format, format);
        QCOMPARE(Exchange::guessFormat(head, file), format);
    }

    // The other platform writes <single> as "true"/"false" or as 1/0: "0" is a question
    // with several right answers, which the bank cannot hold.
    void singleAnswer_data() {
        QTest::addColumn<QString>("single");
        QTest::addColumn<bool>("refused");
        QTest::newRow("false") << "false" << true;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("FALSE, spaced") << " FALSE " << true;
        QTest::newRow("true") << "true" << false;
        QTest::newRow("1") << "1" << false;
    }
    void singleAnswer() {
        QFETCH(QString, single);
        QFETCH(bool, refused);
        const QString xml = QString(R"(<?xml version="1.0" encoding="UTF-8"?>
<quiz>
<question type="multichoice">
<questiontext format="plain_text"><text>Какая команда показывает каталог?</text></questiontext>
<single>%1</single>
<answer fraction="100"><text>pwd</text></answer>
<answer fraction="0"><text>ls</text></answer>
</question>
</quiz>
)")
                                .arg(single);
        const ReadResult r = readData(xml.toUtf8(), {Format::MoodleXml, Encoding::Auto, 2});
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        if (refused) {
            QVERIFY(r.questions.isEmpty());
            compareProblems(r.problems, {"3: несколькими ответами"});
        } else {
            QCOMPARE(show(r.questions),
                     QStringList{"2|A|-|Какая команда показывает каталог?|pwd|ls|||"});
            QVERIFY(r.problems.isEmpty());
        }
    }

    void files_data() {
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << "не найден";
        QTest::newRow("folder") << "папка";
        QTest::newRow("unreadable") << "Нет доступа";
        QTest::newRow("50 MB") << "Файл слишком велик (50.0 МБ)";
    }
    void files() {
        QFETCH(QString, error);
        QTemporaryDir dir;
        QString path = dir.filePath("bank.txt");
        const QByteArray tag = QTest::currentDataTag();
        if (tag == "folder") {
            path = dir.path();
        } else if (tag == "unreadable") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kAiken);
            f.close();
            QVERIFY(f.setPermissions(QFileDevice::WriteOwner));
        } else if (tag == "50 MB") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray block = QByteArray(kAiken).repeated(1000) + "\n";
            while (f.size() < qint64(50) * 1024 * 1024)
                f.write(block.left(qint64(50) * 1024 * 1024 - f.size()));
        }
        // Root reads every file: the unreadable one is read as nobody.
        QVERIFY(QFile::setPermissions(
            dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ReadOther));
        const bool asNobody = tag == "unreadable" && geteuid() == 0;
        if (asNobody) QVERIFY(seteuid(65534) == 0);
        const ReadResult r = readFile(path, {Format::Aiken, Encoding::Auto, 1});
        if (asNobody) QVERIFY(seteuid(0) == 0);
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        QVERIFY(r.questions.isEmpty());
    }

    void encodings_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<QString>("read");
        const QString text = QString::fromUtf8(kAiken);
        QTest::newRow("utf-8") << text.toUtf8() << Encoding::Auto << "UTF-8";
        QTest::newRow("utf-8 with BOM")
            << "\xEF\xBB\xBF" + text.toUtf8() << Encoding::Auto << "UTF-8";
        QTest::newRow("cp1251 detected") << cp1251(text) << Encoding::Auto << "CP1251";
        QTest::newRow("cp1251 chosen") << cp1251(text) << Encoding::Cp1251 << "CP1251";
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
        QTest::newRow("utf-16 with BOM") << QByteArray(utf16(text)) << Encoding::Auto << "UTF-16";
    }
    void encodings() {
        QFETCH(QByteArray, data);
        QFETCH(Encoding, encoding);
        QFETCH(QString, read);
        const ReadResult r = readData(data, {Format::Aiken, encoding, 2});
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.encoding, read);
        QCOMPARE(show(r.questions), QStringList{"2|B|-|Вопрос?|да|нет|||"});
    }

    // The schema's checks: 2000 characters as SQLite counts them, a surrogate pair as one.
    void lengths_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("problem");
        const QString cat = QString::fromUtf8("\xF0\x9F\x90\x88");  // outside the BMP
        QTest::newRow("text at the limit") << QString(2000, QChar(u'ж')) << "a"
                                           << "";
        QTest::newRow("text over") << QString(2001, QChar(u'ж')) << "a"
                                   << "текст вопроса длиннее 2000 знаков (2001)";
        QTest::newRow("pairs at the limit") << cat.repeated(2000) << "a"
                                            << "";
        QTest::newRow("option over")
            << "Вопрос" << QString(2001, QChar('x')) << "вариант B длиннее 2000 знаков (2001)";
    }
    void lengths() {
        QFETCH(QString, text);
        QFETCH(QString, option);
        QFETCH(QString, problem);
        Question q{0, text, {"a", option, "", "", ""}, "A", 3, {}};
        const ReadResult r = readData(write({q}, Format::Gift), {Format::Gift, Encoding::Auto, 0});
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        if (problem.isEmpty()) {
            QCOMPARE(r.questions.size(), 1);
            QCOMPARE(r.questions[0].text, text);
        } else {
            QVERIFY(r.questions.isEmpty());
            compareProblems(r.problems, {"5: " + problem});
        }
    }

    // Control characters are refused as the editor refuses them; tabs and line breaks stay.
    void controlCharacters_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("problem");
        QTest::newRow("escape in the text") << QByteArray("Цвет \x1b[31mкрасный {=a ~b}\n")
                                            << "текст вопроса содержит управляющий символ (код 27)";
        QTest::newRow("bell in an option") << QByteArray("Вопрос {=a ~b\x07}\n")
                                           << "вариант B содержит управляющий символ (код 7)";
        QTest::newRow("line separator") << QByteArray("Вопрос\xE2\x80\xA8дальше {=a ~b}\n")
                                        << "текст вопроса содержит управляющий символ (код 8232)";
        QTest::newRow("tab and line break")
            << QByteArray("Вопрос\tс табуляцией\nи строкой {=a ~b}\n") << "";
    }
    void controlCharacters() {
        QFETCH(QByteArray, file);
        QFETCH(QString, problem);
        // A question of ordinary text first: one control character is not yet a binary file.
        const QByteArray good = "Какая команда показывает содержимое каталога? {=ls ~cd ~pwd}\n\n";
        const ReadResult r = readData(good + file, {Format::Gift, Encoding::Auto, 2});
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        if (problem.isEmpty()) {
            QCOMPARE(r.questions.size(), 2);
            QCOMPARE(show(r.questions[1]), QString("2|A|-|Вопрос\tс табуляцией\nи строкой|a|b|||"));
        } else {
            QCOMPARE(r.questions.size(), 1);
            compareProblems(r.problems, {"3: " + problem});
        }
    }

    void chapters_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("chapter");
        QTest::newRow("Глава 3") << "Глава 3" << 3;
        QTest::newRow("глава 3") << "  глава 3 " << 3;
        QTest::newRow("Chapter 7") << "Chapter 7" << 7;
        QTest::newRow("bare number") << "8" << 8;
        QTest::newRow("moodle path") << "$course$/top/Глава 5" << 5;
        QTest::newRow("Экзамен") << "Экзамен" << 9;
        QTest::newRow("Exam") << "$course$/top/Exam" << 9;
        QTest::newRow("Глава 9") << "Глава 9" << 9;
        QTest::newRow("Глава 10") << "Глава 10" << 0;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("Глава 3а") << "Глава 3а" << 0;
        QTest::newRow("top only") << "$course$/top" << 0;
        QTest::newRow("3 in the middle") << "Глава 3/Разное" << 0;
    }
    void chapters() {
        QFETCH(QString, category);
        QFETCH(int, chapter);
        QCOMPARE(chapterFromCategory(category), chapter);
    }

    // What a writer puts out its reader takes back; Aiken keeps no page and no chapter.
    void writeThenRead_data() {
        QTest::addColumn<Format>("format");
        QTest::newRow("aiken") << Format::Aiken;
        QTest::newRow("gift") << Format::Gift;
        QTest::newRow("moodle xml") << Format::MoodleXml;
    }
    void writeThenRead() {
        QFETCH(Format, format);
        const QVector<Question> set = {
            {0,
             "Символы GIFT: ~ = # { } : \\ и // и ::x::",
             {"=a", "~b", "#c", "{d}", "e:f"},
             "E",
             3,
             35},
            {0, "XML: <b>не тег</b> & ]]> \"кавычки\"", {"<", "&amp;", "", "d", ""}, "D", 3, {}},
            {0,
             "Две строки\nтекста",
             {"A. похоже на вариант", "ANSWER: A", "", "", ""},
             "B",
             3,
             QVariant(0)},
            // Openings a GIFT reader would take for a comment or a format marker.
            {0, "// не комментарий", {"a", "b", "", "", ""}, "A", 3, {}},
            {0, "[html]<b>как есть</b>", {"[plain]", "b", "", "", ""}, "B", 3, {}},
            // An arrow in an answer is no pair to match; a backslash before it stays.
            {0, "cmd -> file", {"ls -> файл", "a->b", "c \\-> d", "-", ">"}, "C", 3, {}},
        };
        const bool aiken = format == Format::Aiken;
        const QByteArray written = write(set, format);
        if (format == Format::Gift) {
            // Each question's text says it is plain text, for the other platform to show so.
            int questions = 0;
            for (const QString& line : QString::fromUtf8(written).split('\n'))
                if (line.endsWith(" {")) {
                    ++questions;
                    QVERIFY2(line.startsWith("[plain]"), qPrintable(line));
                }
            QCOMPARE(questions, int(set.size()));
        }
        const ReadResult r = readData(written, {format, Encoding::Auto, aiken ? 3 : 0});
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QVERIFY2(r.problems.isEmpty(), qPrintable(show(r.problems).join('\n')));
        QVector<Question> want = set;
        if (aiken)
            for (Question& q : want) q.page = QVariant();
        QCOMPARE(show(r.questions), show(want));
    }
};

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
