#pragma once

#include <qcustomplot.h>

#include <vector>

namespace orvessa {

// A plot of series over time that draws each as the lowest and highest
// value of every pixel column, however many points it has: a series of
// millions of points costs what one of twice the plot's width does.
class PlotBase : public QCustomPlot {
    Q_OBJECT
public:
    explicit PlotBase(QWidget *parent = nullptr);

    // A series on the left axis, or on the right one.
    int addSeries(const QString &name, const QColor &colour, bool rightAxis = false);
    void removeSeriesFrom(int first);
    int seriesCount() const { return graphCount(); }
    // The x range the next series and redraw work with.
    void setXRange(double from, double to) { xAxis->setRange(from, to); }
    // The points, xs ascending; only those within the x range are drawn.
    void setSeries(int series, const std::vector<double> &xs, const std::vector<double> &ys);
    // Each value axis fitted to what it shows, then one redraw at the next event loop pass.
    void redraw();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onBeforeReplot();
    bool opaqueBuffer() const;
};

} // namespace orvessa
