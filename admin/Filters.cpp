// The grid filters: literal, case-folded substring matches over a row's columns.
#include "admin/Filters.h"

namespace Filters {

namespace {
QVector<int> indexes(const Dataset& ds, const QStringList& fields) {
    QVector<int> cols;
    for (const QString& f : fields) {
        const int i = ds.FieldIndex(f);
        if (i >= 0) cols << i;
    }
    return cols;
}

bool holds(const QVector<QVariant>& row, const QVector<int>& cols, const QString& folded) {
    for (int c : cols) {
        const QVariant& v = row[c];
        if (!v.isValid() || v.isNull()) continue;
        if (v.toString().toCaseFolded().contains(folded)) return true;
    }
    return false;
}
}  // namespace

const QStringList& learnerFields() {
    static const QStringList f = {"Surname", "Name", "Login", "Group"};
    return f;
}

Dataset::RowFilter containing(const Dataset& ds, const QStringList& fields, const QString& text) {
    if (text.isEmpty()) return {};
    const QVector<int> cols = indexes(ds, fields);
    const QString folded = text.toCaseFolded();
    return [cols, folded](const QVector<QVariant>& row) { return holds(row, cols, folded); };
}

Dataset::RowFilter questions(const Dataset& ds, const QString& text, int chapter) {
    if (text.isEmpty() && chapter <= 0) return {};
    const QVector<int> cols = indexes(ds, {"vopros_test"});
    const int glava = ds.FieldIndex("glava");
    const QString folded = text.toCaseFolded();
    return [cols, folded, glava, chapter](const QVector<QVariant>& row) {
        if (chapter > 0 && (glava < 0 || row[glava].toLongLong() != chapter ||
                            row[glava].typeId() != QMetaType::LongLong))
            return false;
        return folded.isEmpty() || holds(row, cols, folded);
    };
}

}  // namespace Filters
