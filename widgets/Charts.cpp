// Charts: the module loaded on first use.
#include "widgets/Charts.h"

#include <QWidget>

#include "widgets/Module.h"

namespace Charts {

Backend& backend() {
    static Backend* loaded = nullptr;
#ifdef TRIVESTA_CHARTS_DIR
    const QString buildDir = QStringLiteral(TRIVESTA_CHARTS_DIR);
#else
    const QString buildDir;
#endif
    // The pointer is assigned only when load returns. If it throws, the pointer stays null and the
    // next call tries again; after a success every call returns the same backend.
    if (!loaded)
        loaded = Module::load<Backend>(kChartsModule, buildDir, "Не удалось загрузить графики");
    return *loaded;
}

QWidget* view(const QString& name, QWidget* parent) {
    QWidget* v = backend().createView(parent);
    v->setObjectName(name);
    return v;
}

}  // namespace Charts
