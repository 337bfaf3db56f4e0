// Times the import of a generated 10 000-question GIFT file into a copy of the delivered
// bank (reading, the bank's checks, the duplicate search and one transaction) against
// the same rows inserted by one prepared statement on bare SQLite in one transaction.
// Prints table rows for the benchmark.
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "bench/Median.h"
#include "data/Database.h"
#include "data/Settings.h"
#include "exchange/Exchange.h"
#include "exchange/Store.h"

namespace {
constexpr int kQuestions = 10000;
constexpr int kRounds = 5;

// Questions of every chapter, about as long as the delivered ones, with special
// characters to escape and a page on every third.
QVector<Exchange::Question> generate() {
    QVector<Exchange::Question> out;
    for (int i = 0; i < kQuestions; ++i) {
        Exchange::Question q;
        q.chapter = 1 + i % 9;
        q.text = QString(
                     "Вопрос %1: какая команда {вариант} выводит = содержимое каталога "
                     "/home/user и его подкаталогов?")
                     .arg(i);
        for (int k = 0; k < 5; ++k)
            q.options << QString("Вариант ответа %1 к вопросу %2: ls -l ~").arg(k).arg(i);
        q.right = QString(QChar(char16_t('A' + i % 5)));
        if (i % 3 == 0) q.page = q.chapter * 10 + i % 8;
        out << q;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.chapter < b.chapter; });
    return out;
}

void copyDb(const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(BENCH_DB, to)) qFatal("cannot copy %s", BENCH_DB);
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// The file read and checked, nothing stored.
double readOnly(const QString& gift) {
    QElapsedTimer t;
    t.start();
    const Exchange::ReadResult r = Exchange::readFile(gift, {Exchange::Format::Gift, {}, 0});
    if (r.questions.size() != kQuestions) qFatal("the file did not read");
    return t.nsecsElapsed() / 1e6;
}

double ours(const QString& gift, const QString& db) {
    copyDb(db);
    QElapsedTimer t;
    t.start();
    const Exchange::ReadResult r = Exchange::readFile(gift, {Exchange::Format::Gift, {}, 0});
    if (!r.error.isEmpty() || r.questions.size() != kQuestions) qFatal("the file did not read");
    Database d;
    d.open(db, Settings::kDefaultPassword);
    const QStringList dup = Exchange::findDuplicates(d, r.questions);
    QVector<Exchange::Question> take;
    for (int i = 0; i < r.questions.size(); ++i)
        if (dup[i].isEmpty()) take << r.questions[i];
    Exchange::store(d, take);
    return t.nsecsElapsed() / 1e6;
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) qFatal("sqlite: %s", sqlite3_errmsg(db));
}

double bare(const QVector<Exchange::Question>& rows, const QString& file) {
    copyDb(file);
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
          db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO test (vopros_test, a, b, c, d, e, pravilno, glava, page) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             -1, &st, nullptr),
          db);
    for (const Exchange::Question& q : rows) {
        const QByteArray text = q.text.toUtf8();
        sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        for (int k = 0; k < 5; ++k) {
            const QByteArray o = q.options[k].toUtf8();
            sqlite3_bind_text(st, 2 + k, o.constData(), int(o.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_text(st, 7, q.right.toLatin1().constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 8, q.chapter);
        if (q.page.isNull())
            sqlite3_bind_null(st, 9);
        else
            sqlite3_bind_int64(st, 9, q.page.toLongLong());
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main() {
    QTemporaryDir dir;
    const QVector<Exchange::Question> rows = generate();
    const QString gift = dir.filePath("bank.gift");
    {
        QFile f(gift);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(gift));
        f.write(Exchange::write(rows, Exchange::Format::Gift));
    }
    const qint64 size = QFile(gift).size();
    QVector<double> a, b, c;
    for (int i = 0; i < kRounds; ++i) {
        c << readOnly(gift);
        a << ours(gift, dir.filePath("ours.MDB"));
        b << bare(rows, dir.filePath("bare.MDB"));
    }
    const double o = median(a), r = median(b);
    std::printf(
        "| import of a 10000-question GIFT file (%lld KB, target under 1000 ms; median of "
        "%d) | %.0f ms | %.0f ms (the same rows by bare SQLite, one transaction) | %.2f |\n",
        size / 1024, kRounds, o, r, o / r);
    std::printf(
        "| of which reading and checking the file alone (median of %d) | %.0f ms | %.0f ms "
        "(the whole import) | %.2f |\n",
        kRounds, median(c), o, median(c) / o);
    return o < 1000 ? 0 : 1;
}
