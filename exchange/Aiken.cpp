// Aiken: the question's lines, options "A." or "A)" one to a line, then "ANSWER: X".
#include <QRegularExpression>

#include "exchange/Reading.h"

namespace Exchange {

namespace Detail {

namespace {

const QRegularExpression& optionLine() {
    static const QRegularExpression re(R"(^([A-Z])[.)](?:\s+(.*))?$)");
    return re;
}

const QRegularExpression& answerLine() {
    static const QRegularExpression re(R"(^ANSWER\s*:\s*(.*?)\s*$)",
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

}  // namespace

Parsed parseAiken(const QString& text) {
    Parsed p;
    const QStringList lines = splitLines(text);
    enum { Between, InText, InOptions, Skipping } state = Between;
    Draft cur;
    bool sawMarker = false;  // an option or an ANSWER line: the file speaks Aiken
    auto refuse = [&](const QString& why) {
        cur.refusal = why;
        p.drafts << cur;
        state = Skipping;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const int no = i + 1;
        if (line.isEmpty()) {
            if (state == InText)
                refuse("нет вариантов ответа и строки ANSWER");
            else if (state == InOptions)
                refuse("нет строки «ANSWER:» после вариантов");
            state = Between;
            continue;
        }
        if (state == Skipping) continue;
        const auto opt = optionLine().match(line);
        const auto ans = answerLine().match(line);
        if (state == Between) {
            cur = Draft();
            cur.line = no;
            state = InText;
        }
        if (ans.hasMatch()) {
            sawMarker = true;
            if (state == InText) {
                refuse("строка «ANSWER:» без вариантов ответа");
                continue;
            }
            const QString letter = ans.captured(1);
            static const QRegularExpression oneLetter("^[A-Z]$");
            if (!oneLetter.match(letter).hasMatch()) {
                refuse(
                    QString("в строке %1 «ANSWER:» должна стоять одна латинская буква, а не «%2»")
                        .arg(no)
                        .arg(letter));
                continue;
            }
            const int index = letter[0].unicode() - 'A';
            if (index >= cur.options.size()) {
                refuse(QString("ответ %1 указывает на вариант, которого нет").arg(letter));
                continue;
            }
            cur.right[index] = true;
            p.drafts << cur;
            state = Between;
            continue;
        }
        if (opt.hasMatch()) {
            sawMarker = true;
            const int index = opt.captured(1)[0].unicode() - 'A';
            if (state == InText && cur.text.isEmpty()) {
                refuse("вариант ответа без текста вопроса перед ним");
                continue;
            }
            if (index != cur.options.size()) {
                refuse(QString("в строке %1 вариант %2, а по порядку должен быть %3")
                           .arg(no)
                           .arg(opt.captured(1))
                           .arg(QChar(char16_t('A' + cur.options.size()))));
                continue;
            }
            cur.options << opt.captured(2).trimmed();
            cur.right << false;
            state = InOptions;
            continue;
        }
        if (state == InOptions) {
            refuse(QString("строка %1 не вариант ответа и не «ANSWER:»").arg(no));
            continue;
        }
        cur.text += (cur.text.isEmpty() ? "" : "\n") + line;
    }
    if (state == InText || state == InOptions) {
        // A question cut off at the end: the file is incomplete, not just one bad question.
        if (!text.endsWith('\n') && !text.endsWith('\r') && sawMarker) {
            p.error = QString(
                          "Файл обрывается на вопросе из строки %1: нет строки «ANSWER:». "
                          "Возможно, файл скопирован не целиком.")
                          .arg(cur.line);
            return p;
        }
        refuse(state == InText ? "нет вариантов ответа и строки ANSWER"
                               : "нет строки «ANSWER:» после вариантов");
    }
    if (!sawMarker) p.drafts.clear();  // not Aiken at all: said once by the caller
    return p;
}

}  // namespace Detail

QByteArray writeAiken(const QVector<Question>& questions) {
    QString out;
    static const char* const letters[kOptions] = {"A", "B", "C", "D", "E"};
    for (const Question& q : questions) {
        // Aiken ends a question at a blank line, so the text's blank lines go.
        for (const QString& l : Detail::splitLines(q.text))
            if (!l.trimmed().isEmpty()) out += l.trimmed() + "\n";
        int last = kOptions - 1;
        while (last > 0 && q.options.value(last).isEmpty()) --last;
        for (int i = 0; i <= last; ++i) {
            const QString o = q.options.value(i).simplified();  // one line each
            out += QString(letters[i]) + "." + (o.isEmpty() ? "" : " " + o) + "\n";
        }
        out += "ANSWER: " + q.right + "\n\n";
    }
    return out.toUtf8();
}

}  // namespace Exchange
