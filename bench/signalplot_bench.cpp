// The signal plot zoomed on a trace of 10 M points, offscreen and 1920
// pixels wide, its block index built as the points came: the time from a
// new range to the picture drawn, over zooms from the whole trace down to a
// few pixels' worth of points.
//
// With --capture, the same over the whole capture instead: 10 M frames in
// a capture on disk (a temporary spill folder), each carrying the plotted
// signal, the signal index built by "Whole Capture" (its build time
// printed), then zooms from the whole capture down to a few milliseconds.
// --quiet-days N puts N quiet days between the capture's two halves, so
// its slices are wide where the frames are.
//
// With --csv, instead of the zooms, "Export CSV…" of every point (of the
// live trace, or with --capture of the whole capture) into a temporary
// file: the longest the window's thread stood still meanwhile, the click
// itself included, as a timer ticking every millisecond sees it.
//
//   signalplot_bench [--capture [--quiet-days N]] [--points N] [--zooms N] [--csv]
#include "bus/bussignals.h"
#include "capture/capturestore.h"
#include "ui/plotbase.h"
#include "ui/signalplot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace orvessa;

namespace {

// The live trace's wave, as the capture's frames carry it.
int raw(size_t i)
{
    return int(std::lround(std::sin(double(i) * 1e-5) * 20000 + double(i % 97) * 10));
}

// Wide enough that the plot's own area has 1920 pixel columns.
void makeWide(SignalPlot &plot)
{
    plot.resize(2100, 700);
    plot.show();
    QApplication::processEvents();
    plot.plot().replot(QCustomPlot::rpImmediateRefresh);
    for (int i = 0; i < 4 && plot.plot().axisRect()->width() != 1920; ++i) {
        plot.resize(plot.width() + 1920 - plot.plot().axisRect()->width(), 700);
        QApplication::processEvents();
        plot.plot().replot(QCustomPlot::rpImmediateRefresh);
    }
}

// Exports the plot's CSV and prints the longest pause of the window's thread.
int csvPauses(SignalPlot &plot, size_t points)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("signals.csv");
    QEventLoop loop;
    QString end;
    QObject::connect(&plot, &SignalPlot::csvNotice, &loop, [&](const QString &text, bool news) {
        if (news) {
            end = text;
            loop.quit();
        }
    });
    QElapsedTimer since;
    double longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
        since.start();
    });
    QElapsedTimer whole;
    whole.start();
    plot.exportCsv(path);
    const double clickMs = double(whole.nsecsElapsed()) / 1e6;
    since.start();
    tick.start();
    loop.exec();
    const double writtenMs = double(whole.nsecsElapsed()) / 1e6;
    std::printf("%s (%.0f MB)\n", qPrintable(end), double(QFileInfo(path).size()) / 1e6);
    std::printf("csv-points: %zu written-ms: %.0f click-ms: %.1f longest-pause-ms: %.1f\n", points, writtenMs,
                clickMs, std::max(clickMs, longest));
    return 0;
}

int captureMode(BusSignals &decoded, size_t points, int zooms, int quietDays, bool csv)
{
    QTemporaryDir folder;
    CaptureStore store{SpillSpace(folder.path())};
    QElapsedTimer filling;
    filling.start();
    const int64_t startUs = 1'767'139'200'000'000;
    CapturedFrame c;
    c.frame.id = 256;
    c.frame.dlc = 2;
    for (size_t i = 0; i < points; ++i) {
        const int r = raw(i);
        c.frame.data[0] = uint8_t(unsigned(r) & 0xFF);
        c.frame.data[1] = uint8_t((unsigned(r) >> 8) & 0xFF);
        // A frame a millisecond.
        c.frame.timeUs = startUs + int64_t(i) * 1000 + (i >= points / 2 ? int64_t(quietDays) * 86'400'000'000 : 0);
        store.add(c);
    }
    std::printf("capture: %llu frames written in %.0f ms\n", static_cast<unsigned long long>(store.count()),
                double(filling.elapsed()));
    SignalPlot plot(decoded);
    plot.setCapture(store);
    makeWide(plot);
    QString notice;
    QObject::connect(&plot, &SignalPlot::indexNotice, [&](const QString &text) { notice = text; });
    plot.findChild<QPushButton *>("SignalPlotCapture")->click();
    while (!plot.captureIndex())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const SignalIndex &index = *plot.captureIndex();
    // Again, with the values' axis labels now drawn, and kept so: labels of
    // other widths as the zooms go would change the columns drawn.
    makeWide(plot);
    QCPAxisRect &area = *plot.plot().axisRect();
    const QMargins margins = area.margins();
    area.setAutoMargins(QCP::msNone);
    area.setMargins(margins);
    std::printf("%s (%zu slices of %lld us)\n", qPrintable(notice), index.sliceCount(),
                static_cast<long long>(index.sliceUs()));
    if (csv)
        return csvPauses(plot, points);
    const double whole = index.seconds();
    const double deepest = 0.002;
    double longest = 0, total = 0;
    QElapsedTimer timer;
    for (int z = 0; z < zooms; ++z) {
        // From the whole capture down to a few milliseconds, at several places.
        const double span = whole * std::pow(deepest / whole, double(z) / std::max(1, zooms - 1));
        // With quiet days, at places among the first half's frames.
        const double room = quietDays > 0 ? std::max(0.0, double(points / 2) / 1000.0 - span) : whole - span;
        const double from = room * double(z % 7) / 6.0;
        timer.start();
        plot.zoomTo(from, from + span);
        plot.plot().replot(QCustomPlot::rpImmediateRefresh);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        total += ms;
    }
    std::printf("capture-points: %zu index-build-ms: %lld columns: %d zooms: %d mean-ms: %.1f longest-ms: %.1f\n",
                points, static_cast<long long>(index.buildMs()), plot.plot().axisRect()->width(), zooms,
                total / zooms, longest);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    size_t points = 10'000'000;
    int zooms = 40;
    bool capture = false;
    int quietDays = 0;
    bool csv = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--points") == 0 && i + 1 < argc)
            points = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--zooms") == 0 && i + 1 < argc)
            zooms = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--capture") == 0)
            capture = true;
        else if (std::strcmp(argv[i], "--quiet-days") == 0 && i + 1 < argc)
            quietDays = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--csv") == 0)
            csv = true;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DbcDatabase database;
    database.addBytes("BO_ 256 Wave: 2 ECU\n SG_ Level : 0|16@1- (0.01,0) [0|0] \"V\" X\n", "bench.dbc");
    BusSignals decoded(database);
    decoded.pick(false, *database.find(256, false), 0);
    if (capture)
        return captureMode(decoded, points, zooms, quietDays, csv);
    QElapsedTimer build;
    build.start();
    char line[16];
    for (size_t i = 0; i < points; ++i) {
        const int r = raw(i);
        std::snprintf(line, sizeof line, "t1002%02X%02X", unsigned(r) & 0xFF, (unsigned(r) >> 8) & 0xFF);
        // A frame a millisecond.
        decoded.lineReceived(line, int64_t(i) * 1'000'000);
    }
    std::printf("trace: %zu points taken in %.0f ms, index of %zu blocks\n", decoded.traces().front().values.size(),
                double(build.elapsed()), decoded.traces().front().blockMin.size());
    SignalPlot plot(decoded);
    plot.rebuild();
    makeWide(plot);
    if (csv)
        return csvPauses(plot, points);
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
