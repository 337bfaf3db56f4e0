// The SQLite connection: opening an existing file, the NOCASE collation, the password
// verifier, statements with bound parameters and plain Russian error texts.
#include "data/Database.h"

#include <sodium.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <utility>
#include <vector>

#include "data/FieldNames.h"
#include "data/Migration.h"
#include "data/PgConnection.h"
#include "data/Settings.h"

namespace {

// The first words of a statement, enough to tell which one failed. Values never appear in
// statement text (they are bound), so this cannot leak a password.
QString statementHead(const QString& sql) {
    QString s = sql.simplified();
    if (s.size() > 60) s = s.left(57) + "…";
    return s;
}

QString kindName(const QString& type) {
    if (type.compare("INTEGER", Qt::CaseInsensitive) == 0 ||
        type.compare("INT", Qt::CaseInsensitive) == 0)
        return "нужно целое число";
    if (type.compare("REAL", Qt::CaseInsensitive) == 0) return "нужно число";
    if (type.compare("TEXT", Qt::CaseInsensitive) == 0) return "нужен текст";
    return "нужен тип " + type;
}

// SQLite's own message, said plainly where we know what it means. A refused value of a
// field names the field by its caption and needs no statement beside it (`known`).
QString plainMessage(const QString& msg, bool* known = nullptr) {
    static const QRegularExpression lengthCheck(
        R"re(CHECK constraint failed: length\(\s*"?(\w+)"?\s*\)\s*<=\s*(\d+))re");
    static const QRegularExpression datatype(
        R"re(cannot store (\w+) value in (\w+) column (?:\w+\.)?(\w+))re");
    static const QRegularExpression notNull(R"re(NOT NULL constraint failed: (?:\w+\.)?(\w+))re");
    static const QRegularExpression unique(R"re(UNIQUE constraint failed: (?:\w+\.)?(\w+))re");
    static const QRegularExpression noTable(R"re(no such table: (?:\w+\.)?(\S+))re");
    static const QRegularExpression noColumn(R"re(no such column: (\S+))re");
    static const QRegularExpression nul(
        R"re(CHECK constraint failed: instr\(CAST\(\s*"?(\w+)"?\s+AS BLOB\))re");
    QRegularExpressionMatch m;
    if (known) *known = true;
    if ((m = nul.match(msg)).hasMatch())
        return QString("Недопустимый знак (NUL) в поле «%1»")
            .arg(FieldNames::caption(m.captured(1)));
    if (msg.contains("UNIQUE constraint failed: accounts.login_key"))
        return "Такой логин уже занят";
    if ((m = lengthCheck.match(msg)).hasMatch())
        return FieldNames::tooLong(m.captured(1), m.captured(2).toInt());
    if ((m = datatype.match(msg)).hasMatch())
        return FieldNames::wrongKind(m.captured(3), kindName(m.captured(2)));
    if ((m = notNull.match(msg)).hasMatch())
        return QString("Поле «%1» не может быть пустым").arg(FieldNames::caption(m.captured(1)));
    if ((m = unique.match(msg)).hasMatch())
        return QString("Запись с таким значением поля «%1» уже есть")
            .arg(FieldNames::caption(m.captured(1)));
    if (known) *known = false;
    if ((m = noTable.match(msg)).hasMatch())
        return QString("В базе данных нет таблицы %1").arg(m.captured(1));
    if ((m = noColumn.match(msg)).hasMatch())
        return QString("В базе данных нет столбца %1").arg(m.captured(1));
    return "Ошибка базы данных: " + msg;
}

QString fileOf(sqlite3* db) {
    const char* f = db ? sqlite3_db_filename(db, "main") : nullptr;
    return f && *f ? QString::fromUtf8(f) : QString("base.MDB");
}

// What the user can do something about says so plainly, without the statement: another
// copy holding the file, a file that cannot be written, a full disk.
QString conditionText(sqlite3* db, int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "База данных занята другой копией программы, повторите действие позже";
        case SQLITE_READONLY:
            return QString("База данных открыта только для чтения: изменения не сохраняются (%1)")
                .arg(fileOf(db));
        case SQLITE_FULL:
            return QString("Нет места на диске для базы данных: изменения не сохранены (%1)")
                .arg(fileOf(db));
        default:
            return QString();
    }
}

// Why a file could not be read at all when opened, and what to do about it.
QString unreadableText(sqlite3* db, const QString& file) {
    const int ext = sqlite3_extended_errcode(db);
    if (ext == SQLITE_READONLY_ROLLBACK)
        return QString(
                   "База данных %1 не читается: после сбоя рядом с ней остался журнал "
                   "незаконченной записи (%1-journal), а файл или его папка открыты только "
                   "для чтения, и запись нельзя откатить. Разрешите запись в файл и папку и "
                   "запустите программу снова.")
            .arg(file);
    switch (ext & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: {
            QFile f(file);
            const bool sqliteHeader =
                f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
            if (!sqliteHeader && (ext & 0xff) == SQLITE_NOTADB)
                return QString("Файл %1 не является базой данных программы").arg(file);
            return QString(
                       "Файл базы данных %1 повреждён (обрезан или испорчен). Восстановите "
                       "его из резервной копии или соберите новый программой mkbase.")
                .arg(file);
        }
        default: {
            QString condition = conditionText(db, ext);
            if (!condition.isEmpty()) return condition;
            return QString("Файл %1 не является базой данных программы").arg(file);
        }
    }
}

[[noreturn]] void fail(sqlite3* db, int rc, const QString& sql) {
    QString msg =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString condition = conditionText(db, rc);
    if (!condition.isEmpty()) throw DbError(condition);
    QString text;
    bool known = false;
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            text = "Файл базы данных повреждён";
            break;
        default:
            text = plainMessage(msg, &known);
    }
    if (known) throw DbError(text);
    throw DbError(QString("%1 (запрос «%2»)").arg(text, statementHead(sql)));
}

void bindValue(sqlite3* db, sqlite3_stmt* st, int i, const QVariant& v, const QString& sql) {
    int rc;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(st, i);
    } else {
        switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(st, i, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st, i, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default: {
                QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(st, i, t.constData(), sqlite3_uint64(t.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
        }
    }
    if (rc != SQLITE_OK) fail(db, rc, sql);
}

QVariant columnValue(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(st, c)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(st, c));
        case SQLITE_TEXT:
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                  sqlite3_column_bytes(st, c)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                       sqlite3_column_bytes(st, c)));
        default:
            return QVariant();
    }
}

}  // namespace

// Prepared statements kept between runs of the same text: the record, the sign-in and the
// trainer run the same bound statements again and again, and preparing one (with its
// checks, keys and triggers) costs more than running it. The oldest goes first.
class StatementCache {
public:
    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }

    // A statement of that text, taken out so that a nested run of it prepares its own.
    sqlite3_stmt* take(const QByteArray& sql) {
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->first == sql) {
                sqlite3_stmt* st = it->second;
                kept_.erase(it);
                return st;
            }
        return nullptr;
    }
    // Back after a run: reset, so it holds no lock and no bound value.
    void give(QByteArray sql, sqlite3_stmt* st) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        for (const auto& k : kept_)
            if (k.first == sql) {  // a nested run gave the same text back first
                sqlite3_finalize(st);
                return;
            }
        if (kept_.size() >= kSize) {
            sqlite3_finalize(kept_.front().second);
            kept_.erase(kept_.begin());
        }
        kept_.emplace_back(std::move(sql), st);
    }
    void clear() {
        for (auto& k : kept_) sqlite3_finalize(k.second);
        kept_.clear();
    }

private:
    static constexpr size_t kSize = 48;
    std::vector<std::pair<QByteArray, sqlite3_stmt*>> kept_;
};

namespace {

// One prepared statement with its parameters bound, from the cache when it was run before;
// given back (or finalised) on scope exit.
class Statement {
public:
    Statement(sqlite3* db, StatementCache* cache, const QString& sql, const QVariantMap& params)
        : db_(db), cache_(cache), sql_(sql) {
        if (!db) throw DbError("Нет соединения с базой данных");
        text_ = sql.toUtf8();
        if (cache_) st_ = cache_->take(text_);
        if (!st_) prepare();
        try {
            bind(params);
        } catch (...) {
            sqlite3_finalize(st_);  // the destructor does not run for a throwing constructor
            throw;
        }
    }
    ~Statement() {
        if (!st_) return;
        // Only a text with bound values is kept: one with its values written in is mostly
        // run once (each question of a draw has its own), and would push the others out.
        if (cache_ && sqlite3_bind_parameter_count(st_) > 0)
            cache_->give(std::move(text_), st_);
        else
            sqlite3_finalize(st_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool step() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, rc, sql_);
    }
    sqlite3_stmt* get() const { return st_; }

private:
    void bind(const QVariantMap& params) {
        int n = sqlite3_bind_parameter_count(st_);
        for (int i = 1; i <= n; ++i) {
            const char* raw = sqlite3_bind_parameter_name(st_, i);
            QString name = raw ? QString::fromUtf8(raw).mid(1) : QString::number(i);
            auto it = params.constFind(name);
            if (it == params.constEnd()) {
                for (auto j = params.constBegin(); j != params.constEnd(); ++j)
                    if (j.key().compare(name, Qt::CaseInsensitive) == 0) {
                        it = j;
                        break;
                    }
            }
            if (it == params.constEnd())
                throw DbError(
                    QString("Не задан параметр :%1 (запрос «%2»)").arg(name, statementHead(sql_)));
            bindValue(db_, st_, i, it.value(), sql_);
        }
    }

    void prepare() {
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db_, text_.constData(), int(text_.size()), &st_, &tail);
        if (rc != SQLITE_OK) fail(db_, rc, sql_);
        if (!st_) throw DbError(QString("Пустой запрос «%1»").arg(statementHead(sql_)));
        // A second statement after the first is a fault of the caller: refuse it rather
        // than run half of the text.
        if (tail && *tail) {
            sqlite3_stmt* rest = nullptr;
            // Only comments and spaces give none.
            sqlite3_prepare_v2(db_, tail, -1, &rest, nullptr);
            bool more = rest != nullptr;
            sqlite3_finalize(rest);
            if (more) {
                sqlite3_finalize(st_);
                st_ = nullptr;
                throw DbError(
                    QString("В запросе больше одной команды: «%1»").arg(statementHead(sql_)));
            }
        }
    }

    sqlite3* db_;
    StatementCache* cache_;
    QString sql_;
    QByteArray text_;
    sqlite3_stmt* st_ = nullptr;
};

int nocaseCompare(void*, int n1, const void* s1, int n2, const void* s2) {
    QString a = QString::fromUtf8(static_cast<const char*>(s1), n1);
    QString b = QString::fromUtf8(static_cast<const char*>(s2), n2);
    int r = QString::compare(a, b, Qt::CaseInsensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

Database::Database() : cache_(std::make_unique<StatementCache>()) {}
const char* const Database::kTempTestTable = R"sql(
CREATE TEMP TABLE IF NOT EXISTS temp_test (
    nomervopros INTEGER,
    vopros_test TEXT CHECK (length(vopros_test) <= 2000)
        CHECK (instr(CAST(vopros_test AS BLOB), x'00') = 0),
    a TEXT CHECK (length(a) <= 2000) CHECK (instr(CAST(a AS BLOB), x'00') = 0),
    b TEXT CHECK (length(b) <= 2000) CHECK (instr(CAST(b AS BLOB), x'00') = 0),
    c TEXT CHECK (length(c) <= 2000) CHECK (instr(CAST(c AS BLOB), x'00') = 0),
    d TEXT CHECK (length(d) <= 2000) CHECK (instr(CAST(d AS BLOB), x'00') = 0),
    e TEXT CHECK (length(e) <= 2000) CHECK (instr(CAST(e AS BLOB), x'00') = 0),
    pravilno TEXT CHECK (length(pravilno) <= 5) CHECK (instr(CAST(pravilno AS BLOB), x'00') = 0),
    vashotvet TEXT CHECK (length(vashotvet) <= 5) CHECK (instr(CAST(vashotvet AS BLOB), x'00') = 0)
) STRICT)sql";

Database::~Database() {
    close();
}

void Database::registerCollation(sqlite3* db) {
    // Only a UTF-8 registration replaces the built-in NOCASE; a UTF-16 one is accepted and ignored.
    int rc =
        sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, nocaseCompare, nullptr);
    if (rc != SQLITE_OK) fail(db, rc, "NOCASE");
}

// An existing file, read-write where the system allows it, with NOCASE and a short wait
// for a lock held by another copy of the program.
sqlite3* Database::connect(const QString& file) {
    sqlite3* db = nullptr;
    // No mutex of its own: a connection is only ever used by one thread at a time, and in
    // serialized mode every step and column read locks one (half the time of reading a
    // bank's 10 000 ids for a draw).
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        QString msg =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DbError(QString("Не удалось открыть файл базы данных %1: %2").arg(file, msg));
    }
    sqlite3_busy_timeout(db, 2000);
    try {
        registerCollation(db);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

void Database::open(const QString& file, const QString& password) {
    close();
    QFileInfo fi(file);
    if (!fi.exists() || !fi.isFile()) throw DbError("Не найден файл базы данных: " + file);
    // A file that cannot be written (read-only, or on a read-only medium) opens for reading:
    // the learner can still read, and the first write says plainly why it is refused.
    sqlite3* db = connect(file);
    int rc;
    auto refuse = [&](const QString& text) {
        sqlite3_close(db);
        throw DbError(text);
    };

    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'password_verifier'", -1, &st,
                            nullptr);
    if (rc != SQLITE_OK) refuse(unreadableText(db, file));
    QString stored;
    bool found = false;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT) {
        stored = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        found = true;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) refuse(unreadableText(db, file));
    if (!found) refuse(QString("В файле базы данных %1 нет проверочной записи пароля").arg(file));
    if (!Verifier::check(stored, password))
        refuse(QString("Неверный пароль базы данных %1").arg(file));

    db_ = db;
    file_ = file;
    try {
        Migration::upgrade(*this);
        exec("PRAGMA foreign_keys = ON");
        // The test in progress belongs to this connection alone, so two learners (or two
        // copies of the program) on one shared file never see each other's test.
        exec(kTempTestTable);
    } catch (...) {
        close();
        throw;
    }
}

void Database::openServer(const QString& conninfo, const QString& password) {
    close();
    auto pg = std::make_unique<PgConnection>();
    pg->connect(conninfo, password);
    file_ = pg->where();
    pg_ = std::move(pg);
}

void Database::openServerForBuild(const QString& conninfo, const QString& password) {
    close();
    auto pg = std::make_unique<PgConnection>();
    pg->connect(conninfo, password, true);
    file_ = pg->where();
    pg_ = std::move(pg);
}

bool Database::registrarOnly() const {
    return pg_ && pg_->registrarOnly();
}

bool Database::learnersComputer() const {
    return pg_ && pg_->learnersComputer();
}

bool Database::serverGrades() const {
    return pg_ && pg_->ownLogin();
}

bool Database::serverKeepsTest() const {
    return pg_ && pg_->serverKeepsTest();
}

bool Database::signInAs(const QString& role, const QString& password) {
    return pg_ && pg_->signInAs(role, password);
}

bool Database::acceptsLogin(const QString& role, const QString& password) {
    return pg_ && pg_->acceptsLogin(role, password);
}

QString Database::passwordVerifier(const QString& role, const QString& password) {
    if (!pg_) throw DbError("Нет соединения с сервером базы данных");
    return pg_->passwordVerifier(role, password);
}

QString Database::rowKey(const QString& table) {
    return pg_ ? pg_->rowKey(table) : QString("rowid");
}

void Database::openForBuild(const QString& file) {
    close();
    sqlite3* db = connect(file);
    db_ = db;
    file_ = file;
}

void Database::close() {
    if (cache_) cache_->clear();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    pg_.reset();
    savepoints_ = 0;
}

ResultSet Database::select(const QString& sql, const QVariantMap& params) {
    if (pg_) return pg_->select(sql, params);
    Statement st(db_, cache_.get(), sql, params);
    ResultSet rs;
    // The columns are read after the first step: a kept statement whose tables changed
    // since is prepared again by that step, and "SELECT *" may then give other columns.
    bool row = st.step();
    const int n = sqlite3_column_count(st.get());
    for (int c = 0; c < n; ++c) {
        rs.columns << QString::fromUtf8(sqlite3_column_name(st.get(), c));
        const char* t = sqlite3_column_decltype(st.get(), c);
        rs.declTypes << (t ? QString::fromUtf8(t) : QString());
    }
    for (; row; row = st.step()) {
        QVector<QVariant> values(n);
        for (int c = 0; c < n; ++c) values[c] = columnValue(st.get(), c);
        rs.rows.append(std::move(values));
    }
    return rs;
}

QVector<qint64> Database::selectIntegers(const QString& sql, const QVariantMap& params) {
    QVector<qint64> out;
    if (pg_) {
        const ResultSet rs = pg_->select(sql, params);
        out.reserve(rs.rows.size());
        for (const auto& r : rs.rows) out.append(r.value(0).toLongLong());
        return out;
    }
    Statement st(db_, cache_.get(), sql, params);
    while (st.step()) out.append(sqlite3_column_int64(st.get(), 0));
    return out;
}

int Database::exec(const QString& sql, const QVariantMap& params) {
    if (pg_) return pg_->exec(sql, params);
    Statement st(db_, cache_.get(), sql, params);
    while (st.step()) {
    }
    return sqlite3_changes(db_);
}

qint64 Database::lastInsertId() const {
    if (pg_) return pg_->lastInsertId();
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

void Database::execScript(const QString& sql) {
    if (pg_) return pg_->execScript(sql);
    if (!db_) throw DbError("Нет соединения с базой данных");
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw DbError(plainMessage(msg));
    }
}

void Database::createEmpty(const QString& file) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    QString msg =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw DbError(QString("Не удалось создать файл базы данных %1: %2").arg(file, msg));
}

Transaction::Transaction(Database& db) : db_(db) {
    // The outermost one takes the write lock at once, so a lock held by another copy is
    // waited for (the busy timeout) instead of failing when a read turns into a write;
    // inner ones are savepoints.
    outer_ = db_.savepoints_ == 0;
    name_ = QString("w%1").arg(++db_.savepoints_);
    try {
        if (db_.pg_)
            db_.pg_->begin(name_, outer_);
        else
            db_.exec(outer_ ? QString("BEGIN IMMEDIATE") : "SAVEPOINT " + name_);
    } catch (...) {
        --db_.savepoints_;
        throw;
    }
}

Transaction::~Transaction() {
    if (done_) return;
    // Undo everything since the start; errors here have nowhere to go.
    if (db_.pg_) {
        db_.pg_->rollback(name_, outer_);
    } else if (db_.handle()) {
        if (outer_) {
            sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            sqlite3_exec(db_.handle(), ("ROLLBACK TO " + name_).toUtf8().constData(), nullptr,
                         nullptr, nullptr);
            sqlite3_exec(db_.handle(), ("RELEASE " + name_).toUtf8().constData(), nullptr, nullptr,
                         nullptr);
        }
    }
    --db_.savepoints_;
}

void Transaction::commit() {
    if (db_.pg_)
        db_.pg_->commit(name_, outer_);
    else
        db_.exec(outer_ ? QString("COMMIT") : "RELEASE " + name_);
    done_ = true;
    --db_.savepoints_;
}

namespace Verifier {
// The file's content is not encrypted, so a costly hash here would protect nothing and
// only slow every start of the program: a light Argon2id (2 passes over 1 MiB, ~1 ms).
QString make(const QString& password) {
    if (sodium_init() < 0) throw DbError("Не удалось подготовить библиотеку libsodium");
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()), 2,
                          size_t(1024) * 1024) != 0)
        throw DbError("Не хватает памяти для проверочной записи пароля базы данных");
    return QString::fromLatin1(out);
}
bool check(const QString& stored, const QString& password) {
    return PasswordHash::verify(stored, password);
}
}  // namespace Verifier
