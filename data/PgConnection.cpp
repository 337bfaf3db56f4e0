// The PostgreSQL backend: placeholders, result types, the accounts columns' letter case,
// transactions, the connection's private test table, reconnecting, and server errors said
// in the same plain Russian as the file's.
#include "data/PgConnection.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <memory>

#include "data/FieldNames.h"
#include "data/Values.h"

namespace {

// Type oids of the built-in types (pg_type.dat); fixed across server versions.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// Shortens a statement for an error message: runs of white space become one space, and a text over
// 60 characters is cut to 57 plus the ellipsis, so a 200-character query shows as 58 characters.
QString statementHead(const QString& sql) {
    QString s = sql.simplified();
    if (s.size() > 60) s = s.left(57) + "…";
    return s;
}

// The server speaks lower case for unquoted names; the program's accounts columns have
// their own letter case, which grids and exports show.
const QHash<QString, QString>& accountsCase() {
    // Keyed by the lower-case name and used in both directions: canonicalColumn() turns "login"
    // into "Login" for display, and translate() turns a quoted "Login" back into the server's
    // name. A new accounts column with capitals needs an entry here for both.
    static const QHash<QString, QString> m = {
        {"id", "ID"},       {"name", "Name"},         {"surname", "Surname"},
        {"login", "Login"}, {"password", "Password"}, {"group", "Group"}};
    return m;
}

// A name that is not in the map comes back unchanged, so this can be applied to a column of
// another table: "surname" gives "Surname", "vopros_test" stays as it is.
QString canonicalColumn(const QString& c) {
    return accountsCase().value(c.toLower(), c);
}

// Must stay in step with valueOf(): the types called INTEGER here are the ones it turns into
// qint64, and a type unknown to both is TEXT in both. A numeric column is declared REAL although a
// whole value in it arrives as an integer.
QString declOf(Oid t) {
    switch (t) {
        case kBool:
        case kInt8:
        case kInt2:
        case kInt4:
        case kOid:
            return "INTEGER";
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return "REAL";
        case kBytea:
            return "BLOB";
        default:
            return "TEXT";
    }
}

// Reads one cell of a text-format result, which is what run() asks for. The value is copied out of
// the result, so it stays valid after PQclear. SQL NULL becomes an invalid QVariant, distinct from
// an empty string; the null test comes first because PQgetvalue gives an empty string for both.
QVariant valueOf(const PGresult* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return QVariant();
    const char* v = PQgetvalue(r, row, col);
    const int len = PQgetlength(r, row, col);
    switch (PQftype(r, col)) {
        case kBool:
            return QVariant(qint64(v[0] == 't' ? 1 : 0));
        case kInt8:
        case kInt2:
        case kInt4:
        case kOid:
            return QVariant(QByteArray(v, len).toLongLong());
        case kNumeric: {
            // sum() of integers is numeric on the server and an integer in the file.
            const QByteArray b(v, len);
            bool ok = false;
            // "12" parses whole and gives the integer 12; "12.50" fails the integer parse and
            // gives the double 12.5. A whole number beyond the range of qint64 also fails it and
            // becomes a double.
            const qint64 n = b.toLongLong(&ok);
            if (ok) return QVariant(n);
            return QVariant(b.toDouble());
        }
        case kFloat4:
        case kFloat8:
            return QVariant(QByteArray(v, len).toDouble());
        case kBytea: {
            size_t n = 0;
            // libpq allocates the decoded bytes itself, so they are copied into the QByteArray and
            // then released with PQfreemem. The length comes from n, since the data may contain
            // zero bytes.
            unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
            QByteArray b(reinterpret_cast<const char*>(raw), qsizetype(n));
            PQfreemem(raw);
            return QVariant(b);
        }
        default:
            return QVariant(QString::fromUtf8(v, len));
    }
}

// A field the server did not send reads as an empty string, so callers can compare and match the
// result without testing for null.
QString field(const PGresult* r, int code) {
    const char* f = PQresultErrorField(r, code);
    return f ? QString::fromUtf8(f) : QString();
}

// Class 08 is taken whole by its prefix, but the 57P codes are listed one by one: the same class
// 57 also holds 57014, a cancelled query, after which the connection is still usable.
bool linkLost(const QString& state) {
    // connection_exception, admin_shutdown, crash_shutdown, cannot_connect_now
    return state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

// The server's error in the words the file backend uses for the same fault. A refused
// value of a field names the field by its caption and needs no statement beside it (`known`).
QString plainMessage(const PGresult* r, bool* known = nullptr) {
    const QString state = field(r, PG_DIAG_SQLSTATE);
    const QString msg = field(r, PG_DIAG_MESSAGE_PRIMARY);
    const QString constraint = field(r, PG_DIAG_CONSTRAINT_NAME);
    QRegularExpressionMatch m;
    if (known) *known = true;
    // The server functions' own refusal, in Russian.
    if (state == "P0001") return field(r, PG_DIAG_MESSAGE_PRIMARY);
    if (state == "23514") {
        // Length checks are named len_<column>_<limit> in the schema.
        static const QRegularExpression len(R"re(^len_(\w+?)_(\d+)$)re");
        if ((m = len.match(constraint)).hasMatch())
            return FieldNames::tooLong(canonicalColumn(m.captured(1)), m.captured(2).toInt());
        if (known) *known = false;
        return "Значение не прошло проверку " + constraint;
    }
    if (state == "23505") {
        if (constraint.startsWith("accounts_login")) return "Такой логин уже занят";
        static const QRegularExpression key(R"re(Key \((?:lower\()?"?([\w ]+?)"?\)?\)=)re");
        QString col = constraint;
        if ((m = key.match(field(r, PG_DIAG_MESSAGE_DETAIL))).hasMatch()) col = m.captured(1);
        return QString("Запись с таким значением поля «%1» уже есть")
            .arg(FieldNames::caption(canonicalColumn(col)));
    }
    if (state == "23502")
        return QString("Поле «%1» не может быть пустым")
            .arg(FieldNames::caption(canonicalColumn(field(r, PG_DIAG_COLUMN_NAME))));
    if (known) *known = false;
    if (state == "22P02" || state == "22003") {
        static const QRegularExpression type(R"re(type (\w+))re");
        const QString t = (m = type.match(msg)).hasMatch() ? m.captured(1) : QString();
        const bool integer = t.contains("int");
        return QString("Значение не подходит для столбца: %1")
            .arg(integer ? "нужно целое число" : "нужен тип " + t);
    }
    if (state == "22021") return "Текст содержит недопустимый знак (NUL)";
    if (state == "42P01") {
        static const QRegularExpression rel(R"re(relation "([^"]+)")re");
        return QString("В базе данных нет таблицы %1")
            .arg((m = rel.match(msg)).hasMatch() ? m.captured(1) : msg);
    }
    if (state == "42703") {
        static const QRegularExpression col(R"re(column "?([^" ]+)"? )re");
        return QString("В базе данных нет столбца %1")
            .arg((m = col.match(msg)).hasMatch() ? m.captured(1) : msg);
    }
    if (state == "42501") {
        static const QRegularExpression rel(R"re(for (?:table|relation) (\S+))re");
        const QString t = (m = rel.match(msg)).hasMatch() ? m.captured(1) : QString("?");
        return QString(
                   "Нет прав на изменение таблицы %1: роль этого компьютера на сервере базы "
                   "данных не может её менять")
            .arg(t);
    }
    if (state == "42601" && msg.contains("multiple commands"))
        return "В запросе больше одной команды";
    return "Ошибка базы данных: " + msg;
}

// What the user can do something about, said without the statement.
QString conditionText(const QString& state) {
    // Serialization failure, deadlock and a lock that was not available: in each the statement
    // itself may be right and can succeed when repeated. An empty result means the state is none
    // of those handled here, and the caller goes on to its general message.
    if (state == "40001" || state == "40P01" || state == "55P03")
        return "База данных занята другой копией программы, повторите действие позже";
    if (state == "53100") return "Нет места на диске сервера базы данных: изменения не сохранены";
    if (state == "25006")
        return "База данных на сервере открыта только для чтения: изменения не сохраняются";
    return QString();
}

// The column a bound value went to, read from the statement the data layer wrote
// ("col" = :p in an UPDATE, or the same place in an INSERT's two lists).
QString columnOfParam(const QString& sql, const QString& param) {
    QRegularExpressionMatch m;
    // The closing \b keeps :p from matching the start of :p1. The parameter's name goes into the
    // pattern unescaped, which works because translate() accepts letters, digits and underscores
    // in a name.
    const QRegularExpression set("\"?(\\w+)\"?\\s*=\\s*:" + param + "\\b");
    if ((m = set.match(sql)).hasMatch()) return canonicalColumn(m.captured(1));
    static const QRegularExpression insert(
        R"re(INSERT\s+INTO\s+\S+\s*\(([^)]*)\)\s*VALUES\s*\(([^)]*)\))re",
        QRegularExpression::CaseInsensitiveOption);
    if ((m = insert.match(sql)).hasMatch()) {
        const QStringList cols = m.captured(1).split(',');
        const QStringList vals = m.captured(2).split(',');
        // The two lists are paired by position: in INSERT INTO accounts (name, login) VALUES (:n,
        // :l) the parameter l is second and gives "Login". A value wrapped in an expression is not
        // equal to ":l", so it yields no column.
        for (int i = 0; i < vals.size() && i < cols.size(); ++i)
            if (vals[i].trimmed() == ":" + param) {
                QString c = cols[i].trimmed();
                c.remove('"');
                return canonicalColumn(c);
            }
    }
    return QString();
}

// The column a value of the wrong kind was meant for: the parameter holding the value the
// server quotes in its message.
QString columnOfBadValue(const PGresult* r, const QString& sql, const QVariantMap& params) {
    // The quoted value must end the message, as in 'invalid input syntax for type integer: "abc"'.
    // A message built otherwise gives an empty result, and run() then uses the general wording.
    static const QRegularExpression quotedValue(R"re(: "(.*)"$)re");
    const QRegularExpressionMatch m = quotedValue.match(field(r, PG_DIAG_MESSAGE_PRIMARY));
    if (!m.hasMatch()) return QString();
    // Parameters are tried in key order, and a match whose column cannot be found in the statement
    // is passed over. If two parameters hold the same text, the first one with a column is named.
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        if (it.value().toString() == m.captured(1)) {
            QString c = columnOfParam(sql, it.key());
            if (!c.isEmpty()) return c;
        }
    return QString();
}

// Lets a unique_ptr own a PGresult, so that the exceptions thrown in run() do not leak it.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};

}  // namespace

// Owns the server's result for one statement. Pointers got from it through libpq are valid while
// it lives, so select() and exec() keep it in a local variable until they have copied what they
// return.
struct PgConnection::Result {
    std::unique_ptr<PGresult, ResultDeleter> r;
};

// Closing the connection ends the server session, and the temporary table and any open transaction
// go with it.
PgConnection::~PgConnection() {
    if (conn_) PQfinish(conn_);
}

// Quotes a value for libpq's connection string, where the backslash is the escape; SQL literals
// follow other rules. Backslashes are doubled before quotes are escaped, or the backslashes added
// for the quotes would be doubled too. Example: a'b\c becomes 'a\'b\\c'.
QString PgConnection::quoteValue(const QString& value) {
    QString v = value;
    v.replace('\\', "\\\\");
    v.replace('\'', "\\'");
    return '\'' + v + '\'';
}

// Rewrites :name parameters as the server's $1, $2 … in one pass and returns the names in that
// order, which run() follows when it fills the values. A repeated name keeps its number: "a = :x
// OR b = :X AND c = :y" becomes "a = $1 OR b = $1 AND c = $2", with names x and y.
QString PgConnection::translate(const QString& sql, QStringList& names) {
    names.clear();
    QString out;
    out.reserve(sql.size() + 8);
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // Quoted text is copied as one token, so a colon inside it, as in '10:30' or 'a:b', is not
        // taken for a parameter. A doubled quote stays inside the token; an unclosed one takes the
        // rest of the statement.
        if (c == '\'' || c == '"') {  // a literal or a quoted name, doubled quotes inside
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            QString token = sql.mid(i, j - i + 1);
            // The accounts columns the program names with capitals ("Name") are lower case
            // on the server; only "Group" keeps its capital there.
            if (c == '"') {
                const QString inner = token.mid(1, token.size() - 2);
                const QString lower = inner.toLower();
                // The inner text must match the program's spelling exactly: "Name" becomes "name",
                // while "NAME" is left alone.
                if (lower != "group" && accountsCase().value(lower) == inner)
                    token = '"' + lower + '"';
            }
            out += token;
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // Comments are copied whole for the same reason as literals: a colon in one must not
            // start a parameter, nor an apostrophe a literal. Without a line end the comment runs
            // to the end of the text.
            int j = sql.indexOf('\n', i);
            if (j < 0) j = n - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int j = sql.indexOf("*/", i + 2);
            j = j < 0 ? n - 1 : j + 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            // Both colons are consumed here. If one were left, the type in x::text would be read
            // at the next step as a parameter named text.
            out += "::";  // a cast
            ++i;
        } else if (c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_')) ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            int k = -1;
            // Names are compared without regard to case, and the first spelling is the one kept;
            // run() looks the value up in the same tolerant way.
            for (int x = 0; x < names.size(); ++x)
                if (names[x].compare(name, Qt::CaseInsensitive) == 0) k = x;
            if (k < 0) {
                names << name;
                k = int(names.size()) - 1;
            }
            out += '$' + QString::number(k + 1);
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

// The constraint names are part of the contract with plainMessage(), which takes the column and
// limit from len_<column>_<limit>; a constraint renamed or given another limit must keep that
// form. IF NOT EXISTS lets the script run again in a session that already has the table.
QString PgConnection::sessionScript() {
    // The test in progress belongs to this connection alone. The hidden rowid keys the rows
    // for the table dataset and never shows in a result.
    return QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS temp_test ("
        " nomervopros bigint,"
        " vopros_test text CONSTRAINT len_vopros_test_2000 CHECK (length(vopros_test) <= 2000),"
        " a text CONSTRAINT len_a_2000 CHECK (length(a) <= 2000),"
        " b text CONSTRAINT len_b_2000 CHECK (length(b) <= 2000),"
        " c text CONSTRAINT len_c_2000 CHECK (length(c) <= 2000),"
        " d text CONSTRAINT len_d_2000 CHECK (length(d) <= 2000),"
        " e text CONSTRAINT len_e_2000 CHECK (length(e) <= 2000),"
        " pravilno text CONSTRAINT len_pravilno_5 CHECK (length(pravilno) <= 5),"
        " vashotvet text CONSTRAINT len_vashotvet_5 CHECK (length(vashotvet) <= 5),"
        " rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY)");
}

void PgConnection::connect(const QString& conninfo, const QString& password, bool forBuild,
                           bool ownLogin) {
    forBuild_ = forBuild;
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    conninfo_ = conninfo;
    password_ = password;
    keys_.clear();
    depth_ = 0;
    beginPending_ = false;
    broken_ = false;
    registrarOnly_ = false;
    ownLogin_ = ownLogin;
    serverTestView_ = false;

    // The caller's string first, then what this program needs; later keywords win, so
    // a dropped network is noticed within seconds rather than the system's minutes.
    const QByteArray info = conninfo.toUtf8();
    const QByteArray pw = password.toUtf8();
    const char* keys[] = {"dbname",
                          "password",
                          "client_encoding",
                          "connect_timeout",
                          "keepalives",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          "tcp_user_timeout",
                          "application_name",
                          nullptr};
    const char* values[] = {info.constData(),
                            pw.isEmpty() ? nullptr : pw.constData(),
                            "UTF8",
                            "5",
                            "1",
                            "5",
                            "2",
                            "2",
                            "10000",
                            "trivesta",
                            nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    const QString host = conn_ ? QString::fromUtf8(PQhost(conn_)) : QString();
    const QString port = conn_ ? QString::fromUtf8(PQport(conn_)) : QString();
    const QString db = conn_ ? QString::fromUtf8(PQdb(conn_)) : QString();
    where_ = QString("%1:%2/%3").arg(host, port, db);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const QString reason = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed()
                                     : QString("не хватает памяти");
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        throw DbError(
            QString("Не удалось подключиться к серверу базы данных %1: %2").arg(where_, reason));
    }
    try {
        prepareSession();
    } catch (...) {
        PQfinish(conn_);
        conn_ = nullptr;
        throw;
    }
}

void PgConnection::prepareSession() {
    if (forBuild_) return;
    PGresult* r = PQexec(conn_,
                         "SELECT 'accounts'::regclass::oid, 'meta'::regclass::oid, "
                         "has_table_privilege('accounts', 'SELECT'), "
                         "has_database_privilege(current_database(), 'TEMP'), "
                         "to_regclass('public.temp_test') IS NOT NULL, "
                         // The accounts' key, which every sign-in's first dataset asks for.
                         "(SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid "
                         "= i.indrelid AND a.attnum = i.indkey[0] WHERE i.indrelid = "
                         "'accounts'::regclass AND i.indisprimary AND i.indnatts = 1 AND "
                         "a.atttypid IN (20, 21, 23))");
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    bool temp = false;
    if (ok) {
        accountsOid_ = QByteArray(PQgetvalue(r, 0, 0)).toUInt();
        registrarOnly_ = PQgetvalue(r, 0, 2)[0] != 't';
        temp = PQgetvalue(r, 0, 3)[0] == 't';
        serverTestView_ = PQgetvalue(r, 0, 4)[0] == 't';
        if (!PQgetisnull(r, 0, 5))
            keys_.insert("accounts", DataValues::quoted(QString::fromUtf8(PQgetvalue(r, 0, 5))));
        // The test in hand, the server's view or the session's own table, is keyed by its
        // rowid column either way: no look-up at every draw.
        keys_.insert("temp_test", "(rowid + 0)");
    }
    PQclear(r);
    if (!ok)
        throw DbError(QString("База данных %1 на сервере не является базой данных программы "
                              "(её создаёт mkbase --postgresql)")
                          .arg(where_));
    // The shared role that only registers has no test to keep; a learner's own login reads
    // the one the server keeps.
    if (!temp || (ownLogin_ && serverTestView_)) return;
    r = PQexec(conn_, sessionScript().toUtf8().constData());
    const bool made = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString why = made ? QString() : plainMessage(r);
    PQclear(r);
    if (!made) throw DbError("Не удалось подготовить соединение с сервером: " + why);
}

bool PgConnection::signInAs(const QString& role, const QString& password) {
    // The same server and options; libpq takes the last "user" of the string.
    const QString info = conninfo_ + " user=" + quoteValue(role);
    // The same database: what this connection learnt of it holds for the new one, whose
    // login reads the accounts (its own row). A database of an earlier build keeps the test
    // in the session, which the new connection sets up itself.
    const bool known = serverTestView_ && accountsOid_ != 0 && !forBuild_;
    PgConnection mine;
    try {
        mine.connect(info, password, known, true);
    } catch (const DbError&) {
        // Told apart from a server that is gone: this connection still reaches it.
        select("SELECT 1", {});
        return false;
    }
    if (conn_) PQfinish(conn_);
    conn_ = mine.conn_;
    mine.conn_ = nullptr;
    conninfo_ = info;
    password_ = password;
    if (!known) {
        accountsOid_ = mine.accountsOid_;
        serverTestView_ = mine.serverTestView_;
        keys_ = mine.keys_;
    }
    registrarOnly_ = known ? false : mine.registrarOnly_;
    ownLogin_ = true;
    depth_ = 0;
    beginPending_ = false;
    broken_ = false;
    if (!serverTestView_) prepareLearnerSession();
    return true;
}

bool PgConnection::acceptsLogin(const QString& role, const QString& password) {
    PgConnection trial;
    try {
        trial.connect(conninfo_ + " user=" + quoteValue(role), password, true);
    } catch (const DbError&) {
        select("SELECT 1", {});
        return false;
    }
    return true;
}

QString PgConnection::passwordVerifier(const QString& role, const QString& password) {
    ensureLink();
    char* v = PQencryptPasswordConn(conn_, password.toUtf8().constData(), role.toUtf8().constData(),
                                    "scram-sha-256");
    if (!v)
        throw DbError("Не удалось подготовить пароль: " +
                      QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    QString out = QString::fromUtf8(v);
    PQfreemem(v);
    return out;
}

// Does not return: it throws in every case. Inside a transaction it also sets broken_, which makes
// ensureLink() and commit() refuse further work until rollback() has brought the depth to zero.
void PgConnection::lost(const QString& why) {
    if (depth_ > 0) broken_ = true;
    // libpq's first line is the server's reason; the rest is its guess at the cause.
    QString reason = why.section('\n', 0, 0).trimmed();
    // The severity prefix and the closing dots go because the reason is set into the middle of a
    // sentence that has its own punctuation.
    reason.remove(QRegularExpression("^(FATAL|ERROR):\\s*"));
    while (reason.endsWith('.')) reason.chop(1);
    throw DbError(QString("Нет связи с сервером базы данных %1: %2. Действие не выполнено, "
                          "ничего не записано; повторите его, когда связь восстановится.")
                      .arg(where_, reason));
}

// A link that failed before is re-made at the next action, outside a transaction only:
// a transaction cut in the middle was rolled back by the server and must end first.
void PgConnection::ensureLink() {
    if (!conn_) throw DbError("Нет соединения с базой данных");
    if (PQstatus(conn_) == CONNECTION_OK && !broken_) return;
    if (depth_ > 0) lost("соединение прервано во время записи");
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) lost(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    broken_ = false;
    keys_.clear();
    prepareSession();
    if (ownLogin_ && !serverTestView_) prepareLearnerSession();
}

void PgConnection::prepareLearnerSession() {
    // A database without the open test's view (made by an earlier build): each answer goes
    // to the server as it is written, and a connection made anew carries on with the test
    // the server keeps open, rows numbered as when it was drawn.
    execScript(
        "CREATE TRIGGER answered AFTER UPDATE OF vashotvet ON pg_temp.temp_test FOR EACH ROW "
        "EXECUTE FUNCTION public.trivesta_answered();"
        "INSERT INTO pg_temp.temp_test (nomervopros, vopros_test, a, b, c, d, e, vashotvet) "
        "SELECT nomervopros, vopros_test, a, b, c, d, e, vashotvet FROM "
        "public.trivesta_open_test()");
}

PgConnection::Result PgConnection::run(const QString& sql, const QVariantMap& params) {
    ensureLink();
    QStringList names;
    const QByteArray text = translate(sql, names).toUtf8();
    const int n = int(names.size());
    std::vector<QByteArray> store(static_cast<size_t>(n));
    std::vector<const char*> values(size_t(n), nullptr);
    std::vector<int> lengths(size_t(n), 0), formats(size_t(n), 0);
    std::vector<Oid> types(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        auto it = params.constFind(names[i]);
        if (it == params.constEnd())
            for (auto j = params.constBegin(); j != params.constEnd(); ++j)
                if (j.key().compare(names[i], Qt::CaseInsensitive) == 0) {
                    it = j;
                    break;
                }
        if (it == params.constEnd())
            throw DbError(
                QString("Не задан параметр :%1 (запрос «%2»)").arg(names[i], statementHead(sql)));
        const QVariant& v = it.value();
        if (!v.isValid() || v.isNull()) continue;
        QByteArray& b = store[size_t(i)];
        switch (v.typeId()) {
            case QMetaType::Bool:
                b = v.toBool() ? "1" : "0";
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                b = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::QByteArray:
                b = v.toByteArray();
                formats[size_t(i)] = 1;
                types[size_t(i)] = kBytea;
                break;
            default: {
                const QString text = v.toString();
                // libpq sends text up to its first NUL; the rest would be lost unseen.
                if (text.contains(QChar(0))) {
                    const QString col = columnOfParam(sql, names[i]);
                    throw DbError(QString("Недопустимый знак (NUL) в поле «%1»")
                                      .arg(FieldNames::caption(col.isEmpty() ? names[i] : col)));
                }
                b = text.toUtf8();
            }
        }
        values[size_t(i)] = b.constData();
        lengths[size_t(i)] = int(b.size());
    }

    // Inside a transaction a failed statement would spoil the whole transaction; a
    // savepoint around it undoes only the statement, as the file does. The three go to the
    // server together, in one round trip.
    const bool guard = depth_ > 0;
    Result res;
    if (guard) {
        res.r.reset(guarded(text.constData(), n, types.data(), values.data(), lengths.data(),
                            formats.data()));
    } else {
        res.r.reset(PQexecParams(conn_, text.constData(), n, types.data(), values.data(),
                                 lengths.data(), formats.data(), 0));
    }
    const ExecStatusType st = res.r ? PQresultStatus(res.r.get()) : PGRES_FATAL_ERROR;
    const bool ok = st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK;
    if (!ok) {
        const QString state = res.r ? field(res.r.get(), PG_DIAG_SQLSTATE) : QString();
        if (PQstatus(conn_) != CONNECTION_OK || linkLost(state)) {
            QString reason = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
            if (reason.isEmpty()) reason = "сервер закрыл соединение";
            lost(reason);
        }
        if (guard) {
            PQclear(PQexec(conn_, "ROLLBACK TO SAVEPOINT trivesta_stmt"));
            PQclear(PQexec(conn_, "RELEASE SAVEPOINT trivesta_stmt"));
        }
        const QString condition = conditionText(state);
        if (!condition.isEmpty()) throw DbError(condition);
        if (res.r && (state == "22P02" || state == "22003")) {
            const QString col = columnOfBadValue(res.r.get(), sql, params);
            if (!col.isEmpty()) throw DbError(FieldNames::wrongKind(col, "нужно целое число"));
        }
        if (!res.r)
            throw DbError("Ошибка базы данных: " + QString::fromUtf8(PQerrorMessage(conn_)));
        bool known = false;
        const QString plain = plainMessage(res.r.get(), &known);
        if (known) throw DbError(plain);
        throw DbError(QString("%1 (запрос «%2»)").arg(plain, statementHead(sql)));
    }
    return res;
}

PGresult* PgConnection::guarded(const char* sql, int n, const Oid* types, const char* const* values,
                                const int* lengths, const int* formats) {
    // SAVEPOINT, the statement and RELEASE in one pipeline: after a failure the server skips
    // the rest up to the sync, and the caller rolls back to the savepoint, if there is one.
    // A transaction's first statement brings its BEGIN along.
    const char* const around[] = {"BEGIN", "SAVEPOINT trivesta_stmt", nullptr,
                                  "RELEASE SAVEPOINT trivesta_stmt"};
    const int first = beginPending_ ? 0 : 1;
    beginPending_ = false;
    bool sent = PQenterPipelineMode(conn_) == 1;
    for (int i = first; sent && i < 4; ++i)
        sent = (i == 2 ? PQsendQueryParams(conn_, sql, n, types, values, lengths, formats, 0)
                       : PQsendQueryParams(conn_, around[i], 0, nullptr, nullptr, nullptr, nullptr,
                                           0)) == 1;
    sent = sent && PQpipelineSync(conn_) == 1;
    PGresult* results[4] = {nullptr, nullptr, nullptr, nullptr};
    // Each query's result, then a null; the sync's own result last. A link that breaks
    // ends the reading with nulls.
    for (int i = first; sent && i < 4; ++i) {
        results[i] = PQgetResult(conn_);
        if (!results[i]) break;
        while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
    }
    while (PGresult* r = PQgetResult(conn_)) {
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
    }
    PQexitPipelineMode(conn_);
    const bool began = first == 1 || (results[0] && PQresultStatus(results[0]) == PGRES_COMMAND_OK);
    const bool saved = began && results[1] && PQresultStatus(results[1]) == PGRES_COMMAND_OK;
    PQclear(results[0]);
    PQclear(results[1]);
    PQclear(results[3]);
    if (!saved) {
        PQclear(results[2]);
        if (PQstatus(conn_) != CONNECTION_OK)
            lost(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
        throw DbError("Транзакция прервана");
    }
    return results[2];
}

// Returns rows and column headings as the file backend's callers expect them. A statement that
// yields no rows set has no fields, and the result is then empty.
ResultSet PgConnection::select(const QString& sql, const QVariantMap& params) {
    Result res = run(sql, params);
    const PGresult* r = res.r.get();
    ResultSet rs;
    const int cols = PQnfields(r);
    QVector<int> shown;
    for (int c = 0; c < cols; ++c) {
        const QString name = QString::fromUtf8(PQfname(r, c));
        // The hidden key of a table without one of its own stays out of sight; it is the
        // table's last column, and a table dataset reads it first, as its key.
        if (c > 0 && name == "rowid" && PQftable(r, c) != InvalidOid) continue;
        shown << c;
        // The origin table decides the letter case: a column login read from accounts is shown as
        // "Login", while an expression or another table's column of that name is left as the
        // server gives it.
        rs.columns << (PQftable(r, c) == accountsOid_ ? canonicalColumn(name) : name);
        rs.declTypes << declOf(PQftype(r, c));
    }
    const int rows = PQntuples(r);
    rs.rows.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        QVector<QVariant> row;
        row.reserve(shown.size());
        for (int c : shown) row.append(valueOf(r, i, c));
        rs.rows.append(std::move(row));
    }
    return rs;
}

int PgConnection::exec(const QString& sql, const QVariantMap& params) {
    Result res = run(sql, params);
    // The count arrives as text: "3" after an UPDATE of three rows, and an empty string, read as
    // 0, after a command that reports none.
    return QByteArray(PQcmdTuples(res.r.get())).toInt();
}

qint64 PgConnection::lastInsertId() {
    // The value the last insert drew from a sequence in this session, as the file's rowid.
    try {
        // lastval() is an error in a session that has not used a sequence yet, and the answer is
        // then 0. Within a transaction the savepoint in run() keeps that error from spoiling the
        // caller's work.
        ResultSet rs = select("SELECT lastval()", {});
        return rs.rows.value(0).value(0).toLongLong();
    } catch (const DbError&) {
        return 0;
    }
}

void PgConnection::execScript(const QString& sql) {
    ensureLink();
    const QByteArray script =
        (sentBegin() ? QString() : QString("BEGIN; ")).toUtf8() + sql.toUtf8();
    PGresult* r = PQexec(conn_, script.constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const QString why = ok ? QString() : plainMessage(r);
    PQclear(r);
    if (!ok) throw DbError(why);
}

QString PgConnection::rowKey(const QString& table) {
    auto it = keys_.constFind(table.toLower());
    if (it != keys_.constEnd()) return *it;
    // The table's own integer key when it has one; else the hidden rowid, read through an
    // expression so that the result keeps it.
    ResultSet rs = select(
        "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND "
        "a.attnum = i.indkey[0] WHERE i.indrelid = to_regclass(:t) AND i.indisprimary AND "
        "i.indnatts = 1 AND a.atttypid IN (20, 21, 23) "
        // A view keys its rows by a column of its own so named (the open test's).
        "UNION ALL SELECT a.attname FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
        "WHERE c.oid = to_regclass(:t) AND c.relkind = 'v' AND a.attname = 'rowid'",
        {{"t", DataValues::quoted(table)}});
    QString key = rs.rows.isEmpty() ? QString() : rs.rows.first().first().toString();
    if (key.isEmpty())  // no key at all: the row's place, good until the row is rewritten
        key = "((ctid::text::point)[0]::bigint * 65536 + (ctid::text::point)[1]::bigint)";
    else if (key == "rowid")
        key = "(rowid + 0)";  // an expression, so that the result keeps it
    else
        key = DataValues::quoted(key);
    keys_.insert(table.toLower(), key);
    return key;
}

void PgConnection::begin(const QString& name, bool outermost) {
    if (outermost) {
        // Sent with the first statement, one round trip fewer; a transaction that runs
        // none costs none.
        ensureLink();
        beginPending_ = true;
    } else {
        simple(QString(sentBegin() ? "" : "BEGIN; ") + "SAVEPOINT " + name);
    }
    ++depth_;
}

bool PgConnection::sentBegin() {
    const bool sent = !beginPending_;
    beginPending_ = false;
    return sent;
}

// For transaction commands, which return no rows; a result with rows would count as a failure. The
// message is read before PQclear because its text belongs to the result.
void PgConnection::simple(const QString& sql) {
    PGresult* r = PQexec(conn_, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString why = ok ? QString() : plainMessage(r);
    PQclear(r);
    if (ok) return;
    if (PQstatus(conn_) != CONNECTION_OK) lost(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    throw DbError(why);
}

void PgConnection::commit(const QString& name, bool outermost) {
    if (broken_) lost("соединение прервано во время записи");
    if (!outermost) {
        simple("RELEASE SAVEPOINT " + name);
        --depth_;
        return;
    }
    if (!sentBegin()) {
        depth_ = 0;
        return;
    }
    PGresult* r = PQexec(conn_, "COMMIT");
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString state = ok ? QString() : field(r, PG_DIAG_SQLSTATE);
    const QString why = ok ? QString() : plainMessage(r);
    PQclear(r);
    if (!ok) {
        // The transaction did not survive; rollback() ends it on this side.
        if (PQstatus(conn_) != CONNECTION_OK || linkLost(state))
            lost(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
        const QString condition = conditionText(state);
        throw DbError(condition.isEmpty() ? why : condition);
    }
    depth_ = 0;
}

void PgConnection::rollback(const QString& name, bool outermost) noexcept {
    if (depth_ <= 0) return;
    if (outermost && !sentBegin()) {
        depth_ = 0;
        return;
    }
    if (PQstatus(conn_) == CONNECTION_OK) {
        if (outermost) {
            PQclear(PQexec(conn_, "ROLLBACK"));
        } else {
            PQclear(PQexec(conn_, ("ROLLBACK TO SAVEPOINT " + name).toUtf8().constData()));
            PQclear(PQexec(conn_, ("RELEASE SAVEPOINT " + name).toUtf8().constData()));
        }
    }
    --depth_;
    if (outermost) depth_ = 0;
}
