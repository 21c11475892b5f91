// The plot base drawing a long series as the lowest and highest value of
// each pixel column: the series reduced and drawn 1920 pixels wide, again
// and again, offscreen. Prints the time of one reduction and drawing.
//
//   plot_bench [--points N] [--frames N]
#include "bench/benchsupport.h"
#include "ui/plotbase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace orvessa;

int main(int argc, char *argv[])
{
    size_t points = 10'000'000;
    int frames = 50;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--points") == 0 && i + 1 < argc)
            points = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::atoi(argv[++i]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<double> xs(points), ys(points);
    for (size_t i = 0; i < points; ++i) {
        xs[i] = double(i) / 1000.0;
        ys[i] = std::sin(double(i) * 1e-5) * 50 + double(i % 97) * 0.1;
    }
    PlotBase plot;
    plot.resize(1920, 400);
    plot.addSeries("signal", Qt::blue);
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    const double span = xs.back();
    plot.setXRange(0, span);
    plot.setSeries(0, xs, ys);
    plot.redraw();
    plot.replot(QCustomPlot::rpImmediateRefresh);

    const double cpuBefore = bench::threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (int f = 0; f < frames; ++f) {
        // Each frame a different window of the series, as a zoom or pan asks.
        const double from = span * 0.4 * double(f % 10) / 10.0;
        plot.setXRange(from, from + span * (0.6 - 0.05 * double(f % 5)));
        plot.setSeries(0, xs, ys);
        plot.redraw();
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QPainter painter(&image);
        plot.render(&painter);
    }
    const double ms = double(wall.nsecsElapsed()) / 1e6 / frames;
    const double cpuMs = (bench::threadCpuSeconds() - cpuBefore) * 1000 / frames;
    std::printf("points: %zu columns: 1920 ms-per-redraw: %.1f cpu-ms-per-redraw: %.1f\n", points, ms, cpuMs);
    return 0;
}
