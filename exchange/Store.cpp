// Storing an imported set in `test` in one transaction, finding duplicates, and reading
// the bank for export.
#include "exchange/Store.h"

#include <QHash>
#include <QSet>

#include "data/Database.h"

namespace Exchange {

namespace {

QString key(int chapter, const QString& text) {
    return QString::number(chapter) + '\n' + text;
}

}  // namespace

QStringList findDuplicates(Database& db, const QVector<Question>& questions) {
    QSet<QString> bank;
    const ResultSet rs = db.select("SELECT glava, vopros_test FROM test");
    for (const auto& row : rs.rows) bank.insert(key(row[0].toInt(), row[1].toString()));
    QHash<QString, int> seen;  // key → line of its first appearance in the set
    QStringList out;
    for (const Question& q : questions) {
        const QString k = key(q.chapter, q.text);
        if (bank.contains(k))
            out << QString("такой вопрос уже есть в главе %1").arg(q.chapter);
        else if (seen.contains(k))
            out << QString("повторяет вопрос из строки %1").arg(seen.value(k));
        else
            out << QString();
        seen.insert(k, seen.value(k, q.line));
    }
    return out;
}

void store(Database& db, const QVector<Question>& questions) {
    Transaction tr(db);
    for (const Question& q : questions)
        db.exec(
            "INSERT INTO test (vopros_test, a, b, c, d, e, pravilno, glava, page) "
            "VALUES (:q, :a, :b, :c, :d, :e, :ok, :glava, :page)",
            {{"q", q.text},
             {"a", q.options.value(0)},
             {"b", q.options.value(1)},
             {"c", q.options.value(2)},
             {"d", q.options.value(3)},
             {"e", q.options.value(4)},
             {"ok", q.right},
             {"glava", qint64(q.chapter)},
             {"page", q.page}});
    tr.commit();
}

QVector<Question> loadBank(Database& db, int chapter) {
    const ResultSet rs =
        chapter == 0 ? db.select(
                           "SELECT vopros_test, a, b, c, d, e, pravilno, glava, page FROM test "
                           "ORDER BY glava, id_test")
                     : db.select(
                           "SELECT vopros_test, a, b, c, d, e, pravilno, glava, page FROM test "
                           "WHERE glava = :g ORDER BY id_test",
                           {{"g", qint64(chapter)}});
    QVector<Question> out;
    out.reserve(rs.rows.size());
    for (const auto& row : rs.rows) {
        Question q;
        q.text = row[0].toString();
        for (int i = 1; i <= kOptions; ++i) q.options << row[i].toString();
        q.right = row[6].toString();
        q.chapter = row[7].toInt();
        q.page = row[8].isNull() ? QVariant() : QVariant(row[8].toLongLong());
        out << q;
    }
    return out;
}

}  // namespace Exchange
