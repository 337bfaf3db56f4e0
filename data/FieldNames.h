// The captions users know the columns by, and the plain texts that refuse a value of a field.
#pragma once

#include <QString>

namespace FieldNames {

// The caption of a column as the windows show it ("Name" → "Имя"); the column's own name
// for one the program does not show.
QString caption(const QString& column);

// "Поле «Имя» длиннее 100 знаков".
QString tooLong(const QString& column, int limit);
// "Поле «Глава»: нужно целое число"; `need` says what the field takes.
QString wrongKind(const QString& column, const QString& need);
QString notWholeNumber(const QString& column);

}  // namespace FieldNames
