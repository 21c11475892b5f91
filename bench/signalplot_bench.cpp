// The signal plot zoomed on a trace of 10 M points, offscreen and 1920
// pixels wide, its block index built as the points came: the time from a
// new range to the picture drawn, over zooms from the whole trace down to a
// few pixels' worth of points.
//
//   signalplot_bench [--points N] [--zooms N]
#include "bus/bussignals.h"
#include "ui/plotbase.h"
#include "ui/signalplot.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace orvessa;

int main(int argc, char *argv[])
{
    size_t points = 10'000'000;
    int zooms = 40;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--points") == 0 && i + 1 < argc)
            points = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--zooms") == 0 && i + 1 < argc)
            zooms = std::atoi(argv[++i]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DbcDatabase database;
    database.addBytes("BO_ 256 Wave: 2 ECU\n SG_ Level : 0|16@1- (0.01,0) [0|0] \"V\" X\n", "bench.dbc");
    BusSignals decoded(database);
    decoded.pick(false, *database.find(256, false), 0);
    QElapsedTimer build;
    build.start();
    char line[16];
    for (size_t i = 0; i < points; ++i) {
        const int raw = int(std::lround(std::sin(double(i) * 1e-5) * 20000 + double(i % 97) * 10));
        std::snprintf(line, sizeof line, "t1002%02X%02X", unsigned(raw) & 0xFF, (unsigned(raw) >> 8) & 0xFF);
        // A frame a millisecond.
        decoded.lineReceived(line, int64_t(i) * 1'000'000);
    }
    std::printf("trace: %zu points taken in %.0f ms, index of %zu blocks\n", decoded.traces().front().values.size(),
                double(build.elapsed()), decoded.traces().front().blockMin.size());
    SignalPlot plot(decoded);
    plot.resize(2100, 700);
    plot.show();
    QApplication::processEvents();
    plot.rebuild();
    plot.plot().replot(QCustomPlot::rpImmediateRefresh);
    // Wide enough that the plot's own area has 1920 pixel columns.
    for (int i = 0; i < 4 && plot.plot().axisRect()->width() != 1920; ++i) {
        plot.resize(plot.width() + 1920 - plot.plot().axisRect()->width(), 700);
        QApplication::processEvents();
        plot.plot().replot(QCustomPlot::rpImmediateRefresh);
    }
    const double whole = double(points) / 1000.0;
    double longest = 0, total = 0;
    QElapsedTimer timer;
    for (int z = 0; z < zooms; ++z) {
        // From the whole trace down by halves, at several places.
        const double span = whole / std::pow(2.0, double(z % 20));
        const double from = (whole - span) * double(z % 7) / 6.0;
        timer.start();
        plot.zoomTo(from, from + span);
        plot.plot().replot(QCustomPlot::rpImmediateRefresh);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        total += ms;
    }
    std::printf("points: %zu columns: %d zooms: %d mean-ms: %.1f longest-ms: %.1f\n", points,
                plot.plot().axisRect()->width(), zooms, total / zooms, longest);
    return 0;
}
