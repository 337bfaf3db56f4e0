// Checks that cut across the textbook: the shared HTML tokenizer itself, «Итоги главы» on the
// test pages, «Что вы будете уметь» on the chapter pages, «Попробуйте сами» on the reading
// pages of chapters 4–7 with their exercises to think over, the topics every beginner needs,
// and the glossary with the links that lead to it.
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "search/Text.h"
#include "support/HtmlScan.h"
#include "textbook/PageMap.h"

namespace {

QString content(const QString& file) {
    QFile f(QStringLiteral(TRIVESTA_SOURCE_DIR) + "/content/" + file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The reading pages of the chapters, in the order Next walks them.
QList<int> chapterPages(int firstChapter, int lastChapter) {
    QList<int> out;
    for (const PageMap::Node& n : PageMap::nodes()) {
        const int c = PageMap::chapterOf(n.page);
        if (c >= firstChapter && c <= lastChapter &&
            PageMap::kindOf(n.page) == PageMap::Kind::Content)
            out << n.page;
    }
    return out;
}

QString fileOf(int page) {
    return QString::number(page) + ".html";
}

}  // namespace

class TstCourse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tokenizer_data();
    void tokenizer();
    void structure();
    void summaries();
    void exercises_data();
    void exercises();
    void exerciseFaultsFound();
    void outcomes_data();
    void outcomes();
    void thinking_data();
    void thinking();
    void topics_data();
    void topics();
    void newRuleFaultsFound();
    void glossary();
    void glossaryLinks();
    void glossaryAtFirstUse();
    void wayToTheTest();
};

// The tokenizer must be able to fail, or the page checks built on it prove nothing.
void TstCourse::tokenizer_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("good");
    QTest::newRow("good")
        << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>т</title></head>"
           "<body><p>а<br>б <kbd>&lt;</kbd></p><!-- <x> --><svg><path d=\"M0,0\"/></svg></body>"
           "</html>"
        << true;
    QTest::newRow("unclosed p") << "<html><body><p>текст</body></html>" << false;
    QTest::newRow("never closed") << "<ul><li>а</ul>" << false;
    QTest::newRow("crossed tags") << "<p><b>a</p></b>" << false;
    QTest::newRow("stray less-than") << "<p>5 < 6</p>" << false;
    QTest::newRow("self-closed outside svg") << "<div/>" << false;
    QTest::newRow("quoted > in attribute") << "<a title=\"x > y\" href=\"1.html\">a</a>" << true;
    QTest::newRow("unterminated tag") << "<p class=\"x\"" << false;
    QTest::newRow("unclosed comment") << "<p>a</p><!-- b" << false;
    QTest::newRow("style body is raw") << "<style>a < b { }</style>" << true;
    QTest::newRow("script body is raw") << "<script>if (a < b) x();</script>" << true;
}

void TstCourse::tokenizer() {
    QFETCH(QString, html);
    QFETCH(bool, good);
    QCOMPARE(HtmlScan::parse(html).error.isEmpty(), good);
}

// What the checks below rely on: texts, classes, nesting and links in document order.
void TstCourse::structure() {
    const HtmlScan::Page p = HtmlScan::parse(
        "<html><head><meta charset=\"UTF-8\"></head><body>"
        "<div class=\"a exercise\"><pre>x&nbsp;&lt;y&gt;</pre><a href=\"g.html#k\">к</a></div>"
        "<div class=\"exercise\"></div><pre class=\"output\">z</pre></body></html>");
    QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
    QVERIFY(p.charsetInHead);
    const QList<int> ex = p.find("div", "exercise");
    QCOMPARE(ex.size(), 2);
    QCOMPARE(p.find("pre", {}, ex[0]).size(), 1);
    QCOMPARE(p.elements[p.find("pre", {}, ex[0])[0]].text, QString("x <y>"));
    QVERIFY(p.find("pre", "output", ex[1]).isEmpty());  // a sibling, not inside
    QCOMPARE(p.find("pre", "output").size(), 1);
    QCOMPARE(p.links, QStringList{"g.html#k"});
    QVERIFY(!HtmlScan::parse("<meta charset=\"utf-8\"><head></head>").charsetInHead);
}

// Each chapter's test page sums the chapter up before the test: 5–8 points.
void TstCourse::summaries() {
    for (const PageMap::Node& n : PageMap::nodes()) {
        if (PageMap::kindOf(n.page) != PageMap::Kind::Test) continue;
        const QString file = fileOf(n.page);
        const HtmlScan::Page p = HtmlScan::parse(content(file));
        QVERIFY2(p.error.isEmpty(), qPrintable(file + ": " + p.error));
        bool heading = false;
        for (int h : p.find("h2")) heading = heading || p.elements[h].text == "Итоги главы";
        QVERIFY2(heading, qPrintable(file + ": нет заголовка «Итоги главы»"));
        const QList<int> lists = p.find("ul", "summary");
        QVERIFY2(lists.size() == 1, qPrintable(file + ": нет списка итогов"));
        const QList<int> points = p.find("li", {}, lists[0]);
        QVERIFY2(points.size() >= 5 && points.size() <= 8,
                 qPrintable(QString("%1: %2 пунктов итогов").arg(file).arg(points.size())));
        for (int li : points) QVERIFY2(p.elements[li].text.size() >= 20, qPrintable(file));
        // The summary comes before the test's own rules.
        QVERIFY(content(file).indexOf("Итоги главы") <
                content(file).indexOf("Начать тестирование"));
    }
}

// What is wrong with a page's «Попробуйте сами», or an empty string: at least two exercises,
// each a command after the prompt and then the output to expect.
QString exerciseFault(const QString& html) {
    const HtmlScan::Page p = HtmlScan::parse(html);
    if (!p.error.isEmpty()) return p.error;
    const QList<int> sections = p.find("section", "try");
    if (sections.size() != 1) return "нет раздела «Попробуйте сами»";
    const QList<int> h2 = p.find("h2", {}, sections[0]);
    if (h2.isEmpty() || p.elements[h2[0]].text != "Попробуйте сами")
        return "раздел без заголовка «Попробуйте сами»";
    const QList<int> items = p.find("div", "exercise", sections[0]);
    if (items.size() < 2) return QString("упражнений %1").arg(items.size());
    for (int k = 0; k < items.size(); ++k) {
        const QString n = QString("упражнение %1: ").arg(k + 1);
        const QList<int> pres = p.find("pre", {}, items[k]);
        const QList<int> outputs = p.find("pre", "output", items[k]);
        if (pres.size() != 2 || outputs.size() != 1 || outputs[0] != pres[1])
            return n + "нужны блок с командой и за ним блок с ответом";
        const QList<int> prompts = p.find("span", "prompt", pres[0]);
        if (prompts.isEmpty()) return n + "команда без приглашения";
        const QString typed = p.elements[pres[0]].text;
        if (!typed.startsWith("$ ") || typed.mid(2).trimmed().isEmpty())
            return n + "пустая команда";
        if (p.elements[outputs[0]].text.isEmpty()) return n + "нет ожидаемого ответа";
        if (!p.find("span", "prompt", outputs[0]).isEmpty()) return n + "команда в блоке ответа";
    }
    return {};
}

void TstCourse::exercises_data() {
    QTest::addColumn<QString>("file");
    // Every reading page of chapters 4–7 has them; elsewhere, the pages that have them must
    // have them whole.
    for (int page : chapterPages(1, 8))
        if ((PageMap::chapterOf(page) >= 4 && PageMap::chapterOf(page) <= 7) ||
            content(fileOf(page)).contains("<section class=\"try\">"))
            QTest::newRow(qPrintable(fileOf(page))) << fileOf(page);
}

void TstCourse::exercises() {
    QFETCH(QString, file);
    const QString fault = exerciseFault(content(file));
    QVERIFY2(fault.isEmpty(), qPrintable(file + ": " + fault));
}

// The exercise check must see the faults it is there for.
void TstCourse::exerciseFaultsFound() {
    const QString one =
        "<div class=\"exercise\"><p>т</p><pre><span class=\"prompt\">$</span> ls</pre>"
        "<p>о</p><pre class=\"output\">a.txt</pre></div>";
    auto page = [](const QString& body) {
        return "<html><body><section class=\"try\"><h2>Попробуйте сами</h2>" + body +
               "</section></body></html>";
    };
    QCOMPARE(exerciseFault(page(one + one)), QString());
    QVERIFY(!exerciseFault(page(one)).isEmpty());                                      // only one
    QVERIFY(!exerciseFault("<html><body>" + one + one + "</body></html>").isEmpty());  // no section
    QString noOutput = one;
    noOutput.replace("<pre class=\"output\">a.txt</pre>", "");
    QVERIFY(!exerciseFault(page(one + noOutput)).isEmpty());
    QString emptyCommand = one;
    emptyCommand.replace("</span> ls<", "</span> <");
    QVERIFY(!exerciseFault(page(one + emptyCommand)).isEmpty());
    const QString swapped =
        "<div class=\"exercise\"><pre class=\"output\">a.txt</pre>"
        "<pre><span class=\"prompt\">$</span> ls</pre></div>";
    QCOMPARE(HtmlScan::parse(page(swapped)).error, QString());
    QVERIFY(!exerciseFault(page(one + swapped)).isEmpty());
}

// What is wrong with a chapter page's outcomes, or an empty string: the heading once, right
// after it a list of 4–6 things the reader will do, and all of it before the first command.
QString outcomesFault(const QString& html) {
    const HtmlScan::Page p = HtmlScan::parse(html);
    if (!p.error.isEmpty()) return p.error;
    QList<int> headings;
    for (int h : p.find("h2"))
        if (p.elements[h].text == "Что вы будете уметь") headings << h;
    if (headings.size() != 1) return "нет одного заголовка «Что вы будете уметь»";
    const int h = headings[0];
    const QList<int> lists = p.find("ul", "outcomes");
    if (lists.size() != 1 || lists[0] != h + 1) return "за заголовком нет списка умений";
    const QList<int> points = p.find("li", {}, lists[0]);
    if (points.size() < 4 || points.size() > 6) return QString("умений %1").arg(points.size());
    for (int li : points)
        if (p.elements[li].text.size() < 15) return "пустое умение: " + p.elements[li].text;
    const QList<int> pres = p.find("pre");
    const QList<int> tries = p.find("section", "try");
    if ((!pres.isEmpty() && pres[0] < h) || (!tries.isEmpty() && tries[0] < h))
        return "умения стоят после команд, а не в начале главы";
    return {};
}

// What is wrong with a page's exercises to think over, or an empty string: at least one, each
// with its answer (the output at least) folded away under «Показать ответ».
QString thinkingFault(const QString& html) {
    const HtmlScan::Page p = HtmlScan::parse(html);
    if (!p.error.isEmpty()) return p.error;
    const QList<int> sections = p.find("section", "try");
    if (sections.isEmpty()) return "нет раздела «Попробуйте сами»";
    const QList<int> thinking = p.find("div", "think", sections[0]);
    if (thinking.isEmpty()) return "нет упражнения на размышление";
    for (int k : thinking) {
        if (!p.elements[k].hasClass("exercise")) return "размышление вне упражнения";
        const QList<int> details = p.find("details", {}, k);
        if (details.size() != 1) return "ответ не спрятан в <details>";
        const QList<int> summary = p.find("summary", {}, details[0]);
        if (summary.size() != 1 || summary[0] != details[0] + 1 ||
            p.elements[summary[0]].text != "Показать ответ")
            return "у ответа нет заголовка «Показать ответ»";
        const QList<int> outputs = p.find("pre", "output", k);
        if (outputs.isEmpty() || !p.inside(outputs[0], details[0]))
            return "ответ виден, не раскрывая «Показать ответ»";
        // The question comes first, in the open.
        const QList<int> paragraphs = p.find("p", {}, k);
        if (paragraphs.isEmpty() || p.inside(paragraphs[0], details[0]))
            return "нет вопроса перед ответом";
    }
    for (int d : p.find("details")) {
        const QList<int> summary = p.find("summary", {}, d);
        if (summary.isEmpty() || p.elements[summary[0]].text != "Показать ответ")
            return "<details> без «Показать ответ»";
    }
    return {};
}

// What is wrong with a topic's teaching on its page, or an empty string: a section under a
// heading with that id, naming every word given, with an example and its output, and an
// exercise on the topic in «Попробуйте сами».
QString topicFault(const QString& html, const QString& id, const QStringList& words) {
    const HtmlScan::Page p = HtmlScan::parse(html);
    if (!p.error.isEmpty()) return p.error;
    int heading = -1;
    for (int h : p.find("h2"))
        if (p.elements[h].attr.value("id") == id) heading = h;
    if (heading < 0) return "нет раздела с id=\"" + id + "\"";
    // The section runs to the next heading of its level or to the exercises.
    qsizetype end = html.size();
    for (int h : p.find("h2"))
        if (h > heading && p.elements[h].parent == p.elements[heading].parent) {
            end = html.lastIndexOf('<', p.elements[h].from);
            break;
        }
    const qsizetype start = p.elements[heading].from;
    const QString text = HtmlScan::plainText(html.mid(start, end - start));
    for (const QString& w : words)
        if (!text.contains(w)) return id + ": не сказано о «" + w + "»";
    bool example = false;
    for (int pre : p.find("pre")) {
        if (p.elements[pre].from < start || p.elements[pre].from > end) continue;
        // Line by line, so the raw text: the element's text runs blanks together.
        static const QRegularExpression tag("<[^>]*>");
        const HtmlScan::Element& e = p.elements[pre];
        const QStringList lines =
            HtmlScan::decodeEntities(html.mid(e.from, e.to - e.from).remove(tag)).split('\n');
        for (int i = 0; i + 1 < lines.size(); ++i)
            example = example || (lines[i].startsWith("$ ") && !lines[i + 1].startsWith("$ ") &&
                                  !lines[i + 1].trimmed().isEmpty());
    }
    if (!example) return id + ": нет примера с выводом команды";
    const QList<int> sections = p.find("section", "try");
    if (sections.isEmpty()) return id + ": нет раздела «Попробуйте сами»";
    for (int ex : p.find("div", "exercise", sections[0]))
        if (p.elements[ex].attr.value("data-topic") == id) return {};
    return id + ": нет упражнения по теме";
}

// Chapter pages: the first page of every chapter.
void TstCourse::outcomes_data() {
    QTest::addColumn<QString>("file");
    for (int c = 1; c <= 8; ++c) QTest::newRow(qPrintable(fileOf(c * 10))) << fileOf(c * 10);
}

void TstCourse::outcomes() {
    QFETCH(QString, file);
    const QString fault = outcomesFault(content(file));
    QVERIFY2(fault.isEmpty(), qPrintable(file + ": " + fault));
}

void TstCourse::thinking_data() {
    QTest::addColumn<QString>("file");
    for (int page : chapterPages(4, 7)) QTest::newRow(qPrintable(fileOf(page))) << fileOf(page);
}

void TstCourse::thinking() {
    QFETCH(QString, file);
    const QString fault = thinkingFault(content(file));
    QVERIFY2(fault.isEmpty(), qPrintable(file + ": " + fault));
}

// The topics a beginner cannot do without, each where it belongs in the fixed list of pages.
void TstCourse::topics_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("words");
    auto row = [](const char* file, const char* id, const QStringList& words) {
        QTest::newRow(id) << QString(file) << QString(id) << words;
    };
    row("63.html", "globbing", {"*", "?", "[…]", "'…'", "\"…\"", "rm * .txt"});
    row("43.html", "vim", {"vi", "Esc", ":wq", ":q!", "crontab -e"});
    row("70.html", "cron", {"crontab -e", "crontab -l", "systemctl list-timers", "OnCalendar"});
    row("63.html", "script-logic", {"$1", "$#", "$?", "if [", "for ", "read ", "exit"});
    row("62.html", "text-tools", {"cut -d:", "tr ", "sed 's/", "grep '^", "регулярное выражение"});
    row("64.html", "network",
        {"адрес", "маска", "шлюз", "DNS", "ping", "tracepath", "host ", "nmcli",
         "/etc/resolv.conf"});
    row("55.html", "links", {"ln -s", "ln ", "inode", "жёсткие"});
    row("57.html", "special-perms", {"umask", "sticky", "SUID", "/usr/bin/passwd", "/tmp"});
    row("60.html", "help", {"apropos", "man -k", "/usr/share/doc", "dpkg -S", "apt-file"});
    row("61.html", "logs",
        {"journalctl -f", "-u ssh", "-p err", "--since", "systemctl --failed", "recovery mode"});
    row("64.html", "upgrade", {"trixie", "full-upgrade", "sources.list", "LTS", "Backports"});
}

void TstCourse::topics() {
    QFETCH(QString, file);
    QFETCH(QString, id);
    QFETCH(QStringList, words);
    const QString fault = topicFault(content(file), id, words);
    QVERIFY2(fault.isEmpty(), qPrintable(file + ": " + fault));
}

// Each of the three checks above must see the fault it is there for.
void TstCourse::newRuleFaultsFound() {
    auto page = [](const QString& body) { return "<html><body>" + body + "</body></html>"; };
    const QString points =
        "<li>первое умение главы</li><li>второе умение главы</li>"
        "<li>третье умение главы</li><li>четвёртое умение главы</li>";
    const QString outcomes =
        "<h2>Что вы будете уметь</h2><ul class=\"outcomes\">" + points + "</ul>";
    const QString command = "<pre><span class=\"prompt\">$</span> ls</pre>";
    QCOMPARE(outcomesFault(page(outcomes + command)), QString());
    QVERIFY(!outcomesFault(page(command + outcomes)).isEmpty());  // after the first command
    QVERIFY(!outcomesFault(page(command)).isEmpty());             // missing
    QString three = outcomes;
    three.replace("<li>четвёртое умение главы</li>", "");
    QVERIFY(!outcomesFault(page(three)).isEmpty());
    QString apart = outcomes;
    apart.replace("</h2>", "</h2><p>вставка</p>");
    QVERIFY(!outcomesFault(page(apart)).isEmpty());

    const QString think =
        "<section class=\"try\"><div class=\"exercise think\"><p>Что выведет?</p>" + command +
        "<details><summary>Показать ответ</summary><pre class=\"output\">a</pre></details>"
        "</div></section>";
    QCOMPARE(thinkingFault(page(think)), QString());
    QString open = think;
    open.replace("<details><summary>Показать ответ</summary>", "").replace("</details>", "");
    QVERIFY(!thinkingFault(page(open)).isEmpty());
    QString outside = think;
    outside.replace("<pre class=\"output\">a</pre></details>",
                    "</details><pre class=\"output\">a</pre>");
    QVERIFY(!thinkingFault(page(outside)).isEmpty());
    QString caption = think;
    caption.replace("Показать ответ", "Ответ");
    QVERIFY(!thinkingFault(page(caption)).isEmpty());
    QString plain = think;
    plain.replace("exercise think", "exercise");
    QVERIFY(!thinkingFault(page(plain)).isEmpty());

    const QString topic =
        "<h2 id=\"t\">Тема</h2><p>слово</p><pre><span class=\"prompt\">$</span> ls\na.txt</pre>"
        "<h2>Дальше</h2><section class=\"try\"><div class=\"exercise\" data-topic=\"t\"></div>"
        "</section>";
    QCOMPARE(topicFault(page(topic), "t", {"слово"}), QString());
    QVERIFY(!topicFault(page(topic), "u", {"слово"}).isEmpty());   // no such section
    QVERIFY(!topicFault(page(topic), "t", {"другое"}).isEmpty());  // the word not taught
    QString late = topic;
    late.replace("<p>слово</p>", "").replace("<h2>Дальше</h2>", "<h2>Дальше</h2><p>слово</p>");
    QVERIFY(!topicFault(page(late), "t", {"слово"}).isEmpty());  // only in the next section
    QString noOutput = topic;
    noOutput.replace("\na.txt", "");
    QVERIFY(!topicFault(page(noOutput), "t", {"слово"}).isEmpty());
    QString noExercise = topic;
    noExercise.replace(" data-topic=\"t\"", "");
    QVERIFY(!topicFault(page(noExercise), "t", {"слово"}).isEmpty());
}

// The glossary: a page of its own with at least 60 terms, each with an anchor and a
// definition, that links to nothing a closed chapter would hide.
void TstCourse::glossary() {
    const QString html = content("glossary.html");
    QVERIFY(html.startsWith("<!DOCTYPE html>"));
    QVERIFY(html.contains("<html lang=\"ru\">"));
    const HtmlScan::Page p = HtmlScan::parse(html);
    QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
    QVERIFY(p.charsetInHead);
    QCOMPARE(p.first("title"), QString("Словарь терминов"));
    QCOMPARE(p.first("h1"), QString("Словарь терминов"));
    QVERIFY(p.links.contains("style.css"));
    const QList<int> terms = p.find("dt");
    QVERIFY2(terms.size() >= 60, qPrintable(QString("терминов %1").arg(terms.size())));
    // The lead says how many terms there are; it must follow when terms are added.
    static const QRegularExpression count("о (\\d+) понятиях");
    const QRegularExpressionMatch said = count.match(HtmlScan::plainText(html));
    QVERIFY2(said.hasMatch(), "нет числа понятий во вступлении");
    QCOMPARE(said.captured(1).toInt(), int(terms.size()));
    QSet<QString> ids, names;
    for (int dt : terms) {
        const HtmlScan::Element& e = p.elements[dt];
        const QString id = e.attr.value("id");
        QVERIFY2(QRegularExpression("^[a-z0-9-]+$").match(id).hasMatch(),
                 qPrintable(QString("строка %1: id «%2»").arg(e.line).arg(id)));
        QVERIFY2(!ids.contains(id), qPrintable("id повторяется: " + id));
        QVERIFY2(!names.contains(e.text.toLower()), qPrintable("термин повторяется: " + e.text));
        ids << id;
        names << e.text.toLower();
        // Its definition follows it in the same list.
        QVERIFY(dt + 1 < p.elements.size());
        const HtmlScan::Element& dd = p.elements[dt + 1];
        QVERIFY2(dd.name == "dd" && dd.parent == e.parent && dd.text.size() >= 40,
                 qPrintable(e.text + ": нет определения"));
    }
    static const QRegularExpression numbered("^\\d+\\.html");
    for (const QString& l : p.links) {
        QVERIFY2(!numbered.match(l).hasMatch(), qPrintable("ссылка в обход закрытых глав: " + l));
        if (l.startsWith('#')) QVERIFY2(html.contains("id=\"" + l.mid(1) + "\""), qPrintable(l));
    }
}

// The introduction leads to the glossary; in the chapters each term is linked once, where it
// is first used, and every link names a term that is there.
void TstCourse::glossaryLinks() {
    const HtmlScan::Page g = HtmlScan::parse(content("glossary.html"));
    QSet<QString> ids;
    for (int dt : g.find("dt")) ids << g.elements[dt].attr.value("id");
    QVERIFY(!ids.isEmpty());

    QVERIFY(HtmlScan::parse(content("0.html")).links.contains("glossary.html"));
    QHash<QString, QString> linkedFrom;  // term → page that links it
    for (int page : chapterPages(1, 8)) {
        const QString file = fileOf(page);
        const HtmlScan::Page p = HtmlScan::parse(content(file));
        QVERIFY2(p.error.isEmpty(), qPrintable(file + ": " + p.error));
        for (int a : p.find("a")) {
            const QString href = p.elements[a].attr.value("href");
            if (!href.startsWith("glossary.html")) continue;
            const QString id = href.section('#', 1);
            QVERIFY2(ids.contains(id), qPrintable(file + ": нет термина " + href));
            QVERIFY2(!linkedFrom.contains(id),
                     qPrintable(file + ": «" + id + "» уже связан на " + linkedFrom.value(id)));
            QVERIFY2(!p.elements[a].text.isEmpty(), qPrintable(file + ": пустая ссылка " + href));
            linkedFrom.insert(id, file);
        }
    }
    QStringList unlinked;
    for (const QString& id : std::as_const(ids))
        if (!linkedFrom.contains(id)) unlinked << id;
    QVERIFY2(unlinked.isEmpty(), qPrintable("нет ссылок на: " + unlinked.join(", ")));
}

// Where a term is linked, the same word has not come before it in the running text of the
// chapters: paragraphs, list items, cells and notes, leaving out code, keys, pictures and
// other links, where a link would not go.
void TstCourse::glossaryAtFirstUse() {
    static const QSet<QString> running = {"p", "li", "td", "div"};
    static const QSet<QString> apart = {"figure", "th", "h1", "h2", "h3", "pre", "a"};
    static const QRegularExpression aside(R"re(<(code|kbd|a|pre)\b[^>]*>.*?</\1>)re",
                                          QRegularExpression::DotMatchesEverythingOption);
    struct Piece {
        QString html;
        qsizetype from, to;
    };
    auto pieces = [&](const QString& html, const HtmlScan::Page& p) {
        QList<Piece> out;
        for (int i = 0; i < p.elements.size(); ++i) {
            const HtmlScan::Element& e = p.elements[i];
            if (!running.contains(e.name) || e.from < 0) continue;
            bool skip = false;
            for (int a = e.parent; a >= 0 && !skip; a = p.elements[a].parent)
                skip = apart.contains(p.elements[a].name) || running.contains(p.elements[a].name);
            if (!skip) out << Piece{html, e.from, e.to};
        }
        return out;
    };
    auto textOf = [&](const Piece& piece, qsizetype upTo) {
        QString raw = piece.html.mid(piece.from, qMin(piece.to, upTo) - piece.from);
        return HtmlScan::plainText(raw.remove(aside));
    };
    QList<Piece> before;  // the running text of the pages already read
    QStringList late;
    for (int page : chapterPages(1, 8)) {
        const QString html = content(fileOf(page));
        const HtmlScan::Page p = HtmlScan::parse(html);
        const QList<Piece> own = pieces(html, p);
        for (int a : p.find("a")) {
            const HtmlScan::Element& link = p.elements[a];
            if (!link.attr.value("href").startsWith("glossary.html#")) continue;
            const QRegularExpression word("(?<![\\p{L}\\p{N}])" +
                                              QRegularExpression::escape(link.text) +
                                              "(?![\\p{L}\\p{N}])",
                                          QRegularExpression::CaseInsensitiveOption);
            const qsizetype at = html.lastIndexOf('<', link.from);
            QString seen;
            for (const Piece& piece : before)
                if (textOf(piece, piece.to).contains(word)) seen = "раньше, в главах";
            for (const Piece& piece : own)
                if (piece.from < at && textOf(piece, at).contains(word)) seen = "выше на странице";
            if (!seen.isEmpty()) late << fileOf(page) + ": «" + link.text + "» уже было " + seen;
        }
        before << own;
    }
    QVERIFY2(late.isEmpty(), qPrintable(late.join("\n")));
}

// The last reading page of each chapter ends with the way to its test, and the exam's page
// with the way to the exam; no other page has one, and the search index leaves it out.
void TstCourse::wayToTheTest() {
    QHash<int, QPair<QString, QString>> expected;  // page → (href, text)
    for (int c = 1; c <= 8; ++c) {
        const QList<int> pages = chapterPages(c, c);
        int test = -1;
        for (const PageMap::Node& n : PageMap::nodes())
            if (PageMap::chapterOf(n.page) == c && PageMap::kindOf(n.page) == PageMap::Kind::Test)
                test = n.page;
        QVERIFY(test > 0);
        expected.insert(pages.last(),
                        {fileOf(test), QStringLiteral("К тесту по главе %1 →").arg(c)});
    }
    expected.insert(90, {"90.html", QStringLiteral("К экзамену →")});
    QCOMPARE(expected.value(17).first, QStringLiteral("18.html"));
    QCOMPARE(expected.value(84).first, QStringLiteral("85.html"));

    for (const PageMap::Node& n : PageMap::nodes()) {
        const QString file = fileOf(n.page);
        const QString html = content(file);
        const HtmlScan::Page p = HtmlScan::parse(html);
        QVERIFY2(p.error.isEmpty(), qPrintable(file + ": " + p.error));
        const QList<int> navs = p.find("nav", "to-test");
        if (!expected.contains(n.page)) {
            QVERIFY2(navs.isEmpty(), qPrintable(file + ": путь к тесту не на своём месте"));
            continue;
        }
        QCOMPARE(navs.size(), 1);
        const HtmlScan::Element& nav = p.elements[navs[0]];
        // The last thing in the body: nothing after it but the closing tags.
        QVERIFY2(html.mid(nav.to).remove(QRegularExpression("\\s+")) == "</nav></body></html>",
                 qPrintable(file + ": после пути к тесту есть что-то ещё"));
        const QList<int> links = p.find("a", {}, navs[0]);
        QCOMPARE(links.size(), 1);
        QCOMPARE(p.elements[links[0]].attr.value("href"), expected.value(n.page).first);
        QCOMPARE(p.elements[links[0]].text, expected.value(n.page).second);
        QVERIFY2(!Search::visibleText(html).body.contains(QStringLiteral("К тесту")) &&
                     !Search::visibleText(html).body.contains(QStringLiteral("К экзамену")),
                 qPrintable(file + ": путь к тесту попал в индекс поиска"));
    }
}

QTEST_GUILESS_MAIN(TstCourse)
#include "tst_course.moc"
