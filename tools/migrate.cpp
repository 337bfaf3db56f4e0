// trivesta-migrate: opens a base.MDB, which upgrades a file of an earlier release in place
// (after its backup copy), and says what was done; the package runs it on upgrade.
// With --from and --to it copies a base.MDB into a classroom server's database instead.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "data/Database.h"
#include "data/LoginKey.h"
#include "data/Migration.h"
#include "data/Settings.h"
#include "data/Values.h"
#include "tools/ServerTools.h"

namespace {
int usage() {
    std::fprintf(stderr,
                 "Использование: trivesta-migrate [--settings ФАЙЛ] [--db ФАЙЛ]\n"
                 "       trivesta-migrate [--settings ФАЙЛ] --from base.MDB --to "
                 "\"host=… port=… dbname=… user=…\" [--passwords ФАЙЛ]\n"
                 "       trivesta-migrate --to \"…\" --class СПИСОК.csv [--passwords ФАЙЛ]\n"
                 "       trivesta-migrate --to \"…\" --registration on|off\n"
                 "       trivesta-migrate --to \"…\" --learner-role РОЛЬ\n"
                 "(пароль общей роли учеников: из TRIVESTA_LEARNER_PASSWORD или с клавиатуры)\n"
                 "(пароль роли сервера: из PGPASSWORD или с клавиатуры)\n");
    return 2;
}

// What goes over, in an order that keeps every reference valid.
const char* const kCopied[] = {"accounts",        "test",         "commands", "attempts",
                               "attempt_answers", "trainer_games"};

// Copies one table's rows; returns how many.
qint64 copyTable(Database& from, Database& to, const QString& table) {
    const ResultSet rs = from.select("SELECT * FROM " + table);
    QStringList cols, marks;
    for (int i = 0; i < rs.columns.size(); ++i) {
        cols << DataValues::quoted(rs.columns[i]);
        marks << QString(":c%1").arg(i);
    }
    const QString insert =
        QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(", "), marks.join(", "));
    for (const auto& row : rs.rows) {
        QVariantMap params;
        for (int i = 0; i < row.size(); ++i) params[QString("c%1").arg(i)] = row[i];
        to.exec(insert, params);
    }
    return rs.rows.size();
}

// The whole copy in one transaction: a server database that already holds learners is
// left alone; the bank and the commands of the file replace the ones mkbase put there.
int copyToServer(const QString& file, const QString& conninfo, const QString& passwords) {
    if (!QFile::exists(file)) throw AppError("Нет файла " + file);
    // A copy of the file is read (and upgraded, if it is of an earlier release), so the
    // original stays as it was.
    QTemporaryDir tmp;
    if (!tmp.isValid()) throw AppError("Не удалось создать временную папку");
    const QString copy = tmp.filePath("base.MDB");
    if (!QFile::copy(file, copy)) throw AppError("Не удалось прочитать " + file);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    Database from;
    from.open(copy, Settings::databasePassword());

    Database to;
    to.openServer(conninfo, ServerTools::password("trivesta-migrate"));
    ServerTools::PasswordList list(passwords);
    Transaction tr(to);
    for (const char* t : {"accounts", "attempts", "trainer_games"})
        if (to.select(QString("SELECT count(*) FROM %1").arg(t)).rows[0][0].toLongLong() > 0)
            throw AppError(QString("в базе данных %1 уже есть записи учеников (таблица %2): "
                                   "перенос делается в новую базу, созданную mkbase "
                                   "--postgresql")
                               .arg(to.fileName(), t));
    to.exec("DELETE FROM test");
    to.exec("DELETE FROM commands");
    QStringList counts;
    for (const char* t : kCopied) counts << QString("%1 %2").arg(t).arg(copyTable(from, to, t));
    // The administrator password the file's teacher set goes with it.
    const ResultSet admin = from.select("SELECT value FROM meta WHERE key = 'admin_password_hash'");
    if (!admin.rows.isEmpty())
        to.exec("UPDATE meta SET value = :v WHERE key = 'admin_password_hash'",
                {{"v", admin.rows[0][0]}});
    // Copied ids leave the counters behind; the next new row goes after them.
    for (const char* t : {"accounts", "test", "commands", "attempts", "trainer_games"}) {
        const QString key = t == QString("test") ? "id_test" : "id";
        to.select(QString("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                          "GREATEST((SELECT max(%2) FROM %1), 0) + 1, false)")
                      .arg(t, key));
    }
    const int given = ServerTools::giveTemporaryPasswords(to, list);
    list.write();
    tr.commit();
    list.keep();
    std::printf("trivesta-migrate: %s перенесён в %s: %s\n", qPrintable(file),
                qPrintable(to.fileName()), qPrintable(counts.join(", ")));
    std::printf(
        "Временные пароли (%d) записаны в %s: раздайте их ученикам, при первом входе "
        "каждый задаст свой\n",
        given, qPrintable(passwords));
    return 0;
}
// A class from the teacher's list, one learner a line: surname, name, group (separated by
// ";" or ","). Each gets a login made of the surname and the name's first letter, and a
// temporary password in the list to print. All of the class or none of it.
int createClass(const QString& csv, const QString& conninfo, const QString& passwords) {
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly)) throw AppError("Нет файла " + csv);
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    Database to;
    to.openServer(conninfo, ServerTools::password("trivesta-migrate"));
    ServerTools::PasswordList list(passwords);
    Transaction tr(to);
    int made = 0;
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty()) continue;
        const QStringList cells = line.split(line.contains(';') ? ';' : ',');
        if (cells.size() != 3 || cells[0].trimmed().isEmpty() || cells[1].trimmed().isEmpty())
            throw AppError(
                QString("%1, строка %2: нужны фамилия, имя и группа").arg(csv).arg(n + 1));
        const QString surname = cells[0].trimmed(), name = cells[1].trimmed();
        QString login = surname + name.left(1);
        for (int k = 2;
             !to.select("SELECT 1 FROM accounts WHERE Login = :l", {{"l", login}}).rows.isEmpty();
             ++k)
            login = surname + name.left(1) + QString::number(k);
        to.exec(
            "INSERT INTO accounts (Name, Surname, \"Group\", Login, login_key) VALUES (:n, :s, "
            ":g, :l, :k)",
            {{"n", name},
             {"s", surname},
             {"g", cells[2].trimmed()},
             {"l", login},
             {"k", LoginKey::fold(login)}});
        ++made;
    }
    const int given = ServerTools::giveTemporaryPasswords(to, list);
    list.write();
    tr.commit();
    list.keep();
    std::printf(
        "trivesta-migrate: в %s заведено учеников: %d; временные пароли (%d) записаны в "
        "%s\n",
        qPrintable(to.fileName()), made, given, qPrintable(passwords));
    return 0;
}

// The teacher's switch for registering from the learners' computers.
int setRegistration(const QString& value, const QString& conninfo) {
    if (value != "on" && value != "off") return usage();
    Database to;
    to.openServer(conninfo, ServerTools::password("trivesta-migrate"));
    Transaction tr(to);
    to.exec("DELETE FROM meta WHERE key = 'self_registration'");
    to.exec("INSERT INTO meta (key, value) VALUES ('self_registration', :v)", {{"v", value}});
    tr.commit();
    std::printf("trivesta-migrate: регистрация с компьютеров учеников %s\n",
                value == "on" ? "открыта" : "закрыта");
    return 0;
}

// The learners' computers' shared role takes the password the teacher gives, and the server
// keeps it, so that the teacher's program puts it back whenever the role changed it.
int keepLearnerRole(const QString& role, const QString& conninfo) {
    Database to;
    to.openServer(conninfo, ServerTools::password("trivesta-migrate"));
    if (Accounts::mendSharedRoles(to) < 0)
        throw AppError(QString("база данных %1 не хранит пароль общей роли: сначала обновите её "
                               "(mkbase --upgrade)")
                           .arg(to.fileName()));
    const QString password = ServerTools::learnerPassword("trivesta-migrate", role);
    if (password.isEmpty())
        throw AppError("нужен пароль роли " + role +
                       ": из TRIVESTA_LEARNER_PASSWORD или с клавиатуры");
    Accounts::keepSharedRole(to, role, password);
    std::printf(
        "trivesta-migrate: роль %s получила пароль; если её пароль или настройки сменят, "
        "программа учителя вернёт их при запуске\n",
        qPrintable(role));
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString dbFile = QCoreApplication::applicationDirPath() + "/base.MDB";
    QString from, to, passwords = "trivesta-passwords.txt", classList, registration, learnerRole;
    for (int i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size()) return usage();
        if (args[i] == "--settings")
            Settings::setFileForTests(args[++i]);
        else if (args[i] == "--db")
            dbFile = args[++i];
        else if (args[i] == "--from")
            from = args[++i];
        else if (args[i] == "--to")
            to = args[++i];
        else if (args[i] == "--passwords")
            passwords = args[++i];
        else if (args[i] == "--class")
            classList = args[++i];
        else if (args[i] == "--registration")
            registration = args[++i];
        else if (args[i] == "--learner-role")
            learnerRole = args[++i];
        else
            return usage();
    }
    if (!classList.isEmpty() || !registration.isEmpty() || !learnerRole.isEmpty()) {
        if (to.isEmpty() || !from.isEmpty() ||
            int(!classList.isEmpty()) + int(!registration.isEmpty()) +
                    int(!learnerRole.isEmpty()) !=
                1)
            return usage();
        try {
            if (!learnerRole.isEmpty()) return keepLearnerRole(learnerRole, to);
            return classList.isEmpty() ? setRegistration(registration, to)
                                       : createClass(classList, to, passwords);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "trivesta-migrate: %s\n", e.what());
            return 1;
        }
    }
    if (from.isEmpty() != to.isEmpty()) return usage();
    if (!from.isEmpty()) {
        try {
            return copyToServer(from, to, passwords);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "trivesta-migrate: %s\n", e.what());
            return 1;
        }
    }
    try {
        Database db;
        db.open(dbFile, Settings::databasePassword());
        const Migration::Report& r = Migration::lastReport();
        if (r.backup.isEmpty() || r.to != Migration::kCurrentVersion) {
            std::printf("trivesta-migrate: %s уже версии %d, ничего не изменено\n",
                        qPrintable(dbFile), Migration::version(db));
            return 0;
        }
        std::printf("trivesta-migrate: %s обновлён с версии %d до %d, резервная копия %s\n",
                    qPrintable(dbFile), r.from, r.to, qPrintable(r.backup));
        for (const QString& n : r.notes) std::printf("  %s\n", qPrintable(n));
        if (!r.logFile.isEmpty()) std::printf("Замечания записаны в %s\n", qPrintable(r.logFile));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trivesta-migrate: %s\n", e.what());
        return 1;
    }
}
