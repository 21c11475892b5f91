#include "ui/plotbase.h"

#include "bus/columnenvelope.h"

namespace orvessa {

PlotBase::PlotBase(QWidget *parent) : QCustomPlot(parent)
{
    setNoAntialiasingOnDrag(true);
    setNotAntialiasedElements(QCP::aeAll);
    // Every layer in one picture buffer: the overlay layer, kept for a
    // selection rectangle these plots never show, would otherwise have a
    // buffer of its own, the plot's whole size, to clear and blend at every
    // redraw.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    yAxis2->setVisible(true);
    legend->setVisible(true);
    legend->setBrush(QColor(255, 255, 255, 200));
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
}

int PlotBase::addSeries(const QString &name, const QColor &colour, bool rightAxis)
{
    QCPGraph *graph = addGraph(xAxis, rightAxis ? yAxis2 : yAxis);
    graph->setName(name);
    graph->setPen(QPen(colour, 1));
    graph->setAdaptiveSampling(false);
    return graphCount() - 1;
}

void PlotBase::removeSeriesFrom(int first)
{
    while (graphCount() > first)
        removeGraph(graphCount() - 1);
}

void PlotBase::setSeries(int series, const std::vector<double> &xs, const std::vector<double> &ys)
{
    QCPGraph *g = graph(series);
    if (!g)
        return;
    const int columns = std::max(1, axisRect()->width());
    if (xs.size() <= size_t(2 * columns)) {
        g->setData(QVector<double>(xs.begin(), xs.end()), QVector<double>(ys.begin(), ys.end()), true);
        return;
    }
    const ColumnEnvelope e = envelopeOf(xs, ys, xAxis->range().lower, xAxis->range().upper, size_t(columns));
    QVector<double> x, y;
    x.reserve(int(2 * e.low.size()));
    y.reserve(int(2 * e.low.size()));
    for (size_t c = 0; c < e.low.size(); ++c) {
        if (!e.filled[c])
            continue;
        x << e.columnX(c) << e.columnX(c);
        y << e.low[c] << e.high[c];
    }
    g->setData(x, y, true);
}

void PlotBase::redraw()
{
    for (QCPAxis *axis : {yAxis, yAxis2}) {
        bool found = false;
        QCPRange range(0, 1);
        for (QCPAbstractPlottable *p : axis->plottables()) {
            bool ok = false;
            const QCPRange r = p->getValueRange(ok, QCP::sdBoth, xAxis->range());
            if (ok)
                range = found ? QCPRange(std::min(range.lower, r.lower), std::max(range.upper, r.upper)) : r;
            found = found || ok;
        }
        axis->setRange(std::min(0.0, range.lower), std::max(1.0, range.upper * 1.1));
    }
    replot(QCustomPlot::rpQueuedReplot);
}

} // namespace orvessa
