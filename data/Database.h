// The one connection: a base.MDB file (SQLite) or a classroom server (PostgreSQL), bound
// statements.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

#include "data/Errors.h"

struct sqlite3;
class PgConnection;
class StatementCache;

// Rows returned by a statement: column names as the database reports them, values as
// QVariant (NULL is an invalid QVariant, integers qint64, text QString).
struct ResultSet {
    QStringList columns;
    QStringList declTypes;  // declared type of each column ("INTEGER", "TEXT"), "" for expressions
    QVector<QVector<QVariant>> rows;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file (never creates one), registers NOCASE, checks the stored
    // verifier against the password, upgrades a file of an earlier release (Migration) and
    // makes this connection's temp_test. Throws DbError with a plain Russian text on failure.
    void open(const QString& file, const QString& password);
    // Connects to a PostgreSQL server database made by mkbase --postgresql; the password
    // is the server role's. Throws DbError with the server's reason on failure.
    void openServer(const QString& conninfo, const QString& password);
    // A server database that may still be empty: only the tools that fill one use it.
    void openServerForBuild(const QString& conninfo, const QString& password);
    void close();
    bool isOpen() const { return db_ != nullptr || pg_ != nullptr; }
    bool isServer() const { return pg_ != nullptr; }
    QString fileName() const { return file_; }  // for a server: host:port/name

    // On a server: true when this connection is the learners' computers' shared role, which
    // may only register; a learner then signs in with their own login (signInAs).
    bool registrarOnly() const;
    // On a server: true on the shared role and on a learner's own login, where signing in
    // (again, as another learner too) is the server's check of the password.
    bool learnersComputer() const;
    // Signed in with a learner's own server login: the server draws, stores the answers and
    // grades; the program only shows what it says.
    bool serverGrades() const;
    // The server keeps the learner's test in progress where temp_test reads it: a draw
    // writes nothing of it here.
    bool serverKeepsTest() const;
    // Replaces the server connection by one of the learner's own login role; false (and the
    // connection kept) when the server refuses that login and password.
    bool signInAs(const QString& role, const QString& password);
    // On a server: whether it lets `role` in with `password`; this connection stays as it is.
    bool acceptsLogin(const QString& role, const QString& password);
    // On a server: the salted verifier of `role`'s `password` that ALTER ROLE takes.
    QString passwordVerifier(const QString& role, const QString& password);

    // The expression a table dataset keys its rows by ("rowid" in a file).
    QString rowKey(const QString& table);

    // Runs one statement with named parameters (":name" in the text, keys without colon).
    ResultSet select(const QString& sql, const QVariantMap& params = {});
    // The first column of every row as integers (NULL as 0), without a row set in between:
    // for long lists of ids.
    QVector<qint64> selectIntegers(const QString& sql, const QVariantMap& params = {});
    // Runs a statement without rows; returns the number of rows changed.
    int exec(const QString& sql, const QVariantMap& params = {});
    qint64 lastInsertId() const;  // the rowid in a file, the session's lastval() on a server

    sqlite3* handle() const { return db_; }

    // Registers the Unicode case-insensitive NOCASE collation on a raw connection.
    static void registerCollation(sqlite3* db);

    // The test in progress: a temporary table of each connection, same columns as ever.
    static const char* const kTempTestTable;

    // Runs several statements given as one text, without parameters (the schema).
    void execScript(const QString& sql);

    // Creates an empty database file, and opens one that has no verifier yet: only the
    // builder of base.MDB does either.
    static void createEmpty(const QString& file);
    void openForBuild(const QString& file);

private:
    static sqlite3* connect(const QString& file);

    sqlite3* db_ = nullptr;
    std::unique_ptr<PgConnection> pg_;
    std::unique_ptr<StatementCache> cache_;  // the file's prepared statements, by text
    QString file_;
    int savepoints_ = 0;
    friend class Transaction;
};

// All or nothing: rolled back unless commit() is reached. The outermost one is a write
// transaction begun at once (BEGIN IMMEDIATE); those inside it are savepoints.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    QString name_;
    bool outer_ = false;
    bool done_ = false;
};

// The salted verifier of the database password kept in the file (table `meta`).
namespace Verifier {
QString make(const QString& password);                       // Argon2id string
bool check(const QString& stored, const QString& password);  // exact match
}  // namespace Verifier
