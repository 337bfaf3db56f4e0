// Charts: the module loaded on first use.
#include "widgets/Charts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <QWidget>

#include "data/Errors.h"

namespace Charts {

Backend& backend() {
    static Backend* loaded = nullptr;
    if (loaded) return *loaded;
    // Beside the executable; from a build's test or benchmark folder, the build's.
    QStringList dirs{QCoreApplication::applicationDirPath()};
#ifdef TRIVESTA_CHARTS_DIR
    dirs << QStringLiteral(TRIVESTA_CHARTS_DIR);
#endif
    QString why = "файл " + QString(kChartsModule) + " не найден";
    for (const QString& d : dirs) {
        const QString file = d + "/" + kChartsModule;
        if (!QFileInfo::exists(file)) continue;
        QPluginLoader loader(file);
        loaded = qobject_cast<Backend*>(loader.instance());
        if (loaded) return *loaded;
        why = loader.errorString();
        break;
    }
    throw AppError("Не удалось загрузить графики: " + why);
}

QWidget* view(const QString& name, QWidget* parent) {
    QWidget* v = backend().createView(parent);
    v->setObjectName(name);
    return v;
}

}  // namespace Charts
