// trivesta-migrate: opens a base.MDB, which upgrades a file of an earlier release in place
// (after its backup copy), and says what was done; the package runs it on upgrade.
#include <QCoreApplication>
#include <cstdio>

#include "data/Database.h"
#include "data/Migration.h"
#include "data/Settings.h"

namespace {
int usage() {
    std::fprintf(stderr, "Использование: trivesta-migrate [--settings ФАЙЛ] [--db ФАЙЛ]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString dbFile = QCoreApplication::applicationDirPath() + "/base.MDB";
    for (int i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size()) return usage();
        if (args[i] == "--settings")
            Settings::setFileForTests(args[++i]);
        else if (args[i] == "--db")
            dbFile = args[++i];
        else
            return usage();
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
