// The test fixture: a private copy of the fixture database and settings, the real start-up
// routine, and a responder that records and answers every box.
#include "TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include "PgServer.h"
#include "admin/NewPassword.h"
#include "admin/Unit10.h"
#include "app/Startup.h"
#include "data/LoginKey.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "textbook/BookSearch.h"
#include "textbook/Unit7.h"
#include "textbook/WebViewer.h"
#include "ui/Session.h"
#include "ui/Windows.h"

TestEnv::TestEnv(bool realViewer) {
    QVERIFY2(dir_.isValid(), "no temporary folder");
    QFile::remove(dbFile());
    if (!QFile::copy(TRIVESTA_FIXTURE_DB, dbFile()))
        qFatal("cannot copy the fixture database %s", TRIVESTA_FIXTURE_DB);
    QFile(dbFile()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    TDM::setDatabaseFolderForTests(dir_.path());
    Settings::setFileForTests(dir_.filePath("trivesta.ini"));
    TWebViewer::setRecordOnly(!realViewer);
    if (PgServer::selected()) {
        // The same start-up, pointed by the settings at a fresh database on the test server.
        PgServer& server = PgServer::instance();
        serverDb_ = server.createDatabase();
        QSettings s(Settings::fileName(), QSettings::IniFormat);
        s.setValue("database/backend", "postgresql");
        s.setValue("database/host", "127.0.0.1");
        s.setValue("database/port", server.port());
        s.setValue("database/name", serverDb_);
        s.setValue("database/user", "trivesta");
        s.setValue("database/password", server.password());
        s.sync();
        QFile::setPermissions(Settings::fileName(), QFile::ReadOwner | QFile::WriteOwner);
    }
    Msg::setResponder([this](const Msg::Box& b) {
        boxes << b;
        if (onBox) onBox(b);
        return answers.isEmpty() ? 0 : answers.dequeue();
    });
}

TestEnv::~TestEnv() {
    if (started_) Startup::destroyAll();
    db_.reset();
    path.clear();
    page = 0;
    exam_mode = false;
    Msg::setResponder({});
    TDM::setDatabaseFolderForTests(QString());
}

void TestEnv::start() {
    Startup::createAll();
    started_ = true;
    path = contentRoot();
}

void TestEnv::startAsProgram() {
    Startup::createStart();
    started_ = true;
    path = contentRoot();
}

QString TestEnv::dbFile() const {
    return dir_.filePath("base.MDB");
}

QString TestEnv::contentRoot() const {
    return QStringLiteral(TRIVESTA_SOURCE_DIR);
}

Database& TestEnv::db() {
    if (!db_) {
        db_ = std::make_unique<Database>();
        if (onServer())
            db_->openServer(PgServer::instance().conninfo(serverDb_),
                            PgServer::instance().password());
        else
            db_->open(dbFile(), Settings::databasePassword());
    }
    return *db_;
}

void TestEnv::connect(Database& other) const {
    if (onServer())
        other.openServer(PgServer::instance().conninfo(serverDb_), PgServer::instance().password());
    else
        other.open(dbFile(), Settings::databasePassword());
}

// The test in progress is a temporary table of the program's own connection: only there
// can a test see it.
Database& TestEnv::db(const QString& statement) {
    if (!statement.contains("temp_test", Qt::CaseInsensitive)) return db();
    if (DM && DM->ADOConnection_base.isOpen()) return DM->ADOConnection_base;
    return testConnection ? *testConnection : db();
}

void TestEnv::sql(const QString& statement, const QVariantMap& params) {
    db(statement).exec(statement, params);
}

QVariant TestEnv::scalar(const QString& statement, const QVariantMap& params) {
    const ResultSet r = db(statement).select(statement, params);
    if (r.rows.isEmpty() || r.rows.first().isEmpty()) return {};
    return r.rows.first().first();
}

QList<QVariantMap> TestEnv::rows(const QString& statement, const QVariantMap& params) {
    const ResultSet r = db(statement).select(statement, params);
    QList<QVariantMap> out;
    for (const auto& row : r.rows) {
        QVariantMap m;
        for (int i = 0; i < r.columns.size() && i < row.size(); ++i) m[r.columns[i]] = row[i];
        out << m;
    }
    return out;
}

void TestEnv::refuse(const QString& name, const QString& event, const QString& message,
                     const QString& when) {
    if (onServer()) {
        sql(QString("CREATE FUNCTION %1_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                    "$$BEGIN RAISE EXCEPTION '%2'; END$$")
                .arg(name, message));
        sql(QString("CREATE TRIGGER %1 %2 FOR EACH ROW %3 EXECUTE FUNCTION %1_refuse()")
                .arg(name, event, when.isEmpty() ? QString() : "WHEN (" + when + ")"));
    } else {
        sql(QString("CREATE TRIGGER %1 %2 %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                .arg(name, event, when.isEmpty() ? QString() : "WHEN " + when, message));
    }
}

int TestEnv::addAccount(const QString& login, const QString& password, int progress,
                        const QString& name, const QString& surname, const QString& group) {
    db().exec(
        "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress, login_key) "
        "VALUES (:name, :surname, :grp, :login, :password, :progress, :key)",
        {{"key", LoginKey::fold(login)},
         {"name", name},
         {"surname", surname},
         {"grp", group},
         {"login", login},
         {"password", PasswordHash::make(password)},
         {"progress", progress}});
    return int(db().lastInsertId());
}

void click(QAbstractButton* b) {
    QVERIFY2(b, "no such button");
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
}

QWidget* windowNamed(const QString& name) {
    for (int i = 0; i < int(Win::Count); ++i)
        if (QWidget* w = Windows::get(Win(i)); w && w->objectName() == name) return w;
    if (name == "BookSearch") return Book->searchWindow();
    // The learner's review and history are made when first asked for.
    if (name == "Review") click(Book->sButton10);
    if (name == "History") Windows::ask(Windows::requests().showHistory);
    if (name == "Repetition") Windows::ask(Windows::requests().showRepetition);
    if (name == "Statistics") testredaktor->sButton6Click();
    if (name == "ClassWindow") testredaktor->sButton10Click();
    if (name == "NewPassword") {
        auto* d = new TNewPassword("Сменить пароль администратора", true, testredaktor);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
        return d;
    }
    for (QWidget* w : QApplication::allWidgets())
        if (w->isWindow() && w->objectName() == name) return w;
    return nullptr;
}
