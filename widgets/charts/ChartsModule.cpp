// The charts module: Qt Charts behind the windows' chart views, loaded on the first chart.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QObject>
#include <QValueAxis>

#include "widgets/Charts.h"

namespace {

// Draws line and bar charts in views handed out as plain widgets. Both show calls empty the chart
// first, then build fresh series and axes, so one view can switch between kinds. The cast from
// `view` is unchecked: pass only widgets made by createView.
QChart* emptied(QWidget* view) {
    QChart* c = static_cast<QChartView*>(view)->chart();
    c->removeAllSeries();
    for (QAbstractAxis* a : c->axes()) {
        // removeAxis hands ownership back, so the axis must be deleted here; removeAllSeries
        // deletes its series itself.
        c->removeAxis(a);
        delete a;
    }
    c->setTitle(QString());
    return c;
}

QValueAxis* valueAxis(const Charts::Axis& a) {
    auto* v = new QValueAxis;
    v->setTitleText(a.title);
    v->setLabelFormat("%d");
    v->setRange(a.min, a.max);
    // Zero ticks leaves Qt's default count. Nice numbers come last because they may widen the
    // range and change the tick count just set.
    if (a.ticks > 0) v->setTickCount(a.ticks);
    if (a.nice) v->applyNiceNumbers();
    return v;
}

class ChartsModule : public QObject, public Charts::Backend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ChartsBackend_iid)
    Q_INTERFACES(Charts::Backend)
public:
    QWidget* createView(QWidget* parent) override {
        auto* v = new QChartView(new QChart(), parent);
        v->setRenderHint(QPainter::Antialiasing);
        v->chart()->legend()->setAlignment(Qt::AlignBottom);
        return v;
    }

    void showLines(QWidget* view, const Charts::Lines& chart) override {
        QChart* c = emptied(view);
        QValueAxis* x = valueAxis(chart.x);
        QValueAxis* y = valueAxis(chart.y);
        c->addAxis(x, Qt::AlignBottom);
        c->addAxis(y, Qt::AlignLeft);
        for (const Charts::Lines::Line& l : chart.lines) {
            auto* s = new QLineSeries;
            s->setName(l.name);
            s->append(l.points);
            // Markers help on short lines and clutter long ones: 59 points show them, 60 do not.
            s->setPointsVisible(l.points.size() < 60);
            s->setMarkerSize(8);
            // The chart takes ownership of the series, which must belong to it, as the axes
            // already do, before attachAxis can work.
            c->addSeries(s);
            s->attachAxis(x);
            s->attachAxis(y);
        }
        c->legend()->setVisible(chart.legend && !chart.lines.isEmpty());
    }

    void showBars(QWidget* view, const Charts::Bars& chart) override {
        QChart* c = emptied(view);
        auto* set = new QBarSet(chart.set);
        for (qreal v : chart.values) *set << v;
        auto* series = new QBarSeries;
        series->append(set);
        series->setLabelsVisible(chart.labelsVisible);
        c->addSeries(series);
        auto* x = new QBarCategoryAxis;
        x->append(chart.categories);
        x->setTitleText(chart.xTitle);
        // Zero keeps the default label angle.
        if (chart.labelsAngle != 0) x->setLabelsAngle(chart.labelsAngle);
        QValueAxis* y = valueAxis(chart.y);
        c->addAxis(x, Qt::AlignBottom);
        c->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        c->setTitle(chart.title);
        c->legend()->setVisible(false);
    }

    // Hides the legend too; showLines turns it back on when asked and there are lines.
    void clear(QWidget* view) override { emptied(view)->legend()->setVisible(false); }

    void setDark(QWidget* view, bool dark) override {
        QChart* c = static_cast<QChartView*>(view)->chart();
        const QChart::ChartTheme theme = dark ? QChart::ChartThemeDark : QChart::ChartThemeLight;
        // Setting a theme restyles the whole chart, so an unchanged one is skipped.
        if (c->theme() != theme) c->setTheme(theme);
    }
};

}  // namespace

#include "ChartsModule.moc"
