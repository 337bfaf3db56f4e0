// A real PostgreSQL server for the tests: started on first use in a temporary folder, run by
// an unprivileged user, on a free loopback port, with the fixture database as a template;
// stopped when the test program ends.
#pragma once

#include <QString>
#include <QTemporaryDir>

class PgServer {
public:
    // True when TRIVESTA_TEST_BACKEND=postgresql: the tests run on the server.
    static bool selected();
    static PgServer& instance();  // starts the server (fails the test program if it cannot)

    QString conninfo(const QString& database) const;  // owner role, no password in it
    QString password() const { return password_; }
    // The learners' computers' role: it may only register.
    QString learnerConninfo(const QString& database) const;
    // A learner's own role, as the program signs in with it.
    QString roleConninfo(const QString& database, const QString& role) const;
    // The cluster's superuser: only for setting up and for faults, never for the program.
    QString superConninfo(const QString& database) const;
    QString learnerPassword() const { return "learner-pw"; }
    int port() const { return port_; }

    // A fresh database copied from the fixture; its name.
    QString createDatabase();
    // An empty database of the owner role, as `createdb -O trivesta` makes one; its name.
    QString createEmptyDatabase();

    // For the fault tests: stop the server at once, and start it again on the same port.
    void stop();
    void start();
    // Ends every connection of a database, as a network drop would.
    void dropConnections(const QString& database);

    ~PgServer();

private:
    PgServer();
    void run(const QStringList& command, bool asOwner = true);
    QString bin(const QString& tool) const;

    QTemporaryDir dir_;
    QString data_, user_, password_ = "owner-pw";
    int port_ = 0;
    bool running_ = false;
    int databases_ = 0;
};
