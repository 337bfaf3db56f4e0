// The PostgreSQL connection (libpq): what the server backend does differently from the file.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include "data/Database.h"

struct pg_conn;
struct pg_result;

class PgConnection {
public:
    PgConnection() = default;
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects with a libpq connection string and the role's password (kept apart from the
    // string, never logged); checks that the database is one of the program's and prepares
    // the connection's private tables. Throws DbError with the server's reason.
    // `forBuild`: an empty database the tools fill, without either check. `ownLogin`: a
    // learner's own login, whose test in progress the server keeps.
    void connect(const QString& conninfo, const QString& password, bool forBuild = false,
                 bool ownLogin = false);
    QString where() const { return where_; }  // "host:port/name", for messages

    ResultSet select(const QString& sql, const QVariantMap& params);
    int exec(const QString& sql, const QVariantMap& params);
    qint64 lastInsertId();
    void execScript(const QString& sql);  // several statements, no parameters

    // True when the connected role may not read the accounts (the learners' computers'
    // role, which may only register).
    bool registrarOnly() const { return registrarOnly_; }
    // True on the shared role and on a learner's own login: a sign-in is the server's check.
    bool learnersComputer() const { return registrarOnly_ || ownLogin_; }
    // Signed in with a learner's own login: the server draws, keeps and grades the test.
    bool ownLogin() const { return ownLogin_; }
    // Signed in with a learner's own login on a database whose temp_test is the server's
    // view of the open test: the draw fills it on the server, nothing is copied here.
    bool serverKeepsTest() const { return ownLogin_ && serverTestView_; }
    // Connects again as `role` with its password, the rest of the string kept; on success
    // that connection replaces this one (and is the one a reconnect makes again). False when
    // the server refuses the login; DbError when the server is gone.
    bool signInAs(const QString& role, const QString& password);
    // Whether the server lets `role` in with `password`, this connection left as it is: the
    // teacher's computer asks the server about a learner's own login. DbError when the
    // server is gone.
    bool acceptsLogin(const QString& role, const QString& password);
    // The server's SCRAM-SHA-256 verifier of `role`'s `password`, made here: what ALTER ROLE
    // takes in place of the password, so that the password never reaches the server's log.
    QString passwordVerifier(const QString& role, const QString& password);

    // The expression a table dataset keys its rows by.
    QString rowKey(const QString& table);

    // Transactions: the outermost level is BEGIN/COMMIT, inner ones savepoints.
    void begin(const QString& name, bool outermost);
    void commit(const QString& name, bool outermost);
    void rollback(const QString& name, bool outermost) noexcept;

    // ":name" placeholders as "$1…", with the parameter names in their order.
    static QString translate(const QString& sql, QStringList& names);
    // A libpq connection string value, quoted when it needs to be.
    static QString quoteValue(const QString& value);
    // The statements run on every new connection: the private test in progress.
    static QString sessionScript();

private:
    struct Result;
    Result run(const QString& sql, const QVariantMap& params);
    void ensureLink();
    void simple(const QString& sql);  // a statement without parameters or rows
    bool sentBegin();  // whether BEGIN went already; marks it as gone, the caller sends it
    // Runs a statement inside a transaction, a savepoint around it.
    pg_result* guarded(const char* sql, int n, const unsigned int* types, const char* const* values,
                       const int* lengths, const int* formats);
    void prepareSession();
    void prepareLearnerSession();
    [[noreturn]] void lost(const QString& reason);

    pg_conn* conn_ = nullptr;
    QString conninfo_;
    QString password_;
    bool forBuild_ = false;
    QString where_;
    quint32 accountsOid_ = 0;
    QHash<QString, QString> keys_;  // table → key expression
    int depth_ = 0;                 // open transaction levels
    bool beginPending_ = false;     // BEGIN not sent yet: it goes with the first statement
    bool broken_ = false;           // the link failed inside a transaction
    bool registrarOnly_ = false;
    bool ownLogin_ = false;        // signed in with a learner's own login
    bool serverTestView_ = false;  // the database has the open test's view (public.temp_test)
};
