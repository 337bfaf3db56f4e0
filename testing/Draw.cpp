// The question draw: which bank questions a new test gets, and copying them into temp_test.
#include "testing/Draw.h"

#include <chrono>

#include "data/Database.h"
#include "data/Dataset.h"

namespace Testing {

void ClockRandom::reseed() {
    // The clock's nanoseconds, plus a count so that two reseeds never share a seed.
    static quint32 reseeds = 0;
    const quint64 ns = quint64(std::chrono::system_clock::now().time_since_epoch().count());
    const quint32 seed[3] = {quint32(ns), quint32(ns >> 32), ++reseeds};
    gen_ = QRandomGenerator(seed, 3);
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
    return exam ? QStringLiteral("SELECT * FROM test")
                : QStringLiteral("SELECT * FROM test WHERE glava=") + QString::number(glava);
}

QString fetchStatement(bool exam, int glava, qint64 id) {
    if (exam) return QStringLiteral("SELECT * FROM test WHERE id_test=") + QString::number(id);
    return QStringLiteral("SELECT * FROM test WHERE glava=") + QString::number(glava) +
           QStringLiteral(" and id_test=") + QString::number(id);
}

QVector<qint64> pick(QVector<qint64> ids, int count, RandomSource& rnd) {
    QVector<qint64> out;
    const int r = int(ids.size());
    const int n = qMin(count, r);  // a small pool gives what it has, never past its end
    out.reserve(n);
    for (int k = 0; k < n; ++k) {
        const int live = r - k;
        const int i = rnd.bounded(live);
        Q_ASSERT(i >= 0 && i < live);
        out.append(ids[i]);
        for (int j = i; j < live - 1; ++j) ids[j] = ids[j + 1];
    }
    return out;
}

namespace {
int drawInto(Query& clearAndFetch, Query& pool, Table& temp, bool exam, int glava,
             RandomSource& rnd, QVector<qint64>* drawn);
int drawOnServer(Query& q, Table& temp, bool exam, int glava, QVector<qint64>* drawn);
}  // namespace

int drawQuestions(Query& clearAndFetch, Query& pool, Table& temp, bool exam, int glava,
                  RandomSource& rnd, QVector<qint64>* drawn) {
    if (drawn) drawn->clear();
    // The whole test is put in place or none of it: a write that fails half-way leaves the
    // test in progress as it was, and the snapshot is read again to show just that.
    Transaction tx(*temp.Connection());
    try {
        const int number = temp.Connection()->serverGrades()
                               ? drawOnServer(clearAndFetch, temp, exam, glava, drawn)
                               : drawInto(clearAndFetch, pool, temp, exam, glava, rnd, drawn);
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
int drawInto(Query& clearAndFetch, Query& pool, Table& temp, bool exam, int glava,
             RandomSource& rnd, QVector<qint64>* drawn) {
    clearAndFetch.SetSQL(QStringLiteral("DELETE FROM temp_test"));
    clearAndFetch.ExecSQL();

    pool.SetSQL(poolStatement(exam, glava));
    pool.Open();

    temp.Close();
    temp.Open();

    int number = 0;
    pool.First();
    QVector<qint64> ids;
    ids.reserve(pool.RecordCount());
    rnd.reseed();
    for (; !pool.Eof(); pool.Next()) ids.append(pool.FieldByName("id_test").AsInteger());
    // Only the ids are needed from here on; the whole bank need not stay in memory.
    pool.Close();

    static const char* const copied[] = {"vopros_test", "a", "b", "c", "d", "e", "pravilno"};
    for (qint64 id : pick(ids, drawSize(exam), rnd)) {
        clearAndFetch.SetSQL(fetchStatement(exam, glava, id));
        clearAndFetch.Open();
        for (clearAndFetch.First(); !clearAndFetch.Eof(); clearAndFetch.Next()) {
            ++number;
            if (drawn) drawn->append(id);
            temp.Append();
            temp.FieldByName("nomervopros").SetAsInteger(number);
            for (const char* col : copied)
                temp.FieldByName(col).SetAsString(clearAndFetch.FieldByName(col).AsString());
            temp.Post();
        }
    }
    temp.First();
    return number;
}

// The server draws and keeps the test; the copy here has the questions without their right
// answers, numbered as on the server (the rows' own numbers restart with each test, as they
// do when a new connection takes the test over).
int drawOnServer(Query& q, Table& temp, bool exam, int glava, QVector<qint64>* drawn) {
    q.SetSQL(QStringLiteral("TRUNCATE temp_test RESTART IDENTITY"));
    q.ExecSQL();
    q.SetSQL(QStringLiteral("SELECT * FROM trivesta_draw(:test)"));
    q.SetParam(QStringLiteral("test"), exam ? 9 : glava);
    q.Open();
    temp.Close();
    temp.Open();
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
