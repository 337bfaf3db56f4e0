// Charts: what the windows ask of the charts module, which is loaded when the first window
// with a chart is made, so that start-up maps neither Qt Charts nor the OpenGL libraries it
// brings. A chart view is a QChartView made by the module; the windows only fill it.
#pragma once

#include <QList>
#include <QPointF>
#include <QStringList>
#include <QtPlugin>

class QWidget;

namespace Charts {

struct Axis {
    QString title;
    qreal min = 0, max = 0;
    int ticks = 0;      // tick count; 0 leaves the axis's own
    bool nice = false;  // round the range and ticks to nice numbers
};

// Lines over a value axis: each line's points in order.
struct Lines {
    struct Line {
        QString name;
        QList<QPointF> points;
    };
    QList<Line> lines;
    Axis x, y;
    bool legend = false;
};

// One set of bars over categories.
struct Bars {
    QString set;  // the bar set's label
    QList<qreal> values;
    QStringList categories;
    QString xTitle;
    int labelsAngle = 0;
    bool labelsVisible = true;  // each bar's value over it
    Axis y;
    QString title;
};

class Backend {
public:
    virtual ~Backend() = default;
    // An empty chart view inside `parent`, legend at the bottom, antialiased.
    virtual QWidget* createView(QWidget* parent) = 0;
    // Replaces what the view shows.
    virtual void showLines(QWidget* view, const Lines& chart) = 0;
    virtual void showBars(QWidget* view, const Bars& chart) = 0;
    // Nothing: no series, no axes, no title.
    virtual void clear(QWidget* view) = 0;
    // The dark or the light look, keeping what the view shows.
    virtual void setDark(QWidget* view, bool dark) = 0;
};

// The module's backend, loaded on the first call; throws AppError when it cannot be.
Backend& backend();
// A chart view named `name` inside `parent` (loads the module).
QWidget* view(const QString& name, QWidget* parent);

}  // namespace Charts

#define ChartsBackend_iid "org.trivesta.ChartsBackend/2"
Q_DECLARE_INTERFACE(Charts::Backend, ChartsBackend_iid)

// File name of the module, looked for beside the executable.
inline constexpr const char* kChartsModule = "trivesta-charts.so";
