// mkbase: builds base.MDB, or a classroom server's database, from the schema and the seed
// files (question blocks and commands), never replacing an existing database unless told to.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <cstdio>
#include <optional>

#include "data/AnswerCounts.h"
#include "data/Database.h"
#include "data/Settings.h"
#include "data/Values.h"
#include "textbook/PageMap.h"
#include "tools/ServerTools.h"

namespace {

struct Question {
    QString file;
    int line = 0;  // where the block starts
    qint64 glava = 0;
    QVariant page;                // the page that teaches it; null when not given
    QString anchor;               // the id of the element on that page; '' for its top
    QMap<QString, QString> text;  // q, a..e, ok, page, kind
};

struct Command {
    QString file;
    int line = 0;
    qint64 id = 0;
    QString command, discription, accept;
};

class SeedError : public std::runtime_error {
public:
    SeedError(const QString& file, int line, const QString& what)
        : std::runtime_error(QString("%1:%2: %3").arg(file).arg(line).arg(what).toStdString()) {}
};

QString readText(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw AppError("Не удалось прочитать файл " + file);
    return QString::fromUtf8(f.readAll());
}

QStringList splitLines(const QString& text) {
    QStringList lines = text.split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

const QStringList kQuestionKeys = {"glava", "q", "a", "b", "c", "d", "e", "ok", "page", "kind"};
// What a question asks of the learner: to apply a command to a situation, to read an
// output, or to recall a name. Only the seed keeps it, for the bank's own checks.
const QStringList kKinds = {"apply", "output", "recall"};

// The ids of the elements of each page, read once from the content folder.
class PageIds {
public:
    explicit PageIds(QString contentDir) : dir_(std::move(contentDir)) {}
    bool known() const { return !dir_.isEmpty(); }
    bool has(qint64 page, const QString& id) {
        auto it = ids_.find(page);
        if (it == ids_.end()) it = ids_.insert(page, read(page));
        return it->contains(id);
    }

private:
    QSet<QString> read(qint64 page) const {
        static const QRegularExpression attr(R"re(\sid\s*=\s*(?:"([^"]*)"|'([^']*)'))re");
        QSet<QString> out;
        QFile f(QDir(dir_).filePath(QString("%1.html").arg(page)));
        if (!f.open(QIODevice::ReadOnly)) return out;
        auto it = attr.globalMatch(QString::fromUtf8(f.readAll()));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out.insert(m.captured(1).isNull() ? m.captured(2) : m.captured(1));
        }
        return out;
    }
    QString dir_;
    QMap<qint64, QSet<QString>> ids_;
};

void finishBlock(Question& q, int endLine, QVector<Question>& out, PageIds& pages) {
    for (const QString& k : kQuestionKeys)
        if (k != "page" && k != "kind" && !q.text.contains(k))
            throw SeedError(
                q.file, q.line,
                QString("в вопросе нет строки «%1:» (блок до строки %2)").arg(k).arg(endLine));
    bool ok = false;
    q.glava = q.text["glava"].toLongLong(&ok);
    if (!ok || q.glava < 1 || q.glava > 9)
        throw SeedError(q.file, q.line,
                        "glava должна быть числом от 1 до 9, а не «" + q.text["glava"] + "»");
    static const QStringList letters = {"A", "B", "C", "D", "E"};
    if (!letters.contains(q.text["ok"]))
        throw SeedError(q.file, q.line,
                        "ok должно быть одной из латинских букв A–E, а не «" + q.text["ok"] + "»");
    for (const char* k : {"q", "a", "b", "c", "d", "e"})
        if (q.text[k].trimmed().isEmpty())
            throw SeedError(q.file, q.line, QString("пустой текст «%1:»").arg(k));
    if (q.text.contains("kind") && !kKinds.contains(q.text["kind"]))
        throw SeedError(q.file, q.line,
                        "kind должно быть apply, output или recall, а не «" + q.text["kind"] + "»");
    if (q.text.contains("page")) {
        const QString given = q.text["page"];
        const qint64 hash = given.indexOf('#');
        const qint64 page = (hash < 0 ? given : given.left(hash)).trimmed().toLongLong(&ok);
        if (!ok || page < 0)
            throw SeedError(q.file, q.line,
                            "page должна быть номером страницы (и, через #, id места на ней), "
                            "а не «" +
                                given + "»");
        // The review links the question to this page: it must be a page the learner can read.
        bool known = false;
        for (const PageMap::Node& n : PageMap::nodes())
            if (n.page == page && PageMap::kindOf(n.page) == PageMap::Kind::Content) known = true;
        if (!known)
            throw SeedError(q.file, q.line,
                            QString("страницы %1 нет в оглавлении учебника").arg(page));
        q.page = page;
        if (hash >= 0) {
            q.anchor = given.mid(hash + 1).trimmed();
            static const QRegularExpression idForm(R"(^[A-Za-z][A-Za-z0-9_-]{0,99}$)");
            if (!idForm.match(q.anchor).hasMatch())
                throw SeedError(q.file, q.line,
                                "после # нужен id элемента страницы (латинские буквы, цифры, _ "
                                "и -, до 100 знаков), а не «" +
                                    q.anchor + "»");
            if (!pages.known())
                throw SeedError(q.file, q.line,
                                "чтобы проверить место «#" + q.anchor +
                                    "», нужна папка страниц: укажите --content");
            if (!pages.has(page, q.anchor))
                throw SeedError(
                    q.file, q.line,
                    QString("на странице %1 нет элемента с id «%2»").arg(page).arg(q.anchor));
        }
    }
    out.append(q);
}

QVector<Question> parseQuestions(const QString& file, PageIds& pages) {
    QVector<Question> out;
    QStringList lines = splitLines(readText(file));
    Question cur;
    bool inBlock = false;
    QString lastKey;
    const QString name = QFileInfo(file).fileName();
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int no = i + 1;
        if (line.startsWith('#')) continue;
        if (line.trimmed().isEmpty()) {
            if (inBlock) finishBlock(cur, no - 1, out, pages);
            inBlock = false;
            continue;
        }
        if (line.startsWith("  ")) {
            if (!inBlock || lastKey.isEmpty() || lastKey == "glava" || lastKey == "ok" ||
                lastKey == "page" || lastKey == "kind")
                throw SeedError(name, no,
                                "строка продолжения (с двух пробелов) не продолжает ни один текст");
            cur.text[lastKey] += "\n" + line.mid(2).trimmed();
            continue;
        }
        int colon = line.indexOf(':');
        QString key = colon > 0 ? line.left(colon).trimmed() : QString();
        if (!kQuestionKeys.contains(key))
            throw SeedError(name, no,
                            "ожидалась строка вида «ключ: текст» с ключом glava, q, a, b, c, d, e, "
                            "ok, page или kind");
        if (!inBlock) {
            cur = Question();
            cur.file = name;
            cur.line = no;
            inBlock = true;
        }
        if (cur.text.contains(key))
            throw SeedError(name, no, QString("строка «%1:» повторяется в вопросе").arg(key));
        cur.text[key] = line.mid(colon + 1).trimmed();
        lastKey = key;
    }
    if (inBlock) finishBlock(cur, int(lines.size()), out, pages);
    return out;
}

QVector<Command> parseCommands(const QString& file) {
    QVector<Command> out;
    QStringList lines = splitLines(readText(file));
    const QString name = QFileInfo(file).fileName();
    QMap<qint64, int> seen;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int no = i + 1;
        if (line.startsWith('#') || line.trimmed().isEmpty()) continue;
        int t1 = line.indexOf('\t');
        int t2 = t1 < 0 ? -1 : line.indexOf('\t', t1 + 1);
        if (t2 < 0) throw SeedError(name, no, "ожидалось «id<TAB>команда<TAB>описание»");
        Command c;
        c.file = name;
        c.line = no;
        bool ok = false;
        c.id = line.left(t1).trimmed().toLongLong(&ok);
        if (!ok || c.id < 1)
            throw SeedError(name, no, "id команды должен быть целым числом больше нуля");
        if (seen.contains(c.id))
            throw SeedError(name, no,
                            QString("id %1 уже был в строке %2").arg(c.id).arg(seen[c.id]));
        seen[c.id] = no;
        c.command = line.mid(t1 + 1, t2 - t1 - 1).trimmed();
        // An optional fourth column: the forms the command check accepts besides the command;
        // each further column another command that answers the task, stored a line each.
        const QStringList cols = line.split('\t');
        c.discription = cols.value(2).trimmed();
        QStringList accept{cols.value(3).trimmed()};
        for (const QString& other : cols.mid(4))
            if (!other.trimmed().isEmpty()) accept << other.trimmed();
        c.accept = accept.join('\n');
        if (c.command.isEmpty()) throw SeedError(name, no, "пустая команда");
        out.append(c);
    }
    return out;
}

void warn(const QString& text) {
    std::fprintf(stderr, "mkbase: предупреждение: %s\n", qPrintable(text));
}

void insertSeed(Database& db, const QVector<Question>& questions,
                const QVector<Command>& commands) {
    for (const Question& q : questions) {
        try {
            db.exec(
                "INSERT INTO test (vopros_test, a, b, c, d, e, pravilno, glava, page, anchor) "
                "VALUES (:q, :a, :b, :c, :d, :e, :ok, :glava, :page, :anchor)",
                {{"q", q.text["q"]},
                 {"a", q.text["a"]},
                 {"b", q.text["b"]},
                 {"c", q.text["c"]},
                 {"d", q.text["d"]},
                 {"e", q.text["e"]},
                 {"ok", q.text["ok"]},
                 {"glava", q.glava},
                 {"page", q.page},
                 {"anchor", q.anchor}});
        } catch (const DbError& e) {
            throw SeedError(q.file, q.line, e.text());
        }
    }
    for (const Command& c : commands) {
        try {
            db.exec(
                "INSERT INTO commands (id, command, discription, accept) "
                "VALUES (:id, :c, :d, :accept)",
                {{"id", c.id}, {"c", c.command}, {"d", c.discription}, {"accept", c.accept}});
        } catch (const DbError& e) {
            throw SeedError(c.file, c.line, e.text());
        }
    }
}

// The seed folder's questions and commands, with a warning where they fall short.
void readSeed(const QString& seedDir, const QString& contentDir, QVector<Question>& questions,
              QVector<Command>& commands) {
    QDir dir(seedDir);
    if (!dir.exists()) throw AppError("Нет папки с данными: " + seedDir);
    if (!contentDir.isEmpty() && !QFileInfo(contentDir).isDir())
        throw AppError("Нет папки страниц учебника: " + contentDir);
    PageIds pages(contentDir);
    for (const QString& f : dir.entryList({"*.questions"}, QDir::Files, QDir::Name))
        questions += parseQuestions(dir.filePath(f), pages);
    if (dir.exists("commands.tsv")) commands = parseCommands(dir.filePath("commands.tsv"));

    // The program needs a bank and the trainer's commands; say so when they fall short.
    QMap<qint64, int> perChapter;
    for (const Question& q : questions) ++perChapter[q.glava];
    for (int g = 1; g <= 8; ++g)
        if (perChapter.value(g) < 10)
            warn(QString("для главы %1 всего %2 вопросов, нужно не меньше 10")
                     .arg(g)
                     .arg(perChapter.value(g)));
    if (questions.size() < 40)
        warn(QString("всего %1 вопросов, для экзамена нужно не меньше 40").arg(questions.size()));
    QList<qint64> ids;
    for (const Command& c : commands) ids << c.id;
    for (int id = 1; id <= 19; ++id)
        if (!ids.contains(id)) warn(QString("нет команды с id %1 (тренажёру нужны 1–19)").arg(id));
}

// The program's tables and functions on a server, listed for --force; the collation and
// the two group roles stay.
const char* const kServerTables[] = {
    "shared_roles",    "review_log",    "review_items",     "learner_prefs",
    "open_games",      "open_answers",  "open_attempts",    "registrations",
    "account_roles",   "trainer_games", "answers_to_count", "answer_counts",
    "attempt_answers", "attempts",      "commands",         "test",
    "accounts",        "meta"};
const char* const kServerFunctions[] = {"trivesta_role_name(text)",
                                        "trivesta_account()",
                                        "trivesta_must_change()",
                                        "trivesta_limit_role(text)",
                                        "trivesta_set_password(bigint, text, boolean)",
                                        "trivesta_register(text, text, text, text, text, text)",
                                        "trivesta_change_password(text)",
                                        "trivesta_account_deleted()",
                                        "trivesta_count_answer()",
                                        "trivesta_attempts_added()",
                                        "trivesta_attempt_deleted()",
                                        "trivesta_uncount(bigint[])",
                                        "trivesta_now()",
                                        "trivesta_my_account()",
                                        "trivesta_draw(bigint)",
                                        "trivesta_open_test()",
                                        "trivesta_answer(bigint, text)",
                                        "trivesta_answered()",
                                        "trivesta_finish()",
                                        "trivesta_progress_step()",
                                        "trivesta_game_start()",
                                        "trivesta_game_finish(bigint, bigint)",
                                        "trivesta_exam_pass_mark()",
                                        "trivesta_limit_shared_role(text)",
                                        "trivesta_mend_shared_roles()"};

// Where the schema's access rule begins: an upgrade runs it from there.
const QString kAccessPart = QStringLiteral("-- Who may do what on the classroom server");
// The answer counts' part, which an upgrade runs again.
const QString kCountsPart = QStringLiteral("-- The answer counts: how often");
const QString kCountsEnd = QStringLiteral("-- End of the answer counts.");

// What the owner role needs, said plainly before anything is changed.
void checkOwner(Database& db) {
    const ResultSet rs = db.select(
        "SELECT current_user, rolcreaterole OR rolsuper, has_schema_privilege('public', "
        "'CREATE'), current_setting('auth_delay.milliseconds', true) FROM pg_roles "
        "WHERE rolname = current_user");
    const QString role = rs.rows.value(0).value(0).toString();
    if (rs.rows.value(0).value(1).toLongLong() == 0)
        throw AppError(QString("роли %1 нужен атрибут CREATEROLE, чтобы заводить ученикам их "
                               "собственные роли на сервере: sudo -u postgres psql -c 'ALTER "
                               "ROLE %1 CREATEROLE'")
                           .arg(role));
    if (rs.rows.value(0).value(2).toLongLong() == 0)
        throw AppError(QString("роль %1 не может создавать таблицы в схеме public этой базы "
                               "данных: сделайте её владельцем базы (createdb -O %1 …)")
                           .arg(role));
    if (rs.rows.value(0).value(3).toString().isEmpty())
        warn(
            "на сервере не включён auth_delay: неверные пароли не замедляются (README, "
            "«Класс / Classroom»)");
}

// The learners' computers' shared role may only register: it joins the group that holds
// that right, and its sessions are kept short.
void makeRegistrar(Database& db, const QString& role) {
    db.exec("GRANT trivesta_registrars TO " + DataValues::quoted(role));
    db.select("SELECT trivesta_limit_shared_role(:r)", {{"r", role}});
}

// Where the schema's part that keeps the shared role begins: a database of this release
// made before it gets it on upgrade.
const QString kSharedPart =
    QStringLiteral("-- The learners' computers' shared role, kept as the teacher set it.");

QString keepLater(const QString& role) {
    return QString(
               "пароль роли %1 не запомнен, и если её сменит кто-то из учеников, сам не "
               "восстановится: trivesta-migrate --to … --learner-role %1")
        .arg(role);
}

// Schema and seed on a server database in one transaction: all of it or nothing.
void buildOnServer(const QString& conninfo, const QString& schema,
                   const QVector<Question>& questions, const QVector<Command>& commands, bool force,
                   const QString& learnerRole) {
    Database db;
    db.openServerForBuild(conninfo, ServerTools::password("mkbase"));
    const QString learnerPassword =
        learnerRole.isEmpty() ? QString() : ServerTools::learnerPassword("mkbase", learnerRole);
    Transaction tr(db);
    const bool exists = db.select("SELECT to_regclass('accounts') IS NOT NULL")
                            .rows.value(0)
                            .value(0)
                            .toLongLong() != 0;
    if (exists && !force)
        throw AppError(QString("в базе данных %1 уже есть таблицы программы, и она не будет "
                               "перезаписана: в ней учётные записи и оценки учеников. Чтобы "
                               "заменить её, укажите --force.")
                           .arg(db.fileName()));
    checkOwner(db);
    // The logins of the accounts replaced go with them.
    if (db.select("SELECT to_regclass('account_roles') IS NOT NULL").rows[0][0].toLongLong())
        db.exec("DELETE FROM account_roles");
    db.exec("DROP VIEW IF EXISTS temp_test");
    for (const char* t : kServerTables) db.exec(QString("DROP TABLE IF EXISTS %1 CASCADE").arg(t));
    for (const char* f : kServerFunctions) db.exec(QString("DROP FUNCTION IF EXISTS %1").arg(f));
    db.execScript(schema);
    db.exec("INSERT INTO meta (key, value) VALUES ('admin_password_hash', :h)",
            {{"h", PasswordHash::make(Settings::kDefaultPassword)}});
    insertSeed(db, questions, commands);
    // Ids given by the seed leave the counters behind; the next new row goes after them.
    for (const char* t : {"accounts", "test", "commands", "attempts", "trainer_games"}) {
        const QString key = t == QString("test") ? "id_test" : "id";
        db.select(QString("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                          "GREATEST((SELECT max(%2) FROM %1), 0) + 1, false)")
                      .arg(t, key));
    }
    if (!learnerRole.isEmpty()) {
        makeRegistrar(db, learnerRole);
        if (learnerPassword.isEmpty())
            warn(keepLater(learnerRole));
        else
            Accounts::keepSharedRole(db, learnerRole, learnerPassword);
    }
    tr.commit();
    std::printf("mkbase: создана база данных %s: вопросов %lld, команд %lld%s\n",
                qPrintable(db.fileName()), qlonglong(questions.size()), qlonglong(commands.size()),
                learnerRole.isEmpty()
                    ? ""
                    : qPrintable(", роль " + learnerRole + " может только регистрировать"));
}

// The open test's view, as the schema says it, for a database made before it was there.
QString openTestView(const QString& schema) {
    static const QString first = QStringLiteral("-- The open test as the learner's program");
    static const QString last = QStringLiteral("-- (end of the open test's view)");
    const qsizetype from = schema.indexOf(first), to = schema.indexOf(last);
    if (from < 0 || to < from) throw AppError("в файле схемы нет представления temp_test");
    return schema.mid(from, to - from);
}

// The answer counts of an earlier release, which a trigger kept at every finish, made again
// in this one's form from every answer stored: the schema's counts part, then each answer
// counted once, so the figures stay exact.
void countsOnServer(Database& db, const QString& schema) {
    const qsizetype from = schema.indexOf(kCountsPart), to = schema.indexOf(kCountsEnd);
    if (from < 0 || to < from) throw AppError("в файле схемы нет раздела счётчиков ответов");
    db.exec("DROP TRIGGER IF EXISTS answer_counted ON attempt_answers");
    db.exec("DROP FUNCTION IF EXISTS trivesta_count_answer()");
    db.exec("DROP TABLE IF EXISTS answer_counts");
    db.execScript(schema.mid(from, to - from));
    AnswerCounts::recount(db);
}

// The previous release's access rule replaced by this one's, in the caller's transaction:
// the shared key and its sessions go, every grant is made anew from the schema's access
// part, and every account gets a login of its own with a temporary password. Returns the
// roles that may now only register.
QStringList accessOnServer(Database& db, const QString& schema, ServerTools::PasswordList& list,
                           int& given) {
    const qsizetype access = schema.indexOf(kAccessPart);
    if (access < 0) throw AppError("в файле схемы нет раздела прав доступа");
    // The roles the old rule let in: the learners' computers' shared role, which from now
    // on may only register.
    QStringList before;
    for (const auto& row :
         db.select("SELECT DISTINCT grantee FROM information_schema.role_table_grants WHERE "
                   "table_schema = 'public' AND grantee NOT IN (current_user, 'PUBLIC') "
                   "ORDER BY 1")
             .rows)
        before << row[0].toString();
    for (const QString& role : before + QStringList{"PUBLIC"}) {
        const QString r = role == "PUBLIC" ? role : DataValues::quoted(role);
        db.exec("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + r);
        db.exec("REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM " + r);
    }
    const std::pair<const char*, const char*> policies[] = {
        {"read_all", "accounts"},        {"register", "accounts"},
        {"own_row", "accounts"},         {"read_all", "attempts"},
        {"own_rows", "attempts"},        {"read_all", "attempt_answers"},
        {"own_rows", "attempt_answers"}, {"read_all", "trainer_games"},
        {"own_rows", "trainer_games"}};
    for (const auto& [policy, table] : policies)
        db.exec(QString("DROP POLICY IF EXISTS %1 ON %2").arg(policy, table));
    db.exec("DROP TRIGGER IF EXISTS accounts_password_changed ON accounts");
    db.exec(
        "DROP FUNCTION IF EXISTS trivesta_claim(bigint, text), trivesta_password_changed(), "
        "trivesta_account()");
    db.exec("DROP TABLE IF EXISTS account_sessions, account_keys");
    // What this release added to the bank's table, which the access rule names.
    db.exec(
        "ALTER TABLE test ADD COLUMN IF NOT EXISTS anchor text NOT NULL DEFAULT '' CONSTRAINT "
        "len_anchor_100 CHECK (length(anchor) <= 100)");
    db.execScript(schema.mid(access));
    for (const QString& role : before) makeRegistrar(db, role);
    given = ServerTools::giveTemporaryPasswords(db, list);
    return before;
}

// A classroom database of an earlier release brought to this one in one transaction: the
// answer counts folded later instead of at every finish (the third edition's first
// databases, and the previous release's), the open test read from the server's own rows,
// and the previous release's access rule replaced.
// Accounts, marks, the bank and the record stay as they are.
void upgradeOnServer(const QString& conninfo, const QString& schema, const QString& passwords) {
    Database db;
    db.openServerForBuild(conninfo, ServerTools::password("mkbase"));
    auto exists = [&](const char* table) {
        return db.select(QString("SELECT to_regclass('%1') IS NOT NULL").arg(table))
                   .rows[0][0]
                   .toLongLong() != 0;
    };
    if (!exists("accounts"))
        throw AppError(QString("в базе данных %1 нет таблиц программы: новую создаёт mkbase "
                               "--postgresql без --upgrade")
                           .arg(db.fileName()));
    const bool access = !exists("account_roles"), counts = !exists("answers_to_count"),
               view = !exists("temp_test"), shared = !exists("shared_roles");
    if (!access && !counts && !view && !shared) {
        std::printf("mkbase: база данных %s уже обновлена, ничего не изменено\n",
                    qPrintable(db.fileName()));
        return;
    }
    std::optional<ServerTools::PasswordList> list;
    if (access) list.emplace(passwords);
    Transaction tr(db);
    checkOwner(db);
    // The counts first: the access part's grants name the functions they bring.
    if (counts) countsOnServer(db, schema);
    QStringList registrars;
    int given = 0;
    if (access) {
        // The view and the kept shared role are in the access part.
        registrars = accessOnServer(db, schema, *list, given);
    } else {
        if (view) db.execScript(openTestView(schema));
        if (shared) {
            const qsizetype part = schema.indexOf(kSharedPart);
            if (part < 0) throw AppError("в файле схемы нет раздела общей роли учеников");
            db.execScript(schema.mid(part));
        }
    }
    db.exec("UPDATE meta SET value = '6' WHERE key = 'schema_version'");
    if (list) list->write();
    tr.commit();
    if (!list) {
        QStringList what;
        if (counts) what << "ответы учеников считаются для статистики программой учителя";
        if (view) what << "открытый тест ученика читается с сервера";
        if (shared) what << "пароль общей роли учеников восстанавливается программой учителя";
        std::printf("mkbase: база данных %s обновлена: %s\n", qPrintable(db.fileName()),
                    qPrintable(what.join("; ")));
        // A role made before its password was kept: the teacher sets it once more.
        if (shared)
            for (const auto& row :
                 db.select("SELECT member::regrole::text FROM pg_auth_members WHERE roleid = "
                           "'trivesta_registrars'::regrole ORDER BY 1")
                     .rows)
                warn(keepLater(row[0].toString()));
        return;
    }
    list->keep();
    std::printf(
        "mkbase: база данных %s обновлена%s; временные пароли (%d) записаны в %s: "
        "раздайте их ученикам, при первом входе каждый задаст свой\n",
        qPrintable(db.fileName()),
        registrars.isEmpty()
            ? ""
            : qPrintable(", только регистрировать может роль " + registrars.join(", ")),
        given, qPrintable(passwords));
    for (const QString& role : registrars) warn(keepLater(role));
}

// Builds the whole database in `tmp`; the caller renames it into place.
void build(const QString& tmp, const QString& schema, const QVector<Question>& questions,
           const QVector<Command>& commands, const QString& password) {
    Database::createEmpty(tmp);
    {
        // Database::open needs the verifier, so the schema and the verifier go in first
        // through a connection of their own.
        Database db;
        db.openForBuild(tmp);
        db.execScript(schema);
        db.exec("INSERT INTO meta (key, value) VALUES ('password_verifier', :v)",
                {{"v", Verifier::make(password)}});
        // Every copy of the program that opens this file checks the same administrator hash.
        db.exec("INSERT INTO meta (key, value) VALUES ('admin_password_hash', :h)",
                {{"h", PasswordHash::make(Settings::kDefaultPassword)}});
    }
    Database db;
    db.open(tmp, password);
    Transaction tr(db);
    insertSeed(db, questions, commands);
    tr.commit();
}

int usage() {
    std::fprintf(stderr,
                 "Использование: mkbase --schema schema.sql --seed ПАПКА --out ФАЙЛ [--if-missing "
                 "| --force] "
                 "[--password ПАРОЛЬ] [--content ПАПКА]\n"
                 "       mkbase --schema schema-postgresql.sql --seed ПАПКА --postgresql "
                 "\"host=… port=… dbname=… user=…\" [--force] [--learner-role РОЛЬ] "
                 "[--content ПАПКА]\n"
                 "       mkbase --schema schema-postgresql.sql --postgresql \"…\" --upgrade "
                 "[--passwords ФАЙЛ]\n"
                 "(--content: страницы учебника, по которым проверяются места «page: N#id»; "
                 "по умолчанию папка content рядом с папкой программы)\n"
                 "(пароль роли сервера: из PGPASSWORD или с клавиатуры)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString schemaFile, seedDir, contentDir, out, password = Settings::kDefaultPassword, conninfo,
                                                  learnerRole;
    bool ifMissing = false, force = false;
    QString passwords = "trivesta-passwords.txt";
    bool upgrade = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size()) throw AppError("после " + a + " нужно значение");
            return args[++i];
        };
        try {
            if (a == "--schema")
                schemaFile = value();
            else if (a == "--seed")
                seedDir = value();
            else if (a == "--content")
                contentDir = value();
            else if (a == "--out")
                out = value();
            else if (a == "--password")
                password = value();
            else if (a == "--postgresql")
                conninfo = value();
            else if (a == "--learner-role")
                learnerRole = value();
            else if (a == "--passwords")
                passwords = value();
            else if (a == "--upgrade")
                upgrade = true;
            else if (a == "--if-missing")
                ifMissing = true;
            else if (a == "--force")
                force = true;
            else
                return usage();
        } catch (const AppError& e) {
            std::fprintf(stderr, "mkbase: %s\n", qPrintable(e.text()));
            return usage();
        }
    }
    if (upgrade) {
        if (conninfo.isEmpty() || schemaFile.isEmpty() || force || ifMissing) return usage();
        try {
            upgradeOnServer(conninfo, readText(schemaFile), passwords);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "mkbase: %s\n", e.what());
            return 1;
        }
    }
    // Installed, the pages sit beside the tools' folder.
    if (contentDir.isEmpty() &&
        QFileInfo(QCoreApplication::applicationDirPath() + "/../content").isDir())
        contentDir = QCoreApplication::applicationDirPath() + "/../content";
    if (!conninfo.isEmpty()) {
        if (schemaFile.isEmpty() || seedDir.isEmpty() || !out.isEmpty() || ifMissing)
            return usage();
        try {
            const QString schema = readText(schemaFile);
            QVector<Question> questions;
            QVector<Command> commands;
            readSeed(seedDir, contentDir, questions, commands);
            buildOnServer(conninfo, schema, questions, commands, force, learnerRole);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "mkbase: %s\n", e.what());
            return 1;
        }
    }
    if (schemaFile.isEmpty() || seedDir.isEmpty() || out.isEmpty() || (ifMissing && force))
        return usage();
    if (password.isEmpty()) {
        std::fprintf(stderr, "mkbase: пароль базы данных не может быть пустым\n");
        return 2;
    }

    if (QFileInfo::exists(out)) {
        if (ifMissing) {
            std::printf("mkbase: %s уже есть, оставлен как есть\n", qPrintable(out));
            return 0;
        }
        if (!force) {
            std::fprintf(
                stderr,
                "mkbase: %s уже существует и не будет перезаписан: в нём учётные записи и оценки "
                "учеников. Чтобы заменить его, укажите --force.\n",
                qPrintable(out));
            return 1;
        }
    }

    const QString tmp = out + ".building";
    try {
        const QString schema = readText(schemaFile);
        QVector<Question> questions;
        QVector<Command> commands;
        readSeed(seedDir, contentDir, questions, commands);

        // A new database is its user's own (0600); a replaced one keeps the mode it had.
        const QFile::Permissions mode = QFileInfo::exists(out)
                                            ? QFileInfo(out).permissions()
                                            : QFile::ReadOwner | QFile::WriteOwner;
        QDir().mkpath(QFileInfo(out).absolutePath());
        QFile::remove(tmp);
        QFile::remove(tmp + "-journal");
        build(tmp, schema, questions, commands, password);
        if (!QFile::setPermissions(tmp, mode))
            throw AppError("Не удалось задать права доступа файла " + tmp);
        // rename() replaces the target in one step, so no half-built base.MDB is ever seen.
        if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(out).constData()) != 0)
            throw AppError("Не удалось переименовать " + tmp + " в " + out);
        std::printf("mkbase: собран %s: вопросов %lld, команд %lld\n", qPrintable(out),
                    qlonglong(questions.size()), qlonglong(commands.size()));
        return 0;
    } catch (const std::exception& e) {
        QFile::remove(tmp);
        QFile::remove(tmp + "-journal");
        std::fprintf(stderr, "mkbase: %s\n", e.what());
        return 1;
    }
}
