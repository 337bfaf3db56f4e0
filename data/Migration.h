// Upgrades of base.MDB: the schema version kept in meta, and the steps that bring a file of
// an earlier release up to this one in place, after a backup copy beside it.
#pragma once

#include <QString>
#include <QStringList>

class Database;

namespace Migration {
inline constexpr int kCurrentVersion = 6;

// What an upgrade did: from == to when the file was current already.
struct Report {
    int from = kCurrentVersion;
    int to = kCurrentVersion;
    QString backup;     // the copy made before any change
    QStringList notes;  // what the administrator should know (duplicate logins, cut values)
    QString logFile;    // where the notes were written, beside the database
};

// The file's schema version: 1 when meta holds none (the first release wrote none).
int version(Database& db);

// Brings an open file to kCurrentVersion: a backup copy "<file>.bak-<old version>", then
// every step in one transaction. On failure the file is as it was and the error says so.
Report upgrade(Database& db);

// The report of the last upgrade that changed a file in this process (for tools and tests).
const Report& lastReport();

// The schema of new files, as compiled into the program.
QString schemaText();
}  // namespace Migration
