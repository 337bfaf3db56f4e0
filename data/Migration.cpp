// Upgrades of base.MDB in place: version detection, the backup copy, and the steps from
// each earlier schema version, all in one immediate transaction.
#include "data/Migration.h"

#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>

#include "data/AnswerCounts.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "data/LoginKey.h"
#include "data/Settings.h"
#include "data/Values.h"

using DataValues::quoted;

static void initSchemaResource() {
    Q_INIT_RESOURCE(schema);
}

namespace Migration {

namespace {

Report g_last;

// The statements of the schema by kind: CREATE TABLE by table name, CREATE INDEX in order,
// and the rows it inserts.
struct Schema {
    QMap<QString, QString> tables;
    QStringList indexes;
    QStringList triggers;
    QStringList inserts;
};

Schema parsedSchema() {
    Schema s;
    QByteArray text = schemaText().toUtf8();
    static const QRegularExpression table(R"(^CREATE\s+TABLE\s+(\w+))",
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression index(R"(^CREATE\s+(UNIQUE\s+)?INDEX)",
                                          QRegularExpression::CaseInsensitiveOption);
    // sqlite3_complete tells where one statement ends, quotes and comments included.
    QByteArray cur;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray bare = line.trimmed();
        if (cur.trimmed().isEmpty() && (bare.isEmpty() || bare.startsWith("--"))) continue;
        cur += line + '\n';
        if (!sqlite3_complete(cur.constData())) continue;
        const QString st = QString::fromUtf8(cur).trimmed();
        cur.clear();
        QRegularExpressionMatch m = table.match(st);
        if (m.hasMatch())
            s.tables.insert(m.captured(1).toLower(), st);
        else if (index.match(st).hasMatch())
            s.indexes << st;
        else if (st.startsWith("CREATE TRIGGER", Qt::CaseInsensitive))
            s.triggers << st;
        else if (st.startsWith("INSERT", Qt::CaseInsensitive))
            s.inserts << st;
    }
    return s;
}

QStringList columnsOf(Database& db, const QString& table) {
    QStringList cols;
    for (const auto& r :
         db.select("SELECT name FROM pragma_table_info(:t, 'main')", {{"t", table}}).rows)
        cols << r.value(0).toString();
    return cols;
}

bool hasTable(Database& db, const QString& table) {
    return !db.select("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = :t",
                      {{"t", table}})
                .rows.isEmpty();
}

// Values the new checks refuse (a NUL, or longer than the limit because length() stopped
// at the NUL): cut to the limit without NULs, so the copy goes in, and say so.
void cutRefusedValues(Database& db, const QString& table, const QString& key, const QString& create,
                      Report& r) {
    static const QRegularExpression limit(R"re(CHECK \(length\(("?\w+"?)\) <= (\d+)\))re");
    const QStringList have = columnsOf(db, table);
    auto it = limit.globalMatch(create);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString col = m.captured(1);
        col.remove('"');
        if (!have.contains(col, Qt::CaseInsensitive)) continue;
        const QString n = m.captured(2);
        const QString q = quoted(col);
        const QString where =
            QString("instr(CAST(%1 AS BLOB), x'00') > 0 OR length(%1) > %2").arg(q, n);
        const ResultSet rs = db.select(QString("SELECT %1, %2 FROM main.%3 WHERE %4")
                                           .arg(quoted(key), q, quoted(table), where));
        for (const auto& row : rs.rows) {
            QString value = row.value(1).toString();
            value.remove(QChar(0));
            db.exec(QString("UPDATE main.%1 SET %2 = :v WHERE %3 = :k")
                        .arg(quoted(table), q, quoted(key)),
                    {{"v", value.left(n.toInt())}, {"k", row.value(0)}});
            r.notes << QString(
                           "Таблица %1, запись %2 = %3: в столбце %4 был знак NUL или больше "
                           "%5 знаков; оставлены первые %5 знаков без NUL")
                           .arg(table, key, row.value(0).toString(), col, n);
        }
    }
}

// A table rebuilt under its new definition, keeping every row and key.
void rebuild(Database& db, const QString& table, const QString& create) {
    const QString fresh = table + "_new";
    static const QRegularExpression head(R"(^(CREATE\s+TABLE\s+)\w+)",
                                         QRegularExpression::CaseInsensitiveOption);
    QString sql = create;
    sql.replace(head, "\\1" + fresh);
    db.exec(sql);
    const QStringList oldCols = columnsOf(db, table);
    QStringList common;
    for (const QString& c : columnsOf(db, fresh))
        if (oldCols.contains(c, Qt::CaseInsensitive)) common << quoted(c);
    db.exec(QString("INSERT INTO main.%1 (%3) SELECT %3 FROM main.%2")
                .arg(quoted(fresh), quoted(table), common.join(", ")));
    db.exec("DROP TABLE main." + quoted(table));
    db.exec(QString("ALTER TABLE main.%1 RENAME TO %2").arg(quoted(fresh), quoted(table)));
}

// The trainer tasks this release ships: command, task text and accepted forms (the rules,
// then each other command that answers the task on a line of its own).
struct ReleaseTask {
    QString command, discription, accept;
};
QVector<ReleaseTask> releaseTasks() {
    QVector<ReleaseTask> out;
    QFile f(":/data/commands.tsv");
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        if (line.startsWith('#')) continue;
        const QStringList cols = line.split('\t');
        if (cols.size() < 3 || cols[1].trimmed().isEmpty()) continue;
        QStringList accept{cols.value(3).trimmed()};
        for (const QString& other : cols.mid(4))
            if (!other.trimmed().isEmpty()) accept << other.trimmed();
        out.append({cols[1].trimmed(), cols[2].trimmed(), accept.join('\n')});
    }
    return out;
}

// A trainer task of an earlier release gets the accepted forms this release ships for the
// same command text (the forms belong to the command, whatever its id); others stay as
// they are, compared word for word. `replace`: forms a release before this one wrote give
// way too. The text is compared letter for letter: `ls -a` and `ls -A` are two tasks.
void fillAcceptedForms(Database& db, bool replace) {
    for (const ReleaseTask& t : releaseTasks()) {
        if (t.accept.isEmpty()) continue;
        db.exec(QString("UPDATE main.commands SET accept = :a WHERE command = :c COLLATE BINARY%1")
                    .arg(replace ? "" : " AND coalesce(accept, '') = ''"),
                {{"a", t.accept}, {"c", t.command}});
    }
}

// The tasks this release adds to the trainer, after the file's own under ids of their own;
// a task whose command the file has already is not asked twice.
void addReleaseTasks(Database& db) {
    qint64 next =
        db.select("SELECT coalesce(max(id), 0) + 1 FROM main.commands").rows[0][0].toLongLong();
    for (const ReleaseTask& t : releaseTasks()) {
        if (!db.select("SELECT 1 FROM main.commands WHERE command = :c COLLATE BINARY",
                       {{"c", t.command}})
                 .rows.isEmpty())
            continue;
        db.exec(
            "INSERT INTO main.commands (id, command, discription, accept) VALUES (:id, :c, "
            ":d, :a)",
            {{"id", next++}, {"c", t.command}, {"d", t.discription}, {"a", t.accept}});
    }
}

// The first of logins equal under the case fold keeps its key; a later one keeps none and
// is reported, since dropping an account would lose a learner's marks.
void fillLoginKeys(Database& db, Report& r) {
    QHash<QString, QPair<qint64, QString>> first;
    const ResultSet rs = db.select("SELECT ID, Login FROM main.accounts ORDER BY ID");
    for (const auto& row : rs.rows) {
        if (DataValues::isNull(row.value(1))) continue;
        const qint64 id = row.value(0).toLongLong();
        const QString login = row.value(1).toString();
        const QString key = LoginKey::fold(login);
        auto seen = first.constFind(key);
        if (seen != first.constEnd()) {
            r.notes << QString(
                           "Логин «%1» (ID %2) совпадает с логином «%3» (ID %4) без учёта "
                           "регистра: у ID %2 поле login_key оставлено пустым; переименуйте "
                           "одну из учётных записей")
                           .arg(login)
                           .arg(id)
                           .arg(seen->second)
                           .arg(seen->first);
            continue;
        }
        first.insert(key, {id, login});
        db.exec("UPDATE main.accounts SET login_key = :k WHERE ID = :id", {{"k", key}, {"id", id}});
    }
}

// Every index of the schema that the file lacks, on the tables it has: a table of a later
// version gets its indexes in the step that makes it.
void createIndexes(Database& db, const Schema& s) {
    static const QRegularExpression on(R"(\bON\s+(\w+))",
                                       QRegularExpression::CaseInsensitiveOption);
    for (QString ix : s.indexes) {
        if (!hasTable(db, on.match(ix).captured(1))) continue;
        ix.replace(QRegularExpression(R"(^CREATE\s+(UNIQUE\s+)?INDEX\s+)"),
                   "CREATE \\1INDEX IF NOT EXISTS ");
        db.exec(ix);
    }
}

void toVersion2(Database& db, Report& r) {
    const Schema s = parsedSchema();
    const QList<QPair<QString, QString>> rebuilt = {
        {"accounts", "ID"}, {"test", "id_test"}, {"commands", "id"}};
    for (const auto& [table, key] : rebuilt) {
        if (!hasTable(db, table) || !s.tables.contains(table))
            throw DbError(QString("В базе данных нет таблицы %1").arg(table));
        cutRefusedValues(db, table, key, s.tables[table], r);
        rebuild(db, table, s.tables[table]);
    }
    fillLoginKeys(db, r);
    fillAcceptedForms(db, false);
    for (const char* t : {"attempts", "attempt_answers", "trainer_games"})
        if (!hasTable(db, t)) db.exec(s.tables.value(t));
    // The test in progress is a temporary table of each connection now.
    db.exec("DROP TABLE IF EXISTS main.temp_test");
    createIndexes(db, s);
    // The administrator password goes with the database: a hash set in the settings becomes
    // the file's, else the default's.
    if (db.select("SELECT 1 FROM main.meta WHERE key = 'admin_password_hash'").rows.isEmpty()) {
        QString hash = Settings::configuredAdminHash();
        if (hash.isEmpty()) hash = PasswordHash::make(Settings::kDefaultPassword);
        db.exec("INSERT INTO main.meta (key, value) VALUES ('admin_password_hash', :h)",
                {{"h", hash}});
    }
}

// The answer counts in this release's shape, made again from every answer recorded, with
// the triggers that keep their counted part right.
void remakeCounts(Database& db, const Schema& s) {
    for (const char* t : {"answer_counted", "answer_uncounted", "answer_recounted",
                          "attempt_uncounted", "attempt_recounted"})
        db.exec(QString("DROP TRIGGER IF EXISTS main.%1").arg(t));
    db.exec("DROP TABLE IF EXISTS main.answer_counts");
    db.exec(s.tables.value("answer_counts"));
    AnswerCounts::recount(db);
    for (const QString& t : s.triggers) db.exec(t);
}

// The answers counted per question and letter for the teacher's statistics, from the
// answers recorded so far. Version 3 counted each answer as grading wrote it, in a rowid
// table, beside an index on the answers' question, and kept a sequence for the attempts'
// ids: all of that made a graded test write many more pages, so it goes. The counts are
// made again in the shape of this release, so the step serves files of version 2 and 3
// alike.
void countAnswers(Database& db) {
    const Schema s = parsedSchema();
    db.exec("DROP INDEX IF EXISTS main.attempt_answers_question");
    if (hasTable(db, "attempts")) rebuild(db, "attempts", s.tables.value("attempts"));
    remakeCounts(db, s);
    createIndexes(db, s);
}

// The counts keep the sums of the attempts' right counts beside each count, so that the
// discrimination reads them instead of every answer. Files below version 4 got the counts
// of this release's shape in their own step.
void countSums(Database& db) {
    remakeCounts(db, parsedSchema());
}

// Columns of the schema's definition of `table` that the file lacks, added with their
// default and checks; a file whose table was rebuilt by an earlier step has them already.
void addLackingColumns(Database& db, const QString& table, const QString& create) {
    static const QRegularExpression column(R"(^\s*("?)(\w+)\1\s+(TEXT|INTEGER|REAL|BLOB)\b)",
                                           QRegularExpression::CaseInsensitiveOption);
    const QStringList have = columnsOf(db, table);
    for (QString line : create.mid(create.indexOf('(') + 1).split('\n')) {
        const QRegularExpressionMatch m = column.match(line);
        if (!m.hasMatch() || have.contains(m.captured(2), Qt::CaseInsensitive)) continue;
        line = line.trimmed();
        if (line.endsWith(',')) line.chop(1);
        db.exec(QString("ALTER TABLE main.%1 ADD COLUMN %2").arg(quoted(table), line));
    }
}

// The third edition's tables and columns, each added only where the file lacks it, so the
// step serves every earlier version.
void toVersion5(Database& db, Report& r) {
    const Schema s = parsedSchema();
    (void)r;
    addLackingColumns(db, "test", s.tables.value("test"));
    // This release accepts more of the forms a learner of the book types, and asks more.
    fillAcceptedForms(db, true);
    addReleaseTasks(db);
    // The spaced review's items and ratings.
    for (const char* t : {"review_items", "review_log"})
        if (!hasTable(db, t)) db.exec(s.tables.value(t));
    createIndexes(db, s);
    if (!hasTable(db, "learner_prefs")) db.exec(s.tables.value("learner_prefs"));
}

// The teacher's temporary passwords.
void toVersion6(Database& db) {
    if (!hasTable(db, "temporary_passwords"))
        db.exec(parsedSchema().tables.value("temporary_passwords"));
}

// A byte copy of the file, taken while this connection holds the write lock: in SQLite's
// rollback-journal mode nobody else can change the file meanwhile, so the copy is
// consistent. Written under a temporary name, flushed to disk, then renamed into place.
void backup(Database& db, const QString& target) {
    const QString folder = QFileInfo(target).absolutePath();
    const QString part = target + ".part";
    auto fail = [&](const QString& why) {
        QFile::remove(part);
        throw DbError(QString("не удалось сделать резервную копию %1: %2").arg(target, why));
    };
    const ResultSet mode = db.select("PRAGMA main.journal_mode");
    if (mode.rows.value(0).value(0).toString().compare("wal", Qt::CaseInsensitive) == 0)
        fail("файл в режиме WAL, его нельзя скопировать целиком");
    QFile from(db.fileName());
    if (!from.open(QIODevice::ReadOnly)) fail(from.errorString());
    QFile::remove(part);
    QFile to(part);
    if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QString("папка %1 недоступна для записи").arg(folder));
    while (!from.atEnd()) {
        const QByteArray block = from.read(1 << 20);
        if (block.isEmpty() && from.error() != QFile::NoError) fail(from.errorString());
        if (to.write(block) != block.size() || !to.flush()) {
            const bool full = errno == ENOSPC;
            to.close();
            fail(full ? QString("на диске нет места") : to.errorString());
        }
    }
    if (::fsync(to.handle()) != 0) {
        const bool full = errno == ENOSPC;
        to.close();
        fail(full ? QString("на диске нет места") : QString("ошибка записи на диск"));
    }
    to.close();
    if (!QFile::setPermissions(part, QFileInfo(db.fileName()).permissions()))
        fail("не удалось задать права доступа копии");
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
        fail(QString("папка %1 недоступна для записи").arg(folder));
}

void writeLog(Report& r, const QString& file) {
    if (r.notes.isEmpty()) return;
    for (const QString& n : r.notes) std::fprintf(stderr, "Тривеста: %s\n", qPrintable(n));
    const QString log = QString("%1.migration-%2.txt").arg(file).arg(r.from);
    QFile f(log);
    // It names logins: as private as the database itself.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.setPermissions(QFileInfo(file).permissions());
        f.write((r.notes.join('\n') + '\n').toUtf8());
        r.logFile = log;
    }
}

}  // namespace

QString schemaText() {
    initSchemaResource();
    QFile f(":/data/schema.sql");
    if (!f.open(QIODevice::ReadOnly)) throw DbError("В программе нет схемы базы данных");
    return QString::fromUtf8(f.readAll());
}

int version(Database& db) {
    const ResultSet rs = db.select("SELECT value FROM main.meta WHERE key = 'schema_version'");
    if (rs.rows.isEmpty()) return 1;
    bool ok = false;
    const int v = rs.rows.first().value(0).toString().toInt(&ok);
    if (!ok || v < 1)
        throw DbError(QString("Неизвестная версия базы данных %1: «%2»")
                          .arg(db.fileName(), rs.rows.first().value(0).toString()));
    return v;
}

Report upgrade(Database& db) {
    Report r;
    const QString file = db.fileName();
    r.from = version(db);
    if (r.from == kCurrentVersion) return r;
    if (r.from > kCurrentVersion)
        throw DbError(QString("База данных %1 сделана более новой версией программы (версия "
                              "схемы %2, эта программа знает версии до %3). Установите новую "
                              "версию программы.")
                          .arg(file)
                          .arg(r.from)
                          .arg(kCurrentVersion));
    const QString failed =
        QString("Базу данных %1 нужно обновить до новой версии программы, но это не удалось: ")
            .arg(file);
    const QString untouched = ". Файл не изменён.";
    if (sqlite3_db_readonly(db.handle(), "main") == 1)
        throw DbError(failed + "файл открыт только для чтения" + untouched +
                      " Сделайте файл и его папку доступными для записи и запустите программу "
                      "снова.");

    // A table rebuild must not cascade into the rows that refer to it.
    db.exec("PRAGMA foreign_keys = OFF");
    try {
        db.exec("BEGIN IMMEDIATE");
    } catch (const DbError& e) {
        throw DbError(failed + e.text() + untouched);
    }
    try {
        // Another copy may have upgraded the file while this one waited for the lock.
        r.from = version(db);
        if (r.from == kCurrentVersion) {
            db.exec("ROLLBACK");
            return r;
        }
        r.backup = QString("%1.bak-%2").arg(file).arg(r.from);
        backup(db, r.backup);
        if (r.from < 2) toVersion2(db, r);
        if (r.from < 4) countAnswers(db);
        if (r.from < 5) toVersion5(db, r);
        if (r.from >= 4 && r.from < 6) countSums(db);
        if (r.from < 6) toVersion6(db);
        db.exec("INSERT OR REPLACE INTO main.meta (key, value) VALUES ('schema_version', :v)",
                {{"v", QString::number(kCurrentVersion)}});
        const ResultSet check = db.select("PRAGMA main.foreign_key_check");
        if (!check.rows.isEmpty())
            throw DbError("записи журнала обучения ссылаются на несуществующие записи");
        db.exec("COMMIT");
    } catch (const std::exception& e) {
        const int rc = sqlite3_errcode(db.handle());
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        const AppError* app = dynamic_cast<const AppError*>(&e);
        QString why = app ? app->text() : QString::fromUtf8(e.what());
        if ((rc & 0xff) == SQLITE_FULL) why = "на диске нет места";
        throw DbError(failed + why + untouched +
                      (r.backup.isEmpty() || !QFileInfo::exists(r.backup)
                           ? QString()
                           : QString(" Резервная копия: %1.").arg(r.backup)));
    }
    r.to = kCurrentVersion;
    writeLog(r, file);
    g_last = r;
    return r;
}

const Report& lastReport() {
    return g_last;
}

}  // namespace Migration
