// A base.MDB of the first release opened by this one: upgraded in place once, after a backup
// copy, with every account, mark, question and command kept; refused whole (file untouched,
// the reason in the error box) when the file, its folder or the disk does not allow it.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "Disks.h"
#include "accounts/Unit2.h"
#include "data/Database.h"
#include "data/LoginKey.h"
#include "data/Migration.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "review/Repetition.h"
#include "support/TestEnv.h"
#include "textbook/Unit7.h"
#include "ui/Session.h"

namespace {

const QString kV1 = QStringLiteral(TRIVESTA_SOURCE_DIR "/tests/fixture/base-v1.MDB");
const QStringList kV1Tables = {"accounts", "test", "commands", "meta"};

// Every row of a table of the old file, in key order, as text (NULL marked apart).
QStringList dump(Database& db, const QString& table, const QStringList& columns) {
    QStringList quotedCols;
    for (const QString& c : columns) quotedCols << "quote(\"" + c + "\")";
    const ResultSet rs = db.select(QString("SELECT %1 FROM main.%2 ORDER BY rowid")
                                       .arg(quotedCols.join(" || '|' || "), table));
    QStringList out;
    for (const auto& r : rs.rows) out << r.value(0).toString();
    return out;
}

QStringList columns(Database& db, const QString& table) {
    QStringList out;
    for (const auto& r :
         db.select("SELECT name FROM pragma_table_info(:t, 'main')", {{"t", table}}).rows)
        out << r.value(0).toString();
    return out;
}

// The file as the first release left it, read without upgrading it.
struct OldContent {
    QMap<QString, QStringList> rows;
    QMap<QString, QStringList> cols;
    explicit OldContent(const QString& file) {
        Database db;
        db.openForBuild(file);
        for (const QString& t : kV1Tables) {
            cols[t] = columns(db, t);
            rows[t] = dump(db, t, cols[t]);
        }
    }
};

QString metaValue(Database& db, const QString& key) {
    return db.select("SELECT value FROM meta WHERE key = :k", {{"k", key}})
        .rows.value(0)
        .value(0)
        .toString();
}

// Table and index definitions as SQLite reports them, so that two files can be compared.
QStringList shape(Database& db) {
    QStringList out;
    const ResultSet objects = db.select(
        "SELECT type, name FROM main.sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
    for (const auto& o : objects.rows) {
        const QString name = o.value(1).toString();
        QString line = o.value(0).toString() + " " + name + ":";
        if (o.value(0).toString() == "table") {
            for (const auto& c : db.select("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                           "pragma_table_info(:t, 'main')",
                                           {{"t", name}})
                                     .rows) {
                QStringList parts;
                for (const QVariant& v : c) parts << v.toString();
                line += " " + parts.join("/");
            }
        } else {
            for (const auto& c :
                 db.select("SELECT name FROM pragma_index_info(:i)", {{"i", name}}).rows)
                line += " " + c.value(0).toString();
        }
        out << line;
    }
    // The constraints themselves: the checks and the AUTOINCREMENT keys.
    const ResultSet sql =
        db.select("SELECT name, sql FROM main.sqlite_master WHERE type = 'table' ORDER BY name");
    for (const auto& r : sql.rows) {
        QString s = r.value(1).toString();
        s.remove('"');
        s = s.mid(s.indexOf('('));
        // A column added to an older file stands where ALTER TABLE put it, spaced its way.
        static const QRegularExpression spacing(R"(\s*([(),])\s*)");
        s = s.simplified().replace(spacing, "\\1");
        out << r.value(0).toString() + " " + s;
    }
    return out;
}

QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.text();
    }
    return QString();
}

int modeOf(const QString& file) {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

bool copyV1(const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(kV1, to)) return false;
    return QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

class UpgradeTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString file_;

private Q_SLOTS:
    void init() {
        QVERIFY(dir_.isValid());
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        file_ = dir_.filePath("base.MDB");
        QVERIFY(copyV1(file_));
        Settings::setFileForTests(dir_.filePath("settings.ini"));
    }

    // Everything the old file held is there, unchanged; the new file has the shape of a
    // new one; a backup beside it equals the old file byte for byte.
    void keepsEverything() {
        QVERIFY(::chmod(QFile::encodeName(file_).constData(), 0640) == 0);
        const OldContent old(file_);
        const QByteArray original = digest(file_);
        QCOMPARE(old.rows["accounts"].size(), 3);
        QCOMPARE(old.rows["test"].size(), 134);

        Database db;
        db.open(file_, Settings::kDefaultPassword);
        const Migration::Report& r = Migration::lastReport();
        QCOMPARE(r.from, 1);
        QCOMPARE(r.to, Migration::kCurrentVersion);
        QCOMPARE(r.backup, file_ + ".bak-1");
        QCOMPARE(digest(r.backup), original);
        QCOMPARE(Migration::version(db), Migration::kCurrentVersion);
        QCOMPARE(metaValue(db, "schema_version"), QString::number(Migration::kCurrentVersion));
        QCOMPARE(db.select("PRAGMA integrity_check").rows.value(0).value(0).toString(),
                 QString("ok"));
        for (const QString& t : kV1Tables) {
            if (t == "meta" || t == "commands") continue;
            QCOMPARE(dump(db, t, old.cols[t]), old.rows[t]);
        }
        // The trainer's tasks come first as they were; this release's new ones follow.
        const QStringList tasks = dump(db, "commands", old.cols["commands"]);
        QCOMPARE(tasks.mid(0, old.rows["commands"].size()), old.rows["commands"]);
        QVERIFY(tasks.size() > old.rows["commands"].size());
        // meta gained keys and lost none.
        for (const QString& row : old.rows["meta"]) {
            const QString key = row.section('|', 0, 0).mid(1).chopped(1);
            QCOMPARE("'" + metaValue(db, key) + "'", row.section('|', 1));
        }
        // The mode of the file is its own still, and so is the backup's.
        QCOMPARE(modeOf(file_), 0640);
        QCOMPARE(modeOf(r.backup), 0640);

        // The shape of a file made by this release's mkbase.
        {
            Database fresh;
            fresh.open(TRIVESTA_FIXTURE_DB, Settings::kDefaultPassword);
            QCOMPARE(shape(db), shape(fresh));
        }
        QCOMPARE(db.select("SELECT count(*) FROM main.sqlite_master WHERE name = 'temp_test'")
                     .rows.value(0)
                     .value(0)
                     .toInt(),
                 0);
        QCOMPARE(db.select("SELECT count(*) FROM test WHERE page IS NOT NULL")
                     .rows.value(0)
                     .value(0)
                     .toInt(),
                 0);
        // No administrator hash anywhere before: the default's.
        QVERIFY(PasswordHash::verify(metaValue(db, "admin_password_hash"), "tomatogreen"));
    }

    // The trainer tasks of the old file get the forms this release accepts for the same
    // command; a command the release does not ship stays compared word for word.
    void acceptedFormsFilled() {
        Database db;
        db.open(file_, Settings::kDefaultPassword);
        const ResultSet rs = db.select(
            "SELECT command, coalesce(accept, '') FROM commands WHERE command IN "
            "('uname -r', 'ls -a', 'pwd', 'sudo apt update') ORDER BY command");
        QStringList got;
        for (const auto& row : rs.rows) got << row[0].toString() + " => " + row[1].toString();
        QCOMPARE(got, (QStringList{"ls -a => --all=-a", "pwd => ", "sudo apt update => ",
                                   "uname -r => --kernel-release=-r"}));
    }

    // The first of two logins equal but for case keeps its key, the later one keeps none,
    // and the report (printed and written beside the file) names both.
    void duplicateLoginsReported() {
        Database db;
        db.open(file_, Settings::kDefaultPassword);
        const ResultSet keys = db.select("SELECT ID, login_key FROM accounts ORDER BY ID");
        QCOMPARE(keys.rows.size(), 3);
        QCOMPARE(keys.rows[0].value(1).toString(), QString("anna"));
        QCOMPARE(keys.rows[1].value(1).toString(), QString("иванов"));
        QVERIFY(keys.rows[2].value(1).isNull());
        const Migration::Report& r = Migration::lastReport();
        QCOMPARE(r.notes.size(), 1);
        QVERIFY2(r.notes[0].contains("«ИВАНОВ» (ID 4)") && r.notes[0].contains("«Иванов» (ID 2)"),
                 qPrintable(r.notes[0]));
        QFile log(r.logFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).trimmed(), r.notes[0]);
        QCOMPARE(modeOf(r.logFile), 0600);
        // From now on the file itself refuses a second "иванов".
        const QString err = errorOf([&] {
            db.exec("INSERT INTO accounts (Login, login_key) VALUES ('ИваноВ', :k)",
                    {{"k", LoginKey::fold("ИваноВ")}});
        });
        QVERIFY2(err.startsWith("Такой логин уже занят"), qPrintable(err));
    }

    // Ids are never given again, even after the newest account or question is deleted.
    void idsNotReused() {
        Database db;
        db.open(file_, Settings::kDefaultPassword);
        db.exec("INSERT INTO accounts (Login, login_key) VALUES ('new', 'new')");
        const qint64 id = db.lastInsertId();
        QCOMPARE(id, 5);
        db.exec("DELETE FROM accounts WHERE ID = 5");
        db.exec("INSERT INTO accounts (Login, login_key) VALUES ('new', 'new')");
        QCOMPARE(db.lastInsertId(), 6);
        const qint64 top = db.select("SELECT max(id_test) FROM test").rows[0][0].toLongLong();
        db.exec("DELETE FROM test WHERE id_test = :id", {{"id", top}});
        db.exec("INSERT INTO test (vopros_test) VALUES ('новый')");
        QCOMPARE(db.lastInsertId(), top + 1);
    }

    // A second open, in this process or another, finds the file current and changes nothing.
    void secondOpenDoesNothing() {
        {
            Database db;
            db.open(file_, Settings::kDefaultPassword);
        }
        const QByteArray once = digest(file_);
        const QByteArray backup = digest(file_ + ".bak-1");
        const QDateTime backupTime = QFileInfo(file_ + ".bak-1").lastModified();
        Database again;
        again.open(file_, Settings::kDefaultPassword);
        QCOMPARE(Migration::upgrade(again).from, Migration::kCurrentVersion);
        again.close();
        QCOMPARE(digest(file_), once);
        QCOMPARE(digest(file_ + ".bak-1"), backup);
        QCOMPARE(QFileInfo(file_ + ".bak-1").lastModified(), backupTime);
    }

    // A file of the release with the learning record but without the answer counts (2), or
    // with them in a rowid table beside an index on the answers' question (3), gets the
    // counts of this release, counted from the answers it holds, and keeps counting.
    void answerCountsMadeAgain_data() {
        QTest::addColumn<int>("from");
        QTest::newRow("version 2") << 2;
        QTest::newRow("version 3") << 3;
    }
    void answerCountsMadeAgain() {
        QFETCH(int, from);
        {
            Database db;
            db.open(file_, Settings::kDefaultPassword);
            for (const char* t : {"answer_counted", "answer_uncounted", "answer_recounted"})
                db.exec(QString("DROP TRIGGER %1").arg(t));
            db.exec("DROP TABLE answer_counts");
            // Both releases kept a sequence for the attempts' ids.
            db.exec("DROP TABLE attempts");
            db.exec(
                "CREATE TABLE attempts (id INTEGER PRIMARY KEY AUTOINCREMENT, account_id "
                "INTEGER NOT NULL REFERENCES accounts (ID) ON DELETE CASCADE, test INTEGER NOT "
                "NULL CHECK (test BETWEEN 1 AND 9), started_at TEXT CHECK (length(started_at) "
                "<= 40) CHECK (instr(CAST(started_at AS BLOB), x'00') = 0), finished_at TEXT "
                "CHECK (length(finished_at) <= 40) CHECK (instr(CAST(finished_at AS BLOB), "
                "x'00') = 0), right_count INTEGER NOT NULL, total INTEGER NOT NULL, mark "
                "INTEGER) STRICT");
            db.exec("CREATE INDEX attempts_account ON attempts (account_id, finished_at)");
            if (from == 3) {
                // As the release before wrote it; its triggers counted as they count now,
                // and a stale count shows that the step counts again from the answers.
                db.exec(
                    "CREATE TABLE answer_counts (question_id INTEGER NOT NULL, chosen TEXT "
                    "NOT NULL, correct TEXT NOT NULL, n INTEGER NOT NULL, PRIMARY KEY "
                    "(question_id, chosen, correct)) STRICT");
                db.exec("INSERT INTO answer_counts VALUES (99, 'A', 'B', 7)");
                db.exec("CREATE INDEX attempt_answers_question ON attempt_answers (question_id)");
            }
            db.exec("UPDATE meta SET value = :v WHERE key = 'schema_version'",
                    {{"v", QString::number(from)}});
            db.exec(
                "INSERT INTO attempts (id, account_id, test, finished_at, right_count, total, "
                "mark) VALUES (1, 1, 3, '2026-12-01T10:00:00Z', 7, 10, 70)");
            db.exec(
                "INSERT INTO attempt_answers (attempt_id, position, question_id, chosen, "
                "correct) VALUES (1, 1, 5, 'B', 'C'), (1, 2, 5, 'B', 'C'), (1, 3, 6, NULL, "
                "'A'), (1, 4, NULL, 'A', 'A')");
        }
        Database db;
        db.open(file_, Settings::kDefaultPassword);
        QCOMPARE(Migration::lastReport().from, from);
        QCOMPARE(Migration::lastReport().backup, file_ + ".bak-" + QString::number(from));
        QCOMPARE(Migration::version(db), Migration::kCurrentVersion);
        {
            Database fresh;
            fresh.open(TRIVESTA_FIXTURE_DB, Settings::kDefaultPassword);
            QCOMPARE(shape(db), shape(fresh));
        }
        const auto counts = [&db] {
            QStringList out;
            for (const auto& r : db.select("SELECT question_id, chosen, correct, n FROM "
                                           "answer_counts ORDER BY 1, 2")
                                     .rows)
                out << QString("%1:%2%3=%4")
                           .arg(r[0].toInt())
                           .arg(r[1].toString(), r[2].toString())
                           .arg(r[3].toInt());
            return out;
        };
        QCOMPARE(counts(), (QStringList{"5:BC=2", "6:A=1"}));
        QCOMPARE(db.select("SELECT count(*) FROM attempt_answers").rows[0][0].toInt(), 4);
        QCOMPARE(db.select("SELECT id, account_id, test, finished_at, right_count, total, mark "
                           "FROM attempts")
                     .rows,
                 (QVector<QVector<QVariant>>{{qint64(1), qint64(1), qint64(3),
                                              QString("2026-12-01T10:00:00Z"), qint64(7),
                                              qint64(10), qint64(70)}}));
        // Counted on from now: a new answer, a changed one, and the attempt deleted with
        // its learner.
        db.exec(
            "INSERT INTO attempt_answers (attempt_id, position, question_id, chosen, "
            "correct) VALUES (1, 5, 6, 'D', 'A')");
        db.exec("UPDATE attempt_answers SET chosen = 'C' WHERE position = 2");
        QCOMPARE(counts(), (QStringList{"5:BC=1", "5:CC=1", "6:A=1", "6:DA=1"}));
        db.exec("DELETE FROM accounts WHERE ID = 1");
        QCOMPARE(db.select("SELECT count(*) FROM attempts").rows[0][0].toInt(), 0);
        QCOMPARE(counts(), QStringList{});
    }

    // A file of version 5 gains the list of the teacher's temporary passwords, empty, and
    // loses nothing; a deleted account takes its entry with it.
    void temporaryPasswordsAddedToVersion5() {
        QStringList before;
        {
            Database db;
            db.open(file_, Settings::kDefaultPassword);
            db.exec("DROP TABLE temporary_passwords");
            db.exec("UPDATE meta SET value = '5' WHERE key = 'schema_version'");
            before = dump(db, "accounts", columns(db, "accounts"));
        }
        Database db;
        db.open(file_, Settings::kDefaultPassword);
        QCOMPARE(Migration::lastReport().from, 5);
        QCOMPARE(Migration::version(db), Migration::kCurrentVersion);
        {
            Database fresh;
            fresh.open(TRIVESTA_FIXTURE_DB, Settings::kDefaultPassword);
            QCOMPARE(shape(db), shape(fresh));
        }
        QCOMPARE(dump(db, "accounts", columns(db, "accounts")), before);
        QCOMPARE(db.select("SELECT count(*) FROM temporary_passwords").rows[0][0].toInt(), 0);
        db.exec("INSERT INTO temporary_passwords (account_id) VALUES (1)");
        QVERIFY_THROWS_EXCEPTION(
            DbError, db.exec("INSERT INTO temporary_passwords (account_id) VALUES (999)"));
        db.exec("DELETE FROM accounts WHERE ID = 1");
        QCOMPARE(db.select("SELECT count(*) FROM temporary_passwords").rows[0][0].toInt(), 0);
    }

    // A file of the release before this one (4) gains the question's place on its page,
    // empty for every question it holds, with the checks of a new file, and the learners'
    // reading settings (none yet), and loses nothing.
    void anchorAddedToVersion4() {
        QStringList before;
        {
            Database db;
            db.open(file_, Settings::kDefaultPassword);
            db.exec("ALTER TABLE test DROP COLUMN anchor");
            db.exec("DROP TABLE learner_prefs");
            db.exec("UPDATE test SET page = 12 WHERE id_test = 3");
            db.exec("UPDATE meta SET value = '4' WHERE key = 'schema_version'");
            before = dump(db, "test", columns(db, "test"));
        }
        Database db;
        db.open(file_, Settings::kDefaultPassword);
        QCOMPARE(Migration::lastReport().from, 4);
        QCOMPARE(Migration::version(db), Migration::kCurrentVersion);
        {
            Database fresh;
            fresh.open(TRIVESTA_FIXTURE_DB, Settings::kDefaultPassword);
            QCOMPARE(shape(db), shape(fresh));
        }
        QStringList kept = columns(db, "test");
        kept.removeAll("anchor");
        QCOMPARE(dump(db, "test", kept), before);
        QCOMPARE(db.select("SELECT count(*) FROM test WHERE anchor <> ''").rows[0][0].toInt(), 0);
        db.exec("UPDATE test SET anchor = 'kernel' WHERE id_test = 3");
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec("UPDATE test SET anchor = :a WHERE id_test = 3",
                                                  {{"a", QString(101, 'x')}}));
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec("UPDATE test SET anchor = NULL"));
        QCOMPARE(db.select("SELECT count(*) FROM learner_prefs").rows[0][0].toInt(), 0);
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 db.exec("INSERT INTO learner_prefs (account_id, zoom) VALUES "
                                         "((SELECT min(ID) FROM accounts), 1000)"));
    }

    // A file of the release before this one (4) gets the forms this release accepts for a
    // command it ships, in place of the ones it had; its own commands stay as they are; the
    // tasks it lacks come after its own, each once, so the trainer asks all of this release's.
    void formsRenewedFromVersion4() {
        {
            // As the release before left it: its tasks only, the old forms of rm, and a task
            // of the teacher's own that differs from a shipped one only in letter case.
            Database db;
            db.open(file_, Settings::kDefaultPassword);
            db.exec("DELETE FROM commands WHERE command IN ('umask', 'lsmod', 'ip route')");
            db.exec("UPDATE commands SET accept = 'flags=r' WHERE command = 'rm -r docs-backup'");
            db.exec(
                "INSERT INTO commands (id, command, discription, accept) VALUES (900, 'RM -R "
                "docs-backup', 'Своё задание', 'flags=R')");
            db.exec("UPDATE meta SET value = '4' WHERE key = 'schema_version'");
        }
        Database db;
        db.open(file_, Settings::kDefaultPassword);
        QCOMPARE(Migration::lastReport().from, 4);
        const auto text = [&db](const QString& sql) {
            return db.select(sql).rows.value(0).value(0).toString();
        };
        QCOMPARE(text("SELECT accept FROM commands WHERE command = 'rm -r docs-backup'"),
                 QString("flags=r same=Rr extra=f --recursive=-r"));
        QCOMPARE(text("SELECT accept FROM commands WHERE id = 900"), QString("flags=R"));
        // The three it lacked come back after the file's own ids, in the order of the release,
        // and no task is there twice.
        QCOMPARE(text("SELECT group_concat(command, '|') FROM (SELECT command FROM commands "
                      "WHERE id > 900 ORDER BY id)")
                     .split('|'),
                 (QStringList{"ip route", "umask", "lsmod"}));
        QCOMPARE(text("SELECT count(*) FROM (SELECT command FROM commands GROUP BY command "
                      "COLLATE BINARY HAVING count(*) > 1)"),
                 QString("0"));
    }

    // A file of this edition's first form (5) gets the discrimination's sums beside its
    // counts, counted from every answer it holds, folded or not; nothing else changes.
    void version5GainsCountSums() {
        QStringList answers;
        {
            Database db;
            db.open(file_, Settings::kDefaultPassword);
            for (const char* t : {"answer_counted", "answer_uncounted", "answer_recounted",
                                  "attempt_uncounted", "attempt_recounted"})
                db.exec(QString("DROP TRIGGER %1").arg(t));
            db.exec("DROP TABLE answer_counts");
            db.exec(
                "CREATE TABLE answer_counts (question_id INTEGER NOT NULL, chosen TEXT NOT "
                "NULL, correct TEXT NOT NULL, n INTEGER NOT NULL, PRIMARY KEY (question_id, "
                "chosen, correct)) STRICT, WITHOUT ROWID");
            db.exec("UPDATE meta SET value = '5' WHERE key = 'schema_version'");
            db.exec(
                "INSERT INTO attempts (id, account_id, test, finished_at, right_count, total) "
                "VALUES (1, 1, 1, '2026-12-01T10:00:00Z', 1, 3), (2, 1, 1, "
                "'2026-12-02T10:00:00Z', 2, 2)");
            db.exec(
                "INSERT INTO attempt_answers (attempt_id, position, question_id, chosen, "
                "correct) VALUES (1, 1, 5, 'B', 'C'), (1, 2, 6, 'A', 'A'), (1, 3, 7, NULL, "
                "'D'), (2, 1, 5, 'C', 'C'), (2, 2, 6, 'A', 'A')");
            // The first attempt folded, the second still waiting.
            db.exec(
                "INSERT INTO answer_counts VALUES (5, 'B', 'C', 1), (6, 'A', 'A', 1), "
                "(7, '', 'D', 1)");
            db.exec("UPDATE meta SET value = '1' WHERE key = 'answers_counted_through'");
            answers = dump(db, "attempt_answers", columns(db, "attempt_answers"));
        }
        Database db;
        db.open(file_, Settings::kDefaultPassword);
        QCOMPARE(Migration::lastReport().from, 5);
        QCOMPARE(Migration::lastReport().backup, file_ + ".bak-5");
        QCOMPARE(Migration::version(db), Migration::kCurrentVersion);
        {
            Database fresh;
            fresh.open(TRIVESTA_FIXTURE_DB, Settings::kDefaultPassword);
            QCOMPARE(shape(db), shape(fresh));
        }
        QCOMPARE(dump(db, "attempt_answers", columns(db, "attempt_answers")), answers);
        QStringList kept;
        for (const auto& r : db.select("SELECT question_id, chosen, correct, n, rc_sum, "
                                       "rc_squares FROM answer_counts ORDER BY 1, 2")
                                 .rows)
            kept << QString("%1:%2%3=%4/%5/%6")
                        .arg(r[0].toInt())
                        .arg(r[1].toString(), r[2].toString())
                        .arg(r[3].toInt())
                        .arg(r[4].toInt())
                        .arg(r[5].toInt());
        QCOMPARE(kept, (QStringList{"5:BC=1/1/1", "5:CC=1/2/4", "6:AA=2/3/5", "7:D=1/1/1"}));
        // And they keep following: a learner deleted takes their answers out.
        db.exec("DELETE FROM accounts WHERE ID = 1");
        QCOMPARE(db.select("SELECT count(*) FROM answer_counts").rows[0][0].toInt(), 0);
    }

    // A file of the second edition (version 4) gains the spaced review's tables with their
    // indexes and keeps its record; the mistakes of an attempt it held can be queued.
    void version4GainsReview() {
        {
            Database db;
            db.open(file_, Settings::kDefaultPassword);
            db.exec("DROP TABLE review_log");
            db.exec("DROP TABLE review_items");
            db.exec("UPDATE meta SET value = '4' WHERE key = 'schema_version'");
            db.exec(
                "INSERT INTO attempts (id, account_id, test, finished_at, right_count, total) "
                "VALUES (1, 1, 1, '2026-12-01T10:00:00Z', 1, 3)");
            db.exec(
                "INSERT INTO attempt_answers (attempt_id, position, question_id, chosen, "
                "correct) VALUES (1, 1, 5, 'B', 'C'), (1, 2, 6, 'A', 'A'), (1, 3, 7, NULL, 'D')");
            db.exec(
                "INSERT INTO trainer_games (account_id, played_at, \"right\", wrong, score) "
                "VALUES (1, '2026-12-01T11:00:00Z', 3, 1, 2)");
        }
        Database db;
        db.open(file_, Settings::kDefaultPassword);
        QCOMPARE(Migration::lastReport().from, 4);
        QCOMPARE(Migration::version(db), Migration::kCurrentVersion);
        {
            Database fresh;
            fresh.open(TRIVESTA_FIXTURE_DB, Settings::kDefaultPassword);
            QCOMPARE(shape(db), shape(fresh));
        }
        QCOMPARE(db.select("SELECT count(*) FROM attempt_answers").rows[0][0].toInt(), 3);
        QCOMPARE(db.select("SELECT score FROM trainer_games").rows[0][0].toInt(), 2);
        const QDateTime now = QDateTime::fromString("2026-12-02T09:00:00Z", Qt::ISODate);
        Repetition::addAttemptMistakes(db, 1, 1, now);
        QCOMPARE(db.select("SELECT question_id FROM review_items ORDER BY question_id").rows,
                 (QVector<QVector<QVariant>>{{qint64(5)}, {qint64(7)}}));
    }

    // A hash set in the settings becomes the database's; a plain password there is no hash.
    void settingsHashTaken() {
        {
            // As the older release wrote it into the settings.
            QSettings ini(Settings::fileName(), QSettings::IniFormat);
            ini.setValue("admin/password_hash", PasswordHash::make("Учитель-7"));
        }
        Database db;
        db.open(file_, Settings::kDefaultPassword);
        const QString hash = metaValue(db, "admin_password_hash");
        QVERIFY(PasswordHash::verify(hash, "Учитель-7"));
        QVERIFY(!PasswordHash::verify(hash, "tomatogreen"));
    }

    // A value the first release let through with a NUL is cut to what the limit allows and
    // named in the report, so that the rebuild keeps the row.
    void nulValueCutAndReported() {
        {
            Database old;
            old.openForBuild(file_);
            old.exec("UPDATE accounts SET Name = :n WHERE ID = 1",
                     {{"n", QString("Ан") + QChar(0) + QString(500, u'я')}});
        }
        Database db;
        db.open(file_, Settings::kDefaultPassword);
        const QString name =
            db.select("SELECT Name FROM accounts WHERE ID = 1").rows[0][0].toString();
        QCOMPARE(name, "Ан" + QString(98, u'я'));
        QVERIFY(Migration::lastReport().notes.join('\n').contains("запись ID = 1: в столбце Name"));
        // And no new NUL goes in.
        const QString err = errorOf([&] {
            db.exec("UPDATE accounts SET Surname = :s WHERE ID = 1",
                    {{"s", QString("a") + QChar(0) + "b"}});
        });
        QVERIFY2(err.startsWith("Недопустимый знак (NUL) в поле «Фамилия»"), qPrintable(err));
    }

    // A file of a newer release is not touched.
    void newerVersionRefused() {
        {
            Database db;
            db.open(file_, Settings::kDefaultPassword);
            db.exec("UPDATE meta SET value = :v WHERE key = 'schema_version'",
                    {{"v", QString::number(Migration::kCurrentVersion + 1)}});
        }
        const QByteArray before = digest(file_);
        Database db;
        const QString err = errorOf([&] { db.open(file_, Settings::kDefaultPassword); });
        QVERIFY2(err.contains("более новой версией программы"), qPrintable(err));
        QVERIFY(!db.isOpen());
        QCOMPARE(digest(file_), before);
    }

    // A read-only file, a folder where the backup cannot be made, a full disk: the old file
    // is as it was, no backup is left half-made, and the error says what happened.
    void readOnlyFile() {
        const QByteArray before = digest(file_);
        ReadOnly ro(file_);
        if (!ro.ok()) QSKIP("this machine cannot make a file read-only for this user");
        Database db;
        const QString err = errorOf([&] { db.open(file_, Settings::kDefaultPassword); });
        QVERIFY2(err.contains("только для чтения") && err.contains("Файл не изменён"),
                 qPrintable(err));
        QCOMPARE(digest(file_), before);
        QVERIFY(!QFile::exists(file_ + ".bak-1"));
    }
    void readOnlyFolder() {
        const QByteArray before = digest(file_);
        ReadOnlyFolder ro(dir_.path());
        if (!ro.ok()) QSKIP("this machine cannot make a folder read-only for this user");
        Database db;
        const QString err = errorOf([&] { db.open(file_, Settings::kDefaultPassword); });
        QVERIFY2(err.contains("резервную копию") && err.contains("Файл не изменён"),
                 qPrintable(err));
        QCOMPARE(digest(file_), before);
        QVERIFY(!QFile::exists(file_ + ".bak-1"));
    }
    void fullDisk_data() {
        QTest::addColumn<qint64>("room");
        // No room for the backup; room for the backup but not for the rebuild's journal.
        QTest::newRow("backup") << qint64(0);
        QTest::newRow("rebuild") << qint64(QFileInfo(kV1).size() + qint64(16) * 1024);
    }
    void fullDisk() {
        QFETCH(qint64, room);
        FullDisk disk(kV1, room + qint64(256) * 1024);
        if (!disk.ok())
            QSKIP("mounting a small file system needs root; the full-disk case is not run");
        disk.leave(room);
        const QByteArray before = digest(disk.file());
        Database db;
        const QString err = errorOf([&] { db.open(disk.file(), Settings::kDefaultPassword); });
        QVERIFY2(err.contains("нет места") && err.contains("Файл не изменён"), qPrintable(err));
        QCOMPARE(digest(disk.file()), before);
        QVERIFY(!QFile::exists(disk.file() + "-journal"));
        Database old;
        old.openForBuild(disk.file());
        QCOMPARE(old.select("PRAGMA integrity_check").rows.value(0).value(0).toString(),
                 QString("ok"));
        QVERIFY(old.select("SELECT 1 FROM meta WHERE key = 'schema_version'").rows.isEmpty());
        old.close();
        // With room again the same file upgrades.
        disk.makeRoom();
        Database later;
        later.open(disk.file(), Settings::kDefaultPassword);
        QCOMPARE(Migration::version(later), Migration::kCurrentVersion);
    }

    // The program itself: an old file upgrades at start-up and the learner signs in with
    // her marks; a file that cannot be upgraded gives the start-up error box saying so.
    void programUpgradesAtStart() {
        TestEnv env;
        QVERIFY(copyV1(env.dbFile()));
        env.start();
        QVERIFY2(env.boxes.isEmpty(), qPrintable(env.boxes.value(0).text));
        QVERIFY(QFile::exists(env.dbFile() + ".bak-1"));
        Authorization->sEdit1->setText("anna");
        Authorization->sEdit2->setText("secret1");
        click(Authorization->sButton1);
        QVERIFY2(env.boxes.isEmpty(), qPrintable(env.boxes.value(0).text));
        QVERIFY(Book->isVisible());
        QCOMPARE(Session::current().user.user_id, 1);
        QCOMPARE(Session::current().user.progress, 4);
    }
    void programShowsFailure() {
        TestEnv env;
        QVERIFY(copyV1(env.dbFile()));
        const QByteArray before = digest(env.dbFile());
        ReadOnly ro(env.dbFile());
        if (!ro.ok()) QSKIP("this machine cannot make a file read-only for this user");
        env.start();
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
        QCOMPARE(env.boxes[0].caption, QString("Тривеста"));
        QVERIFY2(env.boxes[0].text.contains("Файл не изменён"), qPrintable(env.boxes[0].text));
        QVERIFY(!DM->accounts->Active());
        QCOMPARE(digest(env.dbFile()), before);
    }
};

TRIVESTA_TEST_MAIN(UpgradeTest)
#include "tst_upgrade.moc"
