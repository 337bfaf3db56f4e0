// Moodle XML: a <quiz> of <question type="multichoice"> with one answer of fraction 100,
// <question type="category"> entries, HTML texts reduced to plain text, tags for the page.
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "exchange/Reading.h"

namespace Exchange {

namespace Detail {

namespace {

// The text of a <text> child of the current element, read as its format says.
QString readText(QXmlStreamReader& x, const QString& format, int* images = nullptr) {
    QString raw;
    while (x.readNextStartElement()) {
        if (x.name() == u"text")
            raw = x.readElementText(QXmlStreamReader::IncludeChildElements);
        else
            x.skipCurrentElement();
    }
    const QString f = format.isEmpty() ? QString("html") : format;
    if (images && (f == u"html" || f == u"moodle_auto_format")) *images += imagesIn(raw);
    if (f == u"html") return htmlToText(raw);
    if (f == u"moodle_auto_format") return htmlToText(raw, true);
    return raw.trimmed();  // plain_text, markdown
}

void readQuestion(QXmlStreamReader& x, QString& category, Draft& d, bool& isCategory) {
    const QString type = x.attributes().value("type").toString();
    isCategory = type == u"category";
    bool single = true;
    while (x.readNextStartElement()) {
        const auto name = x.name();
        if (isCategory && name == u"category") {
            category = readText(x, "plain_text");
        } else if (name == u"questiontext") {
            d.text = readText(x, x.attributes().value("format").toString(), &d.images);
        } else if (name == u"single") {
            const QString v = x.readElementText().trimmed().toLower();
            single = v != u"false" && v != u"0";
        } else if (name == u"answer") {
            bool ok = false;
            const double fraction = x.attributes().value("fraction").toDouble(&ok);
            const QString format = x.attributes().value("format").toString();
            d.options << readText(x, format, &d.images);
            d.right << (ok && fraction > 0);
        } else if (name == u"tags") {
            while (x.readNextStartElement()) {
                if (x.name() == u"tag") {
                    const QVariant page = pageFromTag(readText(x, "plain_text"));
                    if (!page.isNull()) d.page = page;
                } else {
                    x.skipCurrentElement();
                }
            }
        } else {
            x.skipCurrentElement();
        }
    }
    d.category = category;
    if (isCategory) return;
    if (type != u"multichoice")
        d.refusal =
            QString("вопрос типа «%1»: в банке только выбор из вариантов (multichoice)").arg(type);
    else if (!single)
        d.refusal = "вопрос с несколькими ответами (single = false): в банке ровно один верный";
}

}  // namespace

Parsed parseMoodleXml(const QString& text) {
    Parsed p;
    QXmlStreamReader x(text);
    // Entities a DTD declares can multiply a small file into gigabytes: no DTD at all.
    auto refuseDtd = [&] {
        p.error = "В файле есть объявление DTD (<!DOCTYPE>): такие файлы не принимаются.";
        p.drafts.clear();
    };
    while (!x.atEnd()) {
        x.readNext();
        if (x.tokenType() == QXmlStreamReader::DTD) {
            refuseDtd();
            return p;
        }
        if (x.tokenType() == QXmlStreamReader::StartElement) break;
    }
    if (x.hasError()) {
        p.error = QString("Файл не читается как XML (строка %1): %2")
                      .arg(x.lineNumber())
                      .arg(x.errorString());
        return p;
    }
    if (x.name() != u"quiz") {
        p.error = x.name().isEmpty()
                      ? QString("Это не файл Moodle XML: в нём нет элемента <quiz>.")
                      : QString("Это не файл Moodle XML: корневой элемент <%1>, а нужен <quiz>.")
                            .arg(x.name());
        return p;
    }
    QString category;
    while (x.readNextStartElement()) {
        if (x.name() != u"question") {
            x.skipCurrentElement();
            continue;
        }
        Draft d;
        d.line = int(x.lineNumber());
        bool isCategory = false;
        readQuestion(x, category, d, isCategory);
        if (!isCategory) p.drafts << d;
    }
    // Reading on to the end finds what follows </quiz> and a file cut short.
    while (!x.atEnd() && !x.hasError()) {
        x.readNext();
        if (x.tokenType() == QXmlStreamReader::DTD) {
            refuseDtd();
            return p;
        }
    }
    if (x.hasError()) {
        p.drafts.clear();
        p.error = x.error() == QXmlStreamReader::PrematureEndOfDocumentError
                      ? QString(
                            "Файл обрывается в строке %1: XML не закончен. Возможно, файл "
                            "скопирован не целиком.")
                            .arg(x.lineNumber())
                      : QString("Ошибка XML в строке %1: %2. Ничего не прочитано.")
                            .arg(x.lineNumber())
                            .arg(x.errorString());
    }
    return p;
}

}  // namespace Detail

QByteArray writeMoodleXml(const QVector<Question>& questions) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement("quiz");
    auto textElement = [&](const QString& element, const QString& text, bool html) {
        w.writeStartElement(element);
        if (html) w.writeAttribute("format", "html");
        w.writeStartElement("text");
        if (html && !text.isEmpty())
            w.writeCDATA(Detail::textToHtml(text));
        else
            w.writeCharacters(text);
        w.writeEndElement();
        w.writeEndElement();
    };
    int category = -1;
    for (const Question& q : questions) {
        if (q.chapter != category) {
            category = q.chapter;
            w.writeStartElement("question");
            w.writeAttribute("type", "category");
            textElement("category", "$course$/top/" + categoryName(category), false);
            w.writeEndElement();
        }
        w.writeStartElement("question");
        w.writeAttribute("type", "multichoice");
        textElement("name", q.text.simplified().left(60), false);
        textElement("questiontext", q.text, true);
        w.writeTextElement("single", "true");
        // The bank's letters are fixed: A is always the first option.
        w.writeTextElement("shuffleanswers", "0");
        w.writeTextElement("answernumbering", "ABCD");
        int last = kOptions - 1;
        while (last > 0 && q.options.value(last).isEmpty()) --last;
        for (int i = 0; i <= last; ++i) {
            w.writeStartElement("answer");
            w.writeAttribute("fraction", q.right == QChar(char16_t('A' + i)) ? "100" : "0");
            w.writeAttribute("format", "html");
            w.writeStartElement("text");
            if (!q.options.value(i).isEmpty()) w.writeCDATA(Detail::textToHtml(q.options[i]));
            w.writeEndElement();
            w.writeEndElement();
        }
        if (!q.page.isNull()) {
            w.writeStartElement("tags");
            textElement("tag", Detail::pageTag(q.page), false);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

}  // namespace Exchange
