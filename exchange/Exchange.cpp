// Reading a bank file: size and readability, the text encoding, the format's reader, and
// the bank's limits applied to every question it found.
#include "exchange/Exchange.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

#include "data/TypedText.h"
#include "exchange/Reading.h"

namespace Exchange {

QByteArray writeAiken(const QVector<Question>& questions);
QByteArray writeGift(const QVector<Question>& questions);
QByteArray writeMoodleXml(const QVector<Question>& questions);

namespace {

const char* const kLetters[kOptions] = {"A", "B", "C", "D", "E"};

// Text files have no NUL bytes and few control characters; anything else is refused
// before a reader turns it into a page of problems.
bool looksBinary(const QByteArray& data) {
    qint64 control = 0;
    for (char ch : data) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0) return true;
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f') ++control;
    }
    return control * 100 > data.size();
}

struct Decoded {
    QString text, encoding, error;
};

Decoded decode(const QByteArray& data, Encoding encoding) {
    Decoded d;
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder dec(data.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                       : QStringConverter::Utf16BE);
        d.text = dec(data.mid(2));
        d.encoding = "UTF-16";
        if (dec.hasError()) d.error = "Файл в кодировке UTF-16 повреждён.";
        return d;
    }
    if (looksBinary(data)) {
        d.error = "Файл не похож на текст: в нём двоичные данные.";
        return d;
    }
    QByteArray body = data;
    const bool bom = body.startsWith("\xEF\xBB\xBF");
    if (bom) body.remove(0, 3);
    if (encoding != Encoding::Cp1251) {
        QStringDecoder utf8(QStringConverter::Utf8);
        QString text = utf8(body);
        if (!utf8.hasError()) {
            d.text = text;
            d.encoding = "UTF-8";
            return d;
        }
        if (encoding == Encoding::Utf8 || bom) {
            d.error = "Файл не в кодировке UTF-8. Выберите кодировку CP1251.";
            return d;
        }
    }
    QStringDecoder cp1251("windows-1251");
    if (!cp1251.isValid()) {
        d.error = "Кодировка CP1251 недоступна в этой сборке программы.";
        return d;
    }
    d.text = cp1251(body);
    d.encoding = "CP1251";
    return d;
}

// The bank's rules over one draft; the question, or the reason it is left out.
QString check(const Detail::Draft& dr, int chosenChapter, Question& q) {
    if (!dr.refusal.isEmpty()) return dr.refusal;
    q.line = dr.line;
    q.text = dr.text.trimmed();
    if (q.text.isEmpty()) return "вопрос без текста";
    if (textLength(q.text) > kMaxText)
        return QString("текст вопроса длиннее %1 знаков (%2)")
            .arg(kMaxText)
            .arg(textLength(q.text));
    int filled = 0;
    for (const QString& o : dr.options)
        if (!o.trimmed().isEmpty()) ++filled;
    if (dr.options.size() > kOptions)
        return QString("вариантов ответа %1, а в банке их не больше пяти (A–E)")
            .arg(dr.options.size());
    if (filled < 2) return QString("вариантов ответа %1, а нужно от двух до пяти").arg(filled);
    int rights = 0, right = -1;
    for (int i = 0; i < dr.right.size(); ++i)
        if (dr.right[i]) {
            ++rights;
            right = i;
        }
    if (rights == 0) return "нет правильного ответа";
    if (rights > 1) return QString("правильных ответов %1, а нужен ровно один").arg(rights);
    if (dr.options[right].trimmed().isEmpty()) return "правильный ответ пуст";
    q.options.clear();
    for (int i = 0; i < kOptions; ++i) {
        const QString o = i < dr.options.size() ? dr.options[i].trimmed() : QString();
        if (textLength(o) > kMaxText)
            return QString("вариант %1 длиннее %2 знаков (%3)")
                .arg(kLetters[i])
                .arg(kMaxText)
                .arg(textLength(o));
        q.options << o;
    }
    // The editor refuses control characters in the bank's texts; an import keeps the same
    // rule, so that every stored question can be opened and saved again.
    for (int i = -1; i < kOptions; ++i) {
        const QString& t = i < 0 ? q.text : q.options[i];
        const QString what = i < 0 ? QString("текст вопроса") : QString("вариант ") + kLetters[i];
        if (!TypedText::problem(what, t, TypedText::Lines::Many).isEmpty())
            for (QChar ch : t)
                if (!TypedText::problem(what, ch, TypedText::Lines::Many).isEmpty())
                    return QString("%1 содержит управляющий символ (код %2)")
                        .arg(what)
                        .arg(int(ch.unicode()));
    }
    q.right = kLetters[right];
    if (chosenChapter > 0) {
        q.chapter = chosenChapter;
    } else if (dr.category.trimmed().isEmpty()) {
        return "в файле не указана глава: выберите главу для всего файла";
    } else {
        q.chapter = chapterFromCategory(dr.category);
        if (q.chapter == 0)
            return QString("категория «%1» не называет главу от 1 до 9").arg(dr.category);
    }
    q.page = dr.page;
    q.droppedImages = dr.images;
    return {};
}

}  // namespace

Format guessFormat(const QByteArray& head, const QString& fileName) {
    QString text = QString::fromUtf8(head.left(qsizetype(64) * 1024));
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const QString start = text.trimmed().left(200).toLower();
    if (start.startsWith("<?xml") || start.startsWith("<quiz")) return Format::MoodleXml;
    static const QRegularExpression answer(
        R"(^\s*ANSWER\s*:)",
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression gift(R"(\$CATEGORY:|::|\{\s*[=~])");
    const bool aikenSigns = answer.match(text).hasMatch();
    const bool giftSigns = gift.match(text).hasMatch();
    if (aikenSigns && !giftSigns) return Format::Aiken;
    if (giftSigns && !aikenSigns) return Format::Gift;
    const QString ext = fileName.section('.', -1).toLower();
    if (ext == "xml") return Format::MoodleXml;
    if (ext == "aiken") return Format::Aiken;
    return Format::Gift;
}

bool formatFromName(const QString& name, Format* out) {
    const QString n = name.toLower();
    if (n == "aiken")
        *out = Format::Aiken;
    else if (n == "gift")
        *out = Format::Gift;
    else if (n == "moodlexml" || n == "xml")
        *out = Format::MoodleXml;
    else
        return false;
    return true;
}

QString formatName(Format f) {
    switch (f) {
        case Format::Aiken:
            return "aiken";
        case Format::Gift:
            return "gift";
        case Format::MoodleXml:
            return "moodlexml";
    }
    return {};
}

QString formatTitle(Format f) {
    switch (f) {
        case Format::Aiken:
            return "Aiken";
        case Format::Gift:
            return "GIFT";
        case Format::MoodleXml:
            return "Moodle XML";
    }
    return {};
}

int textLength(const QString& s) {
    int n = 0;
    for (QChar c : s)
        if (!c.isLowSurrogate()) ++n;
    return n;
}

int chapterFromCategory(const QString& category) {
    QString name = category.trimmed();
    // Moodle's category paths: "$course$/top/Глава 3"; "//" is a slash inside a name.
    name.replace("//", QChar(0xE000));
    name = name.section('/', -1).replace(QChar(0xE000), "/").trimmed();
    static const QRegularExpression chapter(
        R"(^(?:глава|гл\.|chapter|ch\.)?\s*(\d{1,2})$)",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression exam(R"(^(?:итоговый\s+)?(?:экзамен|exam)$)",
                                         QRegularExpression::CaseInsensitiveOption);
    if (exam.match(name).hasMatch()) return kExamChapter;
    const auto m = chapter.match(name);
    if (!m.hasMatch()) return 0;
    const int n = m.captured(1).toInt();
    return n >= 1 && n <= kExamChapter ? n : 0;
}

QString categoryName(int chapter) {
    return QString("Глава %1").arg(chapter);
}

ReadResult readData(const QByteArray& data, const ReadOptions& options) {
    ReadResult r;
    if (options.chapter < 0 || options.chapter > kExamChapter) {
        r.error = QString("Нет главы %1: главы от 1 до 9.").arg(options.chapter);
        return r;
    }
    if (data.size() > kMaxFileBytes) {
        r.error = QString("Файл слишком велик (%1 МБ): принимаются файлы до %2 МБ.")
                      .arg(double(data.size()) / (1024 * 1024), 0, 'f', 1)
                      .arg(kMaxFileBytes / (qint64(1024) * 1024));
        return r;
    }
    if (data.trimmed().isEmpty() || data.trimmed() == "\xEF\xBB\xBF") {
        r.error = "Файл пуст.";
        return r;
    }
    Decoded d = decode(data, options.encoding);
    if (!d.error.isEmpty()) {
        r.error = d.error;
        return r;
    }
    r.encoding = d.encoding;
    Detail::Parsed p;
    switch (options.format) {
        case Format::Aiken:
            p = Detail::parseAiken(d.text);
            break;
        case Format::Gift:
            p = Detail::parseGift(d.text);
            break;
        case Format::MoodleXml:
            p = Detail::parseMoodleXml(d.text);
            break;
    }
    if (!p.error.isEmpty()) {
        r.error = p.error;
        return r;
    }
    if (options.chapter == 0 && !p.drafts.isEmpty() &&
        std::all_of(p.drafts.begin(), p.drafts.end(),
                    [](const Detail::Draft& d) { return d.category.trimmed().isEmpty(); })) {
        r.error = QString(
            "В файле не указаны главы : выберите одну главу "
            "для всего файла.");
        return r;
    }
    for (const Detail::Draft& dr : p.drafts) {
        Question q;
        const QString why = check(dr, options.chapter, q);
        if (why.isEmpty())
            r.questions << q;
        else
            r.problems << Problem{dr.line, why};
    }
    if (r.questions.isEmpty() && r.problems.isEmpty())
        r.error = QString("В файле не найдено ни одного вопроса в формате %1.")
                      .arg(formatTitle(options.format));
    return r;
}

ReadResult readFile(const QString& path, const ReadOptions& options) {
    ReadResult r;
    const QFileInfo info(path);
    if (!info.exists()) {
        r.error = QString("Файл «%1» не найден.").arg(path);
        return r;
    }
    if (info.isDir()) {
        r.error = QString("«%1» — папка, а не файл.").arg(path);
        return r;
    }
    if (info.size() > kMaxFileBytes) {
        r.error = QString("Файл слишком велик (%1 МБ): принимаются файлы до %2 МБ.")
                      .arg(double(info.size()) / (1024 * 1024), 0, 'f', 1)
                      .arg(kMaxFileBytes / (qint64(1024) * 1024));
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = QString("Нет доступа к файлу «%1»: его нельзя прочитать.").arg(path);
        return r;
    }
    // Read no more than the limit allows, in case the file grows while being read.
    return readData(f.read(kMaxFileBytes + 1), options);
}

QByteArray write(const QVector<Question>& questions, Format format) {
    switch (format) {
        case Format::Aiken:
            return writeAiken(questions);
        case Format::Gift:
            return writeGift(questions);
        case Format::MoodleXml:
            return writeMoodleXml(questions);
    }
    return {};
}

namespace Detail {

QStringList splitLines(const QString& text) {
    QString t = text;
    t.replace("\r\n", "\n").replace('\r', '\n');
    QStringList lines = t.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QVariant pageFromTag(const QString& tag) {
    static const QRegularExpression re(R"(^\s*page\s*[-:]\s*(\d{1,6})\s*$)",
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(tag);
    return m.hasMatch() ? QVariant(m.captured(1).toLongLong()) : QVariant();
}

QString pageTag(const QVariant& page) {
    return page.isNull() ? QString() : "page-" + QString::number(page.toLongLong());
}

}  // namespace Detail

}  // namespace Exchange
