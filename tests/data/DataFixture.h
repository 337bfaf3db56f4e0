// A private copy of the fixture database, a connection to it through the data layer, and a
// second raw connection for arranging and checking what the datasets wrote.
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Settings.h"
#include "support/PgServer.h"

class DataFixture {
public:
    DataFixture() {
        file = dir.filePath("base.MDB");
        if (!QFile::copy(TRIVESTA_FIXTURE_DB, file)) qFatal("cannot copy %s", TRIVESTA_FIXTURE_DB);
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (PgServer::selected()) {
            PgServer& server = PgServer::instance();
            serverDb = server.createDatabase();
            db.openServer(server.conninfo(serverDb), server.password());
            raw.openServer(server.conninfo(serverDb), server.password());
            return;
        }
        db.open(file, Settings::kDefaultPassword);
        raw.open(file, Settings::kDefaultPassword);
    }

    // temp_test is private to the datasets' connection; everything else is read apart.
    Database& conn(const QString& sql) { return sql.contains("temp_test") ? db : raw; }
    QVariant scalar(const QString& sql, const QVariantMap& params = {}) {
        ResultSet rs = conn(sql).select(sql, params);
        return rs.rows.isEmpty() ? QVariant() : rs.rows.first().value(0);
    }
    // "SELECT <the stored type of expr>", in each backend's words ("text", "integer"/"bigint").
    QString typeOf(const QString& expr) const {
        return serverDb.isEmpty() ? "SELECT typeof(" + expr + ")"
                                  : "SELECT pg_typeof(" + expr + ")::text";
    }
    qint64 count(const QString& table) {
        return scalar("SELECT count(*) FROM " + table).toLongLong();
    }
    qint64 addAccount(const QString& login, const QString& name = "Иван") {
        raw.exec(
            "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password) VALUES (:n, "
            "'Петров', 'ИТ-11', :l, 'x')",
            {{"n", name}, {"l", login}});
        return raw.lastInsertId();
    }

    QTemporaryDir dir;
    QString file;
    QString serverDb;  // the test's database on the server backend
    Database db;       // the one the datasets use
    Database raw;      // arranging and checking
};
