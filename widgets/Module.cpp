// Modules of the program, loaded at their first use.
#include "widgets/Module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>

namespace Module {

// Looks beside the executable first, then in `buildDir` if given. `why` keeps the not-found text
// even on success, so it counts only with a null return.
QObject* instance(const char* file, const QString& buildDir, QString& why) {
    QStringList dirs{QCoreApplication::applicationDirPath()};
    if (!buildDir.isEmpty()) dirs << buildDir;
    why = "файл " + QString(file) + " не найден";
    for (const QString& d : dirs) {
        const QString path = d + "/" + file;
        if (!QFileInfo::exists(path)) continue;
        QPluginLoader loader(path);
        if (QObject* o = loader.instance()) return o;
        why = loader.errorString();
        // A file that exists but won't load ends the search, keeping its error.
        break;
    }
    return nullptr;
}

}  // namespace Module
