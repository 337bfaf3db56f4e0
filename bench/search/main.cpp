// Times learners' queries over the index of every shipped page, as the search window runs
// them (reading the query, stemming, lookup, ranking, snippets), against the bare FTS5
// query of the same stems through the C interface. Prints table rows for the benchmark.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "bench/Median.h"
#include "search/Index.h"

namespace {
constexpr int kRounds = 100;

const char* const kQueries[] = {
    "пингвина",  "командами", "ls -l", "/etc/fstab", "chmod", "сервер", "\"файловый менеджер\"",
    "ядро linux"};

// The engine alone: the same match, ranked the same way, every row read.
double bare(sqlite3* db, const QByteArray& expr, int* rows) {
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT rowid, bm25(fts, 10.0, 1.0) FROM fts WHERE fts MATCH ?1 "
                           "ORDER BY 2, 1",
                           -1, &st, nullptr) != SQLITE_OK)
        qFatal("sqlite: %s", sqlite3_errmsg(db));
    sqlite3_bind_text(st, 1, expr.constData(), int(expr.size()), SQLITE_STATIC);
    *rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++*rows;
    sqlite3_finalize(st);
    return t.nsecsElapsed() / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(BENCH_INDEX);

    // Opening the index and the first query, with nothing made yet.
    QVector<double> cold;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        Search::Index idx;
        if (!idx.open(file)) qFatal("%s", qPrintable(idx.error()));
        if (idx.find(kQueries[0]).hits.isEmpty()) qFatal("nothing found");
        cold << t.nsecsElapsed() / 1e6;
    }

    Search::Index idx;
    if (!idx.open(file)) qFatal("%s", qPrintable(idx.error()));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(file));

    QVector<double> ours, ref;
    double worst = 0;
    for (const char* q : kQueries) {
        const QString text = QString::fromUtf8(q);
        const QByteArray expr = Search::matchExpression(Search::parse(text).terms).toUtf8();
        int rows = 0;
        bare(db, expr, &rows);
        if (int(idx.find(text).hits.size()) != rows || rows == 0)
            qFatal("%s: %d rows bare, a different count searched", q, rows);
        for (int r = 0; r < kRounds; ++r) {
            QElapsedTimer t;
            t.start();
            const Search::Answer a = idx.find(text);
            const double ms = t.nsecsElapsed() / 1e6;
            if (a.hits.isEmpty()) qFatal("nothing found");
            ours << ms;
            worst = std::max(worst, ms);
            ref << bare(db, expr, &rows);
        }
    }
    sqlite3_close(db);
    const double o = median(ours), b = median(ref);
    std::printf(
        "| search query over all %d pages, %d queries x %d (median, worst %.2f ms) | "
        "%.3f ms | bare FTS5 query of the same terms: %.3f ms | %.2f |\n",
        idx.pageCount(), int(std::size(kQueries)), kRounds, worst, o, b, o / b);
    std::printf(
        "| search: index opened and first query (median of 20) | %.2f ms | 20 ms (the "
        "query budget) | %.2f |\n",
        median(cold), median(cold) / 20.0);
    return 0;
}
