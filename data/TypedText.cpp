// The rule for typed texts: control characters refused, with a message naming the field.
#include "data/TypedText.h"

#include "data/Dataset.h"
#include "data/Errors.h"

namespace TypedText {

// Stops at the first offending UTF-16 unit, so a text with several of them reports just one; an
// empty text passes.
QString problem(const QString& caption, const QString& text, Lines lines) {
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        // Line feed, carriage return and tab must be let through before the category test below,
        // which would refuse them as control characters.
        if (lines == Lines::Many && (c == '\n' || c == '\r' || c == '\t')) continue;
        // U+2028 and U+2029 break lines but have Unicode categories of their own, so the control
        // category misses them. The message gives the code in decimal: a tab in a Lines::One field
        // shows as 9.
        if (ch.category() == QChar::Other_Control || c == 0x2028 || c == 0x2029)
            return QString(
                       "Поле «%1» содержит управляющий символ (код %2). Уберите его и "
                       "повторите.")
                .arg(caption)
                .arg(int(c));
    }
    return {};
}

// Fields are tried in list order and the first bad one throws; a table other than the two compared
// below passes unchecked.
void checkRow(Dataset& row, const QString& table) {
    struct Field {
        const char* name;
        const char* caption;
        Lines lines;
    };
    static const Field accounts[] = {{"Name", "Имя", Lines::One},
                                     {"Surname", "Фамилия", Lines::One},
                                     {"Group", "Группа", Lines::One},
                                     {"Login", "Логин", Lines::One}};
    static const Field bank[] = {{"vopros_test", "Вопрос", Lines::Many},
                                 {"a", "Ответ A", Lines::Many},
                                 {"b", "Ответ B", Lines::Many},
                                 {"c", "Ответ C", Lines::Many},
                                 {"d", "Ответ D", Lines::Many},
                                 {"e", "Ответ E", Lines::Many},
                                 {"pravilno", "Правильный ответ", Lines::One},
                                 {"page", "Страница", Lines::One}};
    // Generic because the lists differ in length: a reference to the array keeps its size for the
    // loop.
    auto check = [&](const auto& fields) {
        for (const Field& f : fields) {
            const int i = row.FieldIndex(QString::fromLatin1(f.name));
            // A column the dataset lacks is skipped, so FieldByName is asked only for fields that
            // exist.
            if (i < 0) continue;
            const QString p =
                problem(QString::fromUtf8(f.caption),
                        row.FieldByName(QString::fromLatin1(f.name)).AsString(), f.lines);
            if (!p.isEmpty()) throw AppError(p);
        }
    };
    if (table.compare("accounts", Qt::CaseInsensitive) == 0) check(accounts);
    if (table.compare("test", Qt::CaseInsensitive) == 0) check(bank);
}

}  // namespace TypedText
