// The question draw: which bank questions a new test gets, and copying them into temp_test.
#include "testing/Draw.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "data/Database.h"
#include "data/Dataset.h"

namespace Testing {

QRandomGenerator clockSeeded() {
    static quint32 reseeds = 0;
    const quint64 ns = quint64(std::chrono::system_clock::now().time_since_epoch().count());
    const quint32 seed[3] = {quint32(ns), quint32(ns >> 32), ++reseeds};
    return QRandomGenerator(seed, 3);
}

void ClockRandom::reseed() {
    gen_ = clockSeeded();
}

int ClockRandom::bounded(int bound) {
    return int(gen_.bounded(quint32(bound)));
}

namespace {
ClockRandom clockRandom;
RandomSource* current = nullptr;
}  // namespace

RandomSource& drawRandom() {
    return current ? *current : clockRandom;
}
void setDrawRandom(RandomSource* source) {
    current = source;
}

int drawSize(bool exam) {
    return exam ? 40 : 10;
}

QString poolStatement(bool exam, int glava) {
    // Only the ids: the questions themselves are copied by the database in one statement.
    return exam ? QStringLiteral("SELECT id_test FROM test")
                : QStringLiteral("SELECT id_test FROM test WHERE glava=") + QString::number(glava);
}

QString copyStatement(bool exam, int glava, const QVector<qint64>& ids) {
    // The picked ids with their positions, as numbers of our own written into the text; the
    // join keeps the chapter's filter, so a question moved to another chapter is not copied.
    QString values;
    values.reserve(ids.size() * 12);
    for (int i = 0; i < ids.size(); ++i) {
        if (i) values += QLatin1String(", ");
        values += QLatin1Char('(') + QString::number(i + 1) + QLatin1String(", ") +
                  QString::number(ids[i]) + QLatin1Char(')');
    }
    QString sql = QStringLiteral(
                      "WITH drawn (pos, qid) AS (VALUES %1) "
                      "INSERT INTO temp_test (nomervopros, vopros_test, a, b, c, d, e, pravilno) "
                      "SELECT d.pos, t.vopros_test, t.a, t.b, t.c, "
                      "t.d, t.e, t.pravilno FROM drawn d JOIN test t ON t.id_test = d.qid")
                      .arg(values);
    if (!exam) sql += QStringLiteral(" AND t.glava = ") + QString::number(glava);
    return sql + QStringLiteral(" ORDER BY d.pos");
}

QVector<qint64> pick(QVector<qint64> ids, int count, RandomSource& rnd) {
    QVector<qint64> out;
    const int r = int(ids.size());
    const int n = qMin(count, r);  // a small pool gives what it has, never past its end
    out.reserve(n);
    // The list is never moved: closing each gap would move up to the whole pool at every
    // pick. The i-th id not drawn yet is found from the places drawn so far, kept in order.
    std::vector<int> taken;
    taken.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        const int live = r - k;
        const int i = rnd.bounded(live);
        Q_ASSERT(i >= 0 && i < live);
        int at = i;
        auto it = taken.begin();
        for (; it != taken.end() && *it <= at; ++it) ++at;
        taken.insert(it, at);
        out.append(ids[at]);
    }
    return out;
}

namespace {
int drawInto(Query& clear, Table& temp, bool exam, int glava, RandomSource& rnd,
             QVector<qint64>* drawn);

// The file's copy: the picked ids as one bound JSON list, their places its indexes.
const QString& fileCopyStatement(bool exam) {
    static const QString base = QStringLiteral(
        "WITH drawn (pos, qid) AS (SELECT key + 1, value FROM json_each(:ids)) "
        "INSERT INTO temp_test (nomervopros, vopros_test, a, b, c, d, e, pravilno) "
        "SELECT d.pos, t.vopros_test, t.a, t.b, t.c, t.d, t.e, t.pravilno FROM drawn d "
        "JOIN test t ON t.id_test = d.qid");
    static const QString all = base + QStringLiteral(" ORDER BY d.pos");
    static const QString chapter = base + QStringLiteral(" AND t.glava = :glava ORDER BY d.pos");
    return exam ? all : chapter;
}

QString idList(const QVector<qint64>& ids) {
    QString out;
    out.reserve(ids.size() * 7 + 2);
    out += QLatin1Char('[');
    for (int i = 0; i < ids.size(); ++i) {
        if (i) out += QLatin1Char(',');
        out += QString::number(ids[i]);
    }
    return out + QLatin1Char(']');
}
int drawOnServer(Query& q, Table& temp, bool exam, int glava, QVector<qint64>* drawn);
}  // namespace

int drawQuestions(Query& clear, Table& temp, bool exam, int glava, RandomSource& rnd,
                  QVector<qint64>* drawn) {
    if (drawn) drawn->clear();
    // The whole test is put in place or none of it: a write that fails half-way leaves the
    // test in progress as it was, and the snapshot is read again to show just that.
    Transaction tx(*temp.Connection());
    try {
        const int number = temp.Connection()->serverGrades()
                               ? drawOnServer(clear, temp, exam, glava, drawn)
                               : drawInto(clear, temp, exam, glava, rnd, drawn);
        tx.commit();
        return number;
    } catch (...) {
        if (drawn) drawn->clear();
        try {
            temp.Cancel();
            temp.Close();
        } catch (...) {
        }
        throw;
    }
}

namespace {
int drawInto(Query& clear, Table& temp, bool exam, int glava, RandomSource& rnd,
             QVector<qint64>* drawn) {
    Database& db = *temp.Connection();
    clear.SetSQL(QStringLiteral("DELETE FROM temp_test"));
    clear.ExecSQL();

    // The pool is read straight into a list of ids: a dataset snapshot of the whole bank
    // would cost more than the rest of the draw together.
    const QVector<qint64> ids = db.selectIntegers(poolStatement(exam, glava));
    rnd.reseed();
    const QVector<qint64> picked = pick(ids, drawSize(exam), rnd);

    // Every question in one statement; the table is read once, when it is complete. In a
    // file the ids go in bound, so that the statement is prepared once and kept.
    int number = 0;
    if (!picked.isEmpty())
        number = db.isServer()
                     ? db.exec(copyStatement(exam, glava, picked))
                     : db.exec(fileCopyStatement(exam), {{QStringLiteral("ids"), idList(picked)},
                                                         {QStringLiteral("glava"), glava}});
    if (number != picked.size()) {
        // A question deleted meanwhile (possible only on a server): the rows that landed keep
        // their positions, so their ids are known, and are then numbered 1, 2, 3 … again.
        const ResultSet kept =
            db.select(QStringLiteral("SELECT nomervopros FROM temp_test ORDER BY nomervopros"));
        QVector<qint64> landed;
        for (const auto& r : kept.rows) landed.append(picked.value(r[0].toInt() - 1));
        db.exec(
            QStringLiteral("UPDATE temp_test SET nomervopros = (SELECT count(*) FROM "
                           "temp_test y WHERE y.nomervopros <= temp_test.nomervopros)"));
        if (drawn) *drawn = landed;
    } else if (drawn) {
        *drawn = picked;
    }
    temp.Close();
    temp.Open();
    temp.First();
    return number;
}

// The server draws and keeps the test; the copy here has the questions without their right
// answers, numbered as on the server (the rows' own numbers restart with each test, as they
// do when a new connection takes the test over).
int drawOnServer(Query& q, Table& temp, bool exam, int glava, QVector<qint64>* drawn) {
    const bool kept = temp.Connection()->serverKeepsTest();
    if (!kept) {
        q.SetSQL(QStringLiteral("TRUNCATE temp_test RESTART IDENTITY"));
        q.ExecSQL();
    }
    q.SetSQL(QStringLiteral("SELECT * FROM trivesta_draw(:test)"));
    q.SetParam(QStringLiteral("test"), exam ? 9 : glava);
    q.Open();
    temp.Close();
    temp.Open();
    if (kept) {
        // temp_test is the server's own view of the test just drawn.
        for (q.First(); drawn && !q.Eof(); q.Next())
            drawn->append(q.FieldByName("question_id").AsInteger());
        q.Close();
        temp.First();
        return temp.RecordCount();
    }
    int number = 0;
    static const char* const copied[] = {"vopros_test", "a", "b", "c", "d", "e"};
    for (q.First(); !q.Eof(); q.Next()) {
        ++number;
        if (drawn) drawn->append(q.FieldByName("question_id").AsInteger());
        temp.Append();
        temp.FieldByName("nomervopros").SetAsInteger(q.FieldByName("nomervopros").AsInteger());
        for (const char* col : copied)
            temp.FieldByName(col).SetAsString(q.FieldByName(col).AsString());
        temp.Post();
    }
    q.Close();
    temp.First();
    return number;
}
}  // namespace

}  // namespace Testing
