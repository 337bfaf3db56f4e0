// Checks of the textbook's first half (introduction, chapters 1–4, the access-denied and
// black pages) and of the question bank of chapters 1–4: the files the program asks for
// exist, are UTF-8 HTML that parses, link only to files that are there, and the bank is
// complete and fair.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTest>
#include <QXmlStreamReader>

#include "support/HtmlScan.h"

namespace {

// TRIVESTA_SOURCE_DIR has to be a string literal macro supplied by the build, because
// QStringLiteral takes nothing else. Paths built from it do not depend on the directory the test
// is started in.
QString sourcePath(const QString& rel) {
    return QStringLiteral(TRIVESTA_SOURCE_DIR) + "/" + rel;
}

// A file that cannot be opened and an empty one both come back as an empty array. Callers that
// must tell them apart check for the file first, as page() does; bank() relies on its minimum
// question count instead.
QByteArray readAll(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

using HtmlScan::plainText;

// Links to files: anything with a scheme or only a fragment is not ours to check.
QString localTarget(const QString& link) {
    // An empty result means "skip this link", so callers test for it before resolving the path.
    if (link.isEmpty() || link.startsWith('#') || link.contains("://") ||
        link.startsWith("mailto:") || link.startsWith("data:"))
        return {};
    QString path = link;
    // Cuts at whichever of # or ? comes first: "31.html#disk" becomes "31.html", so the file is
    // checked but not whether the anchor exists in it.
    const int cut = path.indexOf(QRegularExpression("[#?]"));
    if (cut >= 0) path.truncate(cut);
    return path;
}

// The tree keeps its titles as the page map fixes them; a page's own heading may set them
// with «» and ё.
QString ownHeading(const QString& file, const QString& treeTitle) {
    // Keyed by file name; a page not listed here must show the tree title unchanged in its h1. Add
    // an entry only where the two differ on purpose, since page() still compares the <title> with
    // the tree title.
    static const QHash<QString, QString> typeset{
        {"32.html", QString::fromUtf8("Видеоурок «Установка Debian»")}};
    return typeset.value(file, treeTitle);
}

// Page file → the tree's title (its <title>) for numbered pages, the heading for the others.
QList<QPair<QString, QString>> pages() {
    // The first value is a path under content/, also walked by figures(). An empty second value
    // makes page() stop after the link checks, so heading, stylesheet and length go unchecked for
    // that row.
    return {
        {"0.html", "Введение"},
        {"10.html", "Глава 1. Основные понятия об ОС Linux"},
        {"11.html", "Что такое Linux?"},
        {"12.html", "История создания"},
        {"13.html", "Проект GNU"},
        {"14.html", "Создатель ядра Linux"},
        {"15.html", "Почему пингвин?"},
        {"16.html", "Linux сегодня"},
        {"17.html", "Обзор дистрибутивов"},
        {"18.html", "Тест по главе 1"},
        {"20.html", "Глава 2. Debian Linux"},
        {"21.html", "Информация о дистрибутиве"},
        {"22.html", "Где взять Debian?"},
        {"23.html", "Требования к компьютеру"},
        {"24.html", "Подготовка к установке"},
        {"25.html", "Режимы установки"},
        {"26.html", "Запуск установки"},
        {"27.html", "Тест по главе 2"},
        {"30.html", "Глава 3. Установка Debian Linux"},
        {"31.html", "Установка Debian в картинках"},
        {"32.html", "Видеоурок \"Установка Debian\""},
        {"33.html", "Установка в обычном режиме"},
        {"34.html", "Создание разделов в Windows"},
        {"35.html", "Тест по главе 3"},
        {"40.html", "Глава 4. Первый запуск Linux!"},
        {"41.html", "Рабочая среда GNOME"},
        {"42.html", "Файловый менеджер Nautilus"},
        {"43.html", "Терминал Gnome"},
        {"44.html", "Запись дисков с GnomeBaker"},
        {"45.html", "Запуск программ Windows"},
        {"46.html", "Настройка Wine"},
        {"47.html", "Тест по главе 4"},
        {"accessx.html", "Глава пока закрыта"},
        {"black.html", ""},
    };
}

// One block of the bank. The file and line are those of its first key line, kept so that where()
// can point a failure message at it.
struct Question {
    QString file;
    int line = 0;
    QHash<QString, QString> field;
};

// Reads a bank file in the seed format; a malformed line is reported as "file:line: why".
QList<Question> readBank(const QString& path, QString* error) {
    QList<Question> out;
    const QStringList lines = QString::fromUtf8(readAll(path)).split('\n');
    const QString name = QFileInfo(path).fileName();
    Question cur;
    QString last;
    // Runs at every blank line and once at the end. The emptiness test keeps several blank lines
    // in a row from adding empty questions, and clearing the last key stops an indented line from
    // continuing a field of the previous block.
    auto finish = [&] {
        if (!cur.field.isEmpty()) out << cur;
        cur = Question();
        last.clear();
    };
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith('\r')) line.chop(1);
        // Skipped before the blank-line test and without closing the block, so a comment may stand
        // between the fields of one question.
        if (line.startsWith('#')) continue;
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        // Two leading spaces continue the previous field: "q: One" followed by "  two" is stored
        // as "One\ntwo". This comes before the colon search, so continued text may itself contain
        // colons.
        if (line.startsWith("  ") && !last.isEmpty()) {
            cur.field[last] += "\n" + line.trimmed();
            continue;
        }
        const int colon = line.indexOf(':');
        const QString key = line.left(colon).trimmed();
        static const QSet<QString> keys = {"glava", "page", "kind", "q", "a",
                                           "b",     "c",    "d",    "e", "ok"};
        // Refusing a key already present in the block also catches a forgotten blank line: the
        // next question's "glava" would otherwise overwrite the first one's. A line with no colon
        // gives -1 and is refused here as well.
        if (colon <= 0 || !keys.contains(key) || cur.field.contains(key)) {
            *error = QString("%1:%2: непонятная строка «%3»").arg(name).arg(n + 1).arg(line);
            return {};
        }
        if (cur.field.isEmpty()) {
            cur.file = name;
            cur.line = n + 1;
        }
        // Only the first colon separates, so a value may hold more of them. An empty value is
        // accepted here and left for bank() to reject.
        cur.field[key] = line.mid(colon + 1).trimmed();
        last = key;
    }
    // Stores the last question when the file does not end in a blank line.
    finish();
    return out;
}

QString where(const Question& q) {
    return QString("%1:%2").arg(q.file).arg(q.line);
}

}  // namespace

// Qt Test runs page() and bank() once per row of their _data slots. The slots share no members, so
// each can be run alone.
class TstChapters1to4 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void page_data();
    void page();
    void specialPages();
    void figures();
    void bank_data();
    void bank();
    void noDuplicateQuestions();
};

void TstChapters1to4::page_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("heading");
    // The file name serves as the row name, so a failure names its page.
    for (const auto& [file, heading] : pages()) QTest::newRow(qPrintable(file)) << file << heading;
}

void TstChapters1to4::page() {
    QFETCH(QString, file);
    QFETCH(QString, heading);
    const QString path = sourcePath("content/" + file);
    QVERIFY2(QFileInfo(path).isFile(), qPrintable("нет файла " + path));
    const QByteArray bytes = readAll(path);
    QVERIFY2(!bytes.isEmpty(), qPrintable(file + " пуст"));

    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoding happens on conversion to QString, so the variable's type matters: with auto,
    // hasError() below would be asked before anything was decoded.
    const QString text = utf8(bytes);
    QVERIFY2(!utf8.hasError(), qPrintable(file + ": не UTF-8"));
    QVERIFY2(text.startsWith("<!DOCTYPE html>", Qt::CaseInsensitive),
             qPrintable(file + ": нет <!DOCTYPE html>"));

    const HtmlScan::Page p = HtmlScan::parse(text);
    QVERIFY2(p.error.isEmpty(), qPrintable(file + ": " + p.error));
    QVERIFY2(p.charsetInHead, qPrintable(file + ": нет <meta charset=\"utf-8\"> в <head>"));
    QVERIFY2(text.contains("<html lang=\"ru\">"), qPrintable(file + ": нет lang=\"ru\""));
    QVERIFY2(!p.first("title").isEmpty(), qPrintable(file + ": пустой <title>"));

    for (const QString& link : p.links) {
        const QString target = localTarget(link);
        if (target.isEmpty()) continue;
        // Links resolve against the page's own folder, as a browser would do. A link to a folder
        // fails, since isFile() wants a file.
        const QString resolved = QFileInfo(path).absoluteDir().filePath(target);
        QVERIFY2(QFileInfo(resolved).isFile(),
                 qPrintable(file + ": ссылка никуда не ведёт: " + link));
    }

    if (heading.isEmpty()) return;  // the black page has no heading
    QCOMPARE(p.first("h1"), ownHeading(file, heading));
    // Names starting with a digit are the numbered pages; accessx.html is free to have another
    // <title>.
    if (file.front().isDigit()) QCOMPARE(p.first("title"), heading);
    QVERIFY2(p.links.contains("style.css"), qPrintable(file + ": не подключён style.css"));
    // A reading page is a lesson, not a stub.
    const int words =
        plainText(text.mid(text.indexOf("<body"))).split(' ', Qt::SkipEmptyParts).size();
    QVERIFY2(words >= 150, qPrintable(QString("%1: всего %2 слов").arg(file).arg(words)));
}

void TstChapters1to4::specialPages() {
    const QString access = QString::fromUtf8(readAll(sourcePath("content/accessx.html")));
    QVERIFY(access.contains("Чтобы открыть эту главу, сдайте тест по предыдущей главе"));
    QVERIFY(access.contains("<svg"));  // the lock

    // The black page shows nothing but black: no text, no pictures.
    const QString black = QString::fromUtf8(readAll(sourcePath("content/black.html")));
    // The word boundary demands exactly three zeros: "background: #000;" matches, while "#000000"
    // and "background-color: #000" do not.
    QVERIFY(black.contains(QRegularExpression("background\\s*:\\s*#000\\b")));
    const QString body = black.mid(black.indexOf("<body"));
    QCOMPARE(plainText(body), QString());
    QVERIFY(!body.contains("<img") && !body.contains("<svg"));

    // Test pages tell how the test is graded.
    for (const QString f : {"18.html", "27.html", "35.html", "47.html"}) {
        const QString t = plainText(QString::fromUtf8(readAll(sourcePath("content/" + f))));
        QVERIFY2(t.contains("10 вопросов") && t.contains("60 баллов") && t.contains("«Отлично»") &&
                     t.contains("Начать тестирование") && t.contains("Завершить тестирование"),
                 qPrintable(f));
    }
}

// Every figure the pages show is a well-formed SVG no wider than the page.
void TstChapters1to4::figures() {
    // A set, so a figure used on several pages is checked once.
    QSet<QString> svgs;
    for (const auto& pg : pages()) {
        const HtmlScan::Page p =
            HtmlScan::parse(QString::fromUtf8(readAll(sourcePath("content/" + pg.first))));
        for (const QString& l : p.links)
            if (l.endsWith(".svg")) svgs << l;
    }
    // Without this floor the loop below would pass with nothing to check if the scan found no
    // links.
    QVERIFY(svgs.size() >= 25);
    for (const QString& rel : std::as_const(svgs)) {
        QFile f(sourcePath("content/" + rel));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(rel));
        QXmlStreamReader xml(&f);
        bool root = true;
        // Reads on past the root because a syntax error may sit anywhere. atEnd() also turns true
        // on an error, so hasError() after the loop tells the two endings apart.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && root) {
                root = false;
                QCOMPARE(xml.name().toString(), QString("svg"));
                // toInt() gives 0 for a missing width or one with a unit, such as "640px", so only
                // a plain whole number from 1 to 640 passes.
                const int width = xml.attributes().value("width").toInt();
                QVERIFY2(width > 0 && width <= 640,
                         qPrintable(rel + ": ширина " + QString::number(width)));
                QVERIFY2(xml.attributes().hasAttribute("viewBox"),
                         qPrintable(rel + ": нет viewBox"));
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(rel + ": " + xml.errorString()));
    }
}

void TstChapters1to4::bank_data() {
    QTest::addColumn<int>("chapter");
    for (int c = 1; c <= 4; ++c) QTest::newRow(qPrintable(QString("ch%1").arg(c))) << c;
}

void TstChapters1to4::bank() {
    QFETCH(int, chapter);
    QString error;
    const QList<Question> qs =
        readBank(sourcePath(QString("data/seed/ch%1.questions").arg(chapter)), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(qs.size() >= 15,
             qPrintable(QString("глава %1: всего %2 вопросов").arg(chapter).arg(qs.size())));

    QHash<QString, int> perLetter;
    for (const Question& q : qs) {
        // The keys "page" and "kind" are accepted by readBank() but not required here.
        for (const char* k : {"glava", "q", "a", "b", "c", "d", "e", "ok"})
            QVERIFY2(!q.field.value(k).isEmpty(), qPrintable(where(q) + ": нет «" + k + ":»"));
        QCOMPARE(q.field["glava"], QString::number(chapter));
        const QString ok = q.field["ok"];
        QVERIFY2(QStringList({"A", "B", "C", "D", "E"}).contains(ok),
                 qPrintable(where(q) + ": ok «" + ok + "»"));
        ++perLetter[ok];
        QVERIFY2(q.field["q"].size() <= 220, qPrintable(where(q) + ": длинный вопрос"));
        QSet<QString> answers;
        for (const char* k : {"a", "b", "c", "d", "e"}) {
            QVERIFY2(q.field[k].size() <= 110, qPrintable(where(q) + ": длинный ответ " + k));
            // Lowercasing makes answers that differ only in case count as equal; one such pair
            // leaves four entries in the set and fails the check below.
            answers << q.field[k].toLower();
        }
        QVERIFY2(answers.size() == 5, qPrintable(where(q) + ": одинаковые ответы"));
    }
    // Right letters spread evenly, so guessing one letter gains nothing.
    int lo = qs.size(), hi = 0;
    for (const QString l : {"A", "B", "C", "D", "E"}) {
        // A letter that is never right counts as 0. With 17 questions, a spread of 4, 4, 3, 3, 3
        // passes and 5, 3, 3, 3, 3 fails.
        lo = qMin(lo, perLetter.value(l));
        hi = qMax(hi, perLetter.value(l));
    }
    QVERIFY2(
        hi - lo <= 1,
        qPrintable(QString("глава %1: верные буквы от %2 до %3 раз").arg(chapter).arg(lo).arg(hi)));
}

// No question repeats anywhere in the bank, whichever file holds it.
void TstChapters1to4::noDuplicateQuestions() {
    QHash<QString, QString> seen;
    const QDir seed(sourcePath("data/seed"));
    // Takes every bank file in the folder, not just the four chapters. Sorting by name keeps it
    // predictable which of two equal questions is reported as the repeat.
    for (const QString& f : seed.entryList({"*.questions"}, QDir::Files, QDir::Name)) {
        QString error;
        const QList<Question> qs = readBank(seed.filePath(f), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const Question& q : qs) {
            // simplified() turns line breaks and runs of spaces into single spaces, so the same
            // question wrapped differently still matches.
            const QString key = q.field["q"].simplified().toLower();
            QVERIFY2(!seen.contains(key), qPrintable(where(q) + " повторяет " + seen.value(key)));
            seen.insert(key, where(q));
        }
    }
    // Four chapters of at least 15 questions make 60; a missing or empty folder fails here too.
    QVERIFY(seen.size() >= 60);
}

// Starts without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstChapters1to4)
#include "tst_chapters1to4.moc"
