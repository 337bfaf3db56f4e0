// Storing an imported set in `test` in one transaction, finding duplicates, and reading
// the bank for export.
#include "exchange/Store.h"

#include <QHash>
#include <QSet>
#include <algorithm>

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
    // Rows go in batches of one statement each: a statement per row costs most of the
    // time in preparing it.
    constexpr int kBatch = 10;
    Transaction tr(db);
    for (qsizetype from = 0; from < questions.size(); from += kBatch) {
        const qsizetype to = std::min(questions.size(), from + kBatch);
        QString sql =
            "INSERT INTO test (vopros_test, a, b, c, d, e, pravilno, glava, page) VALUES ";
        QVariantMap params;
        for (qsizetype i = from; i < to; ++i) {
            const Question& q = questions[i];
            const QString n = QString::number(i - from);
            sql += QString("%1(:q%2, :a%2, :b%2, :c%2, :d%2, :e%2, :ok%2, :glava%2, :page%2)")
                       .arg(i > from ? ", " : "", n);
            params.insert("q" + n, q.text);
            params.insert("a" + n, q.options.value(0));
            params.insert("b" + n, q.options.value(1));
            params.insert("c" + n, q.options.value(2));
            params.insert("d" + n, q.options.value(3));
            params.insert("e" + n, q.options.value(4));
            params.insert("ok" + n, q.right);
            params.insert("glava" + n, qint64(q.chapter));
            params.insert("page" + n, q.page);
        }
        db.exec(sql, params);
    }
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
