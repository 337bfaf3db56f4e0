// The save check of a question: the first empty field in a fixed order, and its message.
#include "admin/BankCheck.h"

namespace BankCheck {

const QVector<Rule>& rules() {
    // The answer letters in the messages are Latin capitals.
    static const QVector<Rule> r = {
        {"sDBMemo1", "vopros_test", "Укажите ВОПРОС)"},
        {"sDBMemo2", "a", "Укажите ОТВЕТ (A)"},
        {"sDBMemo3", "b", "Укажите ОТВЕТ (B)"},
        {"sDBMemo4", "c", "Укажите ОТВЕТ (C)"},
        {"sDBMemo5", "d", "Укажите ОТВЕТ (D)"},
        {"sDBMemo6", "e", "Укажите ОТВЕТ (E)"},
        {"sDBComboBox1", "pravilno", "Укажите ПРАВИЛЬНЫЙ ОТВЕТ"},
        {"sDBComboBox2", "glava", "Укажите ГЛАВУ"},
    };
    return r;
}

int firstEmpty(const QStringList& texts) {
    const int n = qMin(int(texts.size()), int(rules().size()));
    for (int i = 0; i < n; ++i)
        if (texts[i].isEmpty()) return i;
    return -1;
}

bool isChapterNumber(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar ch : text)
        if (ch < QChar('0') || ch > QChar('9')) return false;  // Latin digits only
    return true;
}

}  // namespace BankCheck
