// Writing the index file: the pages' text as shown, and their stems in a full-text table.
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include "data/Errors.h"
#include "search/Index.h"

namespace Search {

namespace {

QString stemLine(const QString& text) {
    QStringList out;
    for (const Token& t : tokens(text)) out << t.stem;
    return out.join(' ');
}

class Writer {
public:
    explicit Writer(const QString& file) : file_(file) {
        if (sqlite3_open_v2(file.toUtf8().constData(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            fail("cannot create");
    }
    ~Writer() { sqlite3_close(db_); }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }
    void insert(const char* sql, const QVector<QVariant>& values) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) fail(sql);
        QVector<QByteArray> keep;
        for (int i = 0; i < values.size(); ++i) {
            if (values[i].typeId() == QMetaType::Int) {
                sqlite3_bind_int(st, i + 1, values[i].toInt());
            } else {
                keep << values[i].toString().toUtf8();
                sqlite3_bind_text(st, i + 1, keep.last().constData(), int(keep.last().size()),
                                  SQLITE_TRANSIENT);
            }
        }
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) fail(sql);
    }

private:
    [[noreturn]] void fail(const char* what) {
        throw AppError(QString("index %1: %2: %3").arg(file_, what, sqlite3_errmsg(db_)));
    }
    QString file_;
    sqlite3* db_ = nullptr;
};

}  // namespace

void build(const QString& file, const QVector<Page>& pages) {
    // Written beside the target and moved over it, so a failed build leaves no half file.
    const QString part = file + ".part";
    QFile::remove(part);
    {
        Writer w(part);
        w.exec("PRAGMA journal_mode = OFF");
        w.exec("BEGIN");
        w.exec("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        w.exec(
            "CREATE TABLE pages (page INTEGER PRIMARY KEY, title TEXT NOT NULL, "
            "body TEXT NOT NULL)");
        // The stems are written out as words of letters and digits, which this tokenizer
        // splits at the blanks and keeps as they are (й stays й).
        w.exec(
            "CREATE VIRTUAL TABLE fts USING fts5(title, body, content = '', "
            "tokenize = 'unicode61 remove_diacritics 0')");
        w.insert("INSERT INTO meta VALUES ('format', ?)", {QString::number(1)});
        for (const Page& p : pages) {
            w.insert("INSERT INTO pages VALUES (?, ?, ?)", {p.page, p.title, p.body});
            w.insert("INSERT INTO fts (rowid, title, body) VALUES (?, ?, ?)",
                     {p.page, stemLine(p.title), stemLine(p.body)});
        }
        w.exec("INSERT INTO fts (fts) VALUES ('optimize')");
        w.exec("COMMIT");
        w.exec("VACUUM");
    }
    QFile::remove(file);
    if (!QFile::rename(part, file)) throw AppError("index: cannot write " + file);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

}  // namespace Search
