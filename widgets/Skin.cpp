// The program's look: the application font, palette and one style sheet from the resources.
#include "widgets/Skin.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

#include "widgets/FocusRing.h"
#include "widgets/ScreenFit.h"

namespace {

// Sans faces with Arial's metrics, so texts sized for the small dialog font fit their labels.
// Named rather than looked up: listing every installed family costs each start ~8 ms.
const QStringList& uiFamilies() {
    static const QStringList f{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                               QStringLiteral("DejaVu Sans")};
    return f;
}

// Password edits show each typed character as "*", as learners expect from this program.
class SkinStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, opt, w, ret);
    }
};

}  // namespace

static void initSkinResource() {
    // The style sheet lives in a static library: its resource must be registered by hand.
    Q_INIT_RESOURCE(skin);
}

namespace Skin {

void apply(QApplication& app) {
    initSkinResource();
    if (QStyle* s = QStyleFactory::create("Fusion")) app.setStyle(new SkinStyle(s));

    // Window styles may name these classic sans faces; each maps to the metric-compatible one.
    for (const char* name : {"MS Sans Serif", "Tahoma", "Calibri", "Arial", "Verdana"})
        QFont::insertSubstitutions(QString::fromLatin1(name), uiFamilies());

    QFont f;
    f.setFamilies(uiFamilies());
    f.setPixelSize(11);
    app.setFont(f);

    QPalette p = app.palette();
    const QColor window(228, 233, 241), label(66, 69, 82), edit(242, 242, 245);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, label);
    p.setColor(QPalette::Base, edit);
    p.setColor(QPalette::AlternateBase, QColor(246, 247, 250));
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, QColor(232, 237, 245));
    p.setColor(QPalette::ButtonText, QColor(33, 38, 52));
    p.setColor(QPalette::Highlight, QColor(86, 116, 160));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 154, 164));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 134, 144));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 156, 168));
    app.setPalette(p);

    QFile qss(QStringLiteral(":/widgets/skin.qss"));
    if (qss.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(qss.readAll()));

    if (!app.property("screenFit").toBool()) {
        app.setProperty("screenFit", true);
        ScreenFit::install(app);
        FocusRing::install(app);
    }
}

}  // namespace Skin
