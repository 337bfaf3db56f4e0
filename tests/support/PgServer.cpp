// The tests' own PostgreSQL 15: initdb and pg_ctl as an unprivileged user (through runuser
// when the tests run as root), loopback only, and the fixture database built by mkbase.
// The cluster's superuser only sets the roles up as README does; the program's owner role
// is an ordinary one with CREATEROLE, so every test sees what a school's server allows.
#include "PgServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "data/Database.h"
#include "data/PgConnection.h"

namespace {
int freePort() {
    // The port the system gives a loopback socket bound to port 0.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        qFatal("no free local port");
    close(fd);
    return ntohs(a.sin_port);
}
}  // namespace

bool PgServer::selected() {
    return qEnvironmentVariable("TRIVESTA_TEST_BACKEND") == "postgresql";
}

PgServer& PgServer::instance() {
    static PgServer server;
    return server;
}

QString PgServer::bin(const QString& tool) const {
    const QString dir = qEnvironmentVariable("TRIVESTA_PG_BINDIR", "/usr/lib/postgresql/15/bin");
    return dir + "/" + tool;
}

void PgServer::run(const QStringList& command, bool asOwner) {
    QStringList args = command;
    QString program = args.takeFirst();
    // The server refuses to run as root; the folder's owner runs it instead.
    if (asOwner && geteuid() == 0) {
        args = QStringList{"-u", user_, "--", program} + args;
        program = "runuser";
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("%s %s failed: %s", qPrintable(program), qPrintable(args.join(' ')),
               p.readAll().constData());
}

PgServer::PgServer() {
    if (!dir_.isValid()) qFatal("no temporary folder for the server");
    data_ = dir_.filePath("data");
    user_ = qEnvironmentVariable("USER");
    if (geteuid() == 0) {
        // A user without a login of its own: the server's package user, else nobody.
        user_ = getpwnam("postgres") ? "postgres" : "nobody";
        const passwd* pw = getpwnam(qPrintable(user_));
        if (!pw || chown(QFile::encodeName(dir_.path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
            qFatal("cannot give the server folder to %s", qPrintable(user_));
    }
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::ExeOther);
    const QString pwfile = dir_.filePath("pw");
    {
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(pwfile));
        f.write(password_.toUtf8() + "\n");
    }
    if (geteuid() == 0) {
        const passwd* pw = getpwnam(qPrintable(user_));
        if (chown(QFile::encodeName(pwfile).constData(), pw->pw_uid, pw->pw_gid) != 0)
            qFatal("cannot give the password file to %s", qPrintable(user_));
    }
    run({bin("initdb"), "-D", data_, "-U", "pgsuper", "--pwfile=" + pwfile, "-A", "scram-sha-256",
         "-E", "UTF8", "--locale=C.UTF-8", "--no-sync", "--no-instructions"});
    QFile::remove(pwfile);
    port_ = freePort();
    start();

    // The fixture once, as a template every test copies in a few milliseconds.
    Database admin;
    admin.openServerForBuild(superConninfo("postgres"), password_);
    admin.exec("CREATE ROLE trivesta LOGIN CREATEROLE PASSWORD 'owner-pw'");
    // As README has it: mkbase gives the learners' computers' role its password and keeps it.
    admin.exec("CREATE ROLE trivesta_learner LOGIN");
    admin.exec("CREATE DATABASE fixture OWNER trivesta");
    admin.close();
    QProcess mk;
    mk.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", password_);
    env.insert("TRIVESTA_LEARNER_PASSWORD", learnerPassword());
    mk.setProcessEnvironment(env);
    const QString source = QStringLiteral(TRIVESTA_SOURCE_DIR);
    mk.start(TRIVESTA_MKBASE, {"--schema", source + "/data/schema-postgresql.sql", "--seed",
                               source + "/tests/fixture", "--postgresql", conninfo("fixture"),
                               "--learner-role", "trivesta_learner"});
    if (!mk.waitForFinished(120000) || mk.exitCode() != 0)
        qFatal("mkbase --postgresql failed: %s", mk.readAll().constData());
}

PgServer::~PgServer() {
    stop();
}

void PgServer::start() {
    if (running_) return;
    run({bin("pg_ctl"), "-D", data_, "-l", dir_.filePath("log"), "-w", "-o",
         QString("-c listen_addresses=127.0.0.1 -p %1 -c unix_socket_directories='' -c fsync=off "
                 "-c full_page_writes=off -c max_connections=120 "
                 "-c shared_preload_libraries=auth_delay -c auth_delay.milliseconds=200")
             .arg(port_),
         "start"});
    running_ = true;
}

void PgServer::stop() {
    if (!running_) return;
    running_ = false;
    run({bin("pg_ctl"), "-D", data_, "-m", "immediate", "-w", "stop"});
}

QString PgServer::conninfo(const QString& database) const {
    return QString("host=127.0.0.1 port=%1 dbname=%2 user=trivesta sslmode=disable")
        .arg(port_)
        .arg(PgConnection::quoteValue(database));
}

QString PgServer::superConninfo(const QString& database) const {
    return QString("host=127.0.0.1 port=%1 dbname=%2 user=pgsuper sslmode=disable")
        .arg(port_)
        .arg(PgConnection::quoteValue(database));
}

QString PgServer::learnerConninfo(const QString& database) const {
    return QString("host=127.0.0.1 port=%1 dbname=%2 user=trivesta_learner sslmode=disable")
        .arg(port_)
        .arg(PgConnection::quoteValue(database));
}

QString PgServer::roleConninfo(const QString& database, const QString& role) const {
    return QString("host=127.0.0.1 port=%1 dbname=%2 user=%3 sslmode=disable")
        .arg(port_)
        .arg(PgConnection::quoteValue(database), PgConnection::quoteValue(role));
}

QString PgServer::createDatabase() {
    QString name = QString("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++databases_);
    Database admin;
    admin.openServerForBuild(superConninfo("postgres"), password_);
    admin.exec("CREATE DATABASE " + name + " TEMPLATE fixture OWNER trivesta");
    // A copy keeps the tables' grants but not the database's own, which mkbase set.
    Database owner;
    owner.openServerForBuild(conninfo(name), password_);
    owner.execScript(QString("REVOKE TEMP ON DATABASE %1 FROM PUBLIC; GRANT TEMP ON DATABASE %1 "
                             "TO trivesta_learners")
                         .arg(name));
    return name;
}

QString PgServer::createEmptyDatabase() {
    QString name = QString("e%1_%2").arg(QCoreApplication::applicationPid()).arg(++databases_);
    Database admin;
    admin.openServerForBuild(superConninfo("postgres"), password_);
    admin.exec("CREATE DATABASE " + name + " OWNER trivesta");
    return name;
}

void PgServer::dropConnections(const QString& database) {
    Database admin;
    admin.openServerForBuild(superConninfo("postgres"), password_);
    admin.select(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = :d AND "
        "pid <> pg_backend_pid()",
        {{"d", database}});
}
