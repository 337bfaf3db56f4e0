// Column captions in plain Russian, for the boxes that refuse a value.
#include "data/FieldNames.h"

#include <QHash>

namespace FieldNames {

QString caption(const QString& column) {
    static const QHash<QString, QString> names = {
        {"name", "Имя"},
        {"surname", "Фамилия"},
        {"group", "Группа"},
        {"login", "Логин"},
        {"password", "Пароль"},
        {"progress", "Прогресс"},
        {"exam", "Экзамен"},
        {"commands_record", "Очки по командам"},
        {"vopros_test", "Текст вопроса"},
        {"a", "Ответ A"},
        {"b", "Ответ B"},
        {"c", "Ответ C"},
        {"d", "Ответ D"},
        {"e", "Ответ E"},
        {"pravilno", "Правильный ответ"},
        {"vashotvet", "Ваш ответ"},
        {"glava", "Глава"},
        {"page", "Страница"},
        {"nomervopros", "Номер вопроса"},
        {"command", "Команда"},
        {"discription", "Описание"},
        {"accept", "Принятые формы команды"},
    };
    const QString key = column.toLower();
    if (auto it = names.constFind(key); it != names.constEnd()) return *it;
    // The marks g1 … g8 are the chapters' columns.
    if (key.size() == 2 && key[0] == 'g' && key[1] >= '1' && key[1] <= '8')
        return QString("Глава %1").arg(key[1]);
    return column;
}

QString tooLong(const QString& column, int limit) {
    return QString("Поле «%1» длиннее %2 знаков").arg(caption(column)).arg(limit);
}

QString wrongKind(const QString& column, const QString& need) {
    return QString("Поле «%1»: %2").arg(caption(column), need);
}

QString notWholeNumber(const QString& column) {
    return wrongKind(column, "нужно целое число");
}

}  // namespace FieldNames
