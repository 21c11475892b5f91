// The plot base keeps pictures of its legend entries between redraws, and
// one buffer it clears itself; a picture kept after what it shows changed
// would go on showing the old text or colour.
#include "ui/plotbase.h"

#include <QApplication>
#include <QTest>

#include <vector>

using namespace orvessa;

namespace {

struct Look {
    QString series;
    QString axis;
    QColor pen;
    int axisPoints = 9;
};

void show(PlotBase &plot, const Look &look)
{
    plot.resize(600, 300);
    plot.xAxis->setLabel("seconds");
    plot.yAxis->setLabel(look.axis);
    plot.yAxis2->setLabel("load %");
    QFont font = plot.yAxis->labelFont();
    font.setPointSize(look.axisPoints);
    plot.yAxis->setLabelFont(font);
    if (plot.seriesCount() == 0)
        plot.addSeries(look.series, look.pen);
    plot.graph(0)->setName(look.series);
    plot.graph(0)->setPen(QPen(look.pen, 1));
    std::vector<double> xs, ys;
    for (int i = 0; i <= 100; ++i) {
        xs.push_back(i * 0.1);
        ys.push_back(double((i * 37) % 23));
    }
    plot.setXRange(0, 10);
    // Laid out first, so the series is reduced to the columns it is drawn in.
    plot.replot(QCustomPlot::rpImmediateRefresh);
    plot.setSeries(0, xs, ys);
    plot.redraw();
}

QImage picture(PlotBase &plot)
{
    // The library lays out with the tick labels of the replot before: a
    // second one settles the margins.
    plot.replot(QCustomPlot::rpImmediateRefresh);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    return plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

Q_DECLARE_METATYPE(Look)

class TstPlotBase : public QObject {
    Q_OBJECT
private slots:
    void changedPlotLooksAsIfDrawnAfresh_data();
    void changedPlotLooksAsIfDrawnAfresh();
    void legendOnScreenIsTheOneExported();
};

void TstPlotBase::changedPlotLooksAsIfDrawnAfresh_data()
{
    QTest::addColumn<Look>("before");
    QTest::addColumn<Look>("after");
    const Look first{"Engine.Speed", "rpm", Qt::blue};
    QTest::newRow("series renamed") << first << Look{"Wheels.FrontLeft (Tx)", "rpm", Qt::blue};
    QTest::newRow("series recoloured") << first << Look{"Engine.Speed", "rpm", Qt::red};
    QTest::newRow("axis renamed") << first << Look{"Engine.Speed", "km/h", Qt::blue};
    QTest::newRow("axis font") << first << Look{"Engine.Speed", "rpm", Qt::blue, 14};
}

void TstPlotBase::changedPlotLooksAsIfDrawnAfresh()
{
    QFETCH(Look, before);
    QFETCH(Look, after);
    PlotBase changed;
    show(changed, before);
    const QImage old = picture(changed);
    show(changed, after);
    PlotBase fresh;
    show(fresh, after);
    const QImage now = picture(changed);
    QVERIFY(now != old);
    QVERIFY(now == picture(fresh));
}

void TstPlotBase::legendOnScreenIsTheOneExported()
{
    // An export draws every text itself, without kept pictures.
    PlotBase plot;
    show(plot, {"Engine.Speed", "rpm", Qt::blue});
    const QImage screen = picture(plot);
    const QImage exported = plot.toPixmap(plot.width(), plot.height()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect legend = plot.legend->outerRect();
    QVERIFY(!legend.isEmpty());
    QCOMPARE(screen.copy(legend), exported.copy(legend));
}

QTEST_MAIN(TstPlotBase)
#include "tst_plotbase.moc"
