// The dark look: the palette and a style sheet laid over the usual one, switched live.
#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QWidget>

#include "widgets/Skin.h"

namespace {

const QString& darkSheet() {
    static const QString sheet = [] {
        QFile f(QStringLiteral(":/widgets/skin-dark.qss"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }();
    return sheet;
}

QPalette darkPalette(QPalette p) {
    const QColor window(40, 43, 51), label(214, 218, 228), base(30, 32, 38);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, label);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(37, 40, 47));
    p.setColor(QPalette::Text, QColor(234, 236, 242));
    p.setColor(QPalette::PlaceholderText, QColor(140, 146, 160));
    p.setColor(QPalette::Button, QColor(64, 70, 84));
    p.setColor(QPalette::ButtonText, QColor(232, 235, 242));
    p.setColor(QPalette::Highlight, QColor(62, 98, 156));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(130, 176, 240));
    p.setColor(QPalette::ToolTipBase, QColor(58, 62, 72));
    p.setColor(QPalette::ToolTipText, QColor(236, 238, 242));
    p.setColor(QPalette::Light, QColor(86, 92, 108));
    p.setColor(QPalette::Midlight, QColor(66, 72, 86));
    p.setColor(QPalette::Mid, QColor(52, 56, 66));
    p.setColor(QPalette::Dark, QColor(24, 26, 31));
    p.setColor(QPalette::Shadow, QColor(10, 10, 12));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 126, 140));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 134, 148));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(124, 130, 144));
    return p;
}

// The usual look, kept while the dark one shows.
QPalette lightPalette;
QString lightSheet;

}  // namespace

namespace Skin {

bool dark() {
    // Asked of the application itself: applying the usual skin again ends the dark look.
    return qApp && !darkSheet().isEmpty() && qApp->styleSheet().endsWith(darkSheet());
}

void setDark(QApplication& app, bool on) {
    if (on == dark()) return;
    if (on) {
        lightPalette = app.palette();
        lightSheet = app.styleSheet();
        app.setPalette(darkPalette(lightPalette));
        app.setStyleSheet(lightSheet + QLatin1Char('\n') + darkSheet());
    } else {
        app.setPalette(lightPalette);
        app.setStyleSheet(lightSheet);
    }
}

void setTone(QWidget* w, const char* tone) {
    if (w->property("tone").toByteArray() == tone) return;
    w->setProperty("tone", QByteArray(tone));
    // A style sheet reads properties when it polishes the widget.
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

}  // namespace Skin
