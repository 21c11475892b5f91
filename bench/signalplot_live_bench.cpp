// The signal plot following four signals of four units live, at its own
// size: a message of 100 frames a second with ten minutes behind it, then
// a fifth of a second of new frames before each picture, as the redraw
// timer sees them. Prints the main thread's processor time per picture,
// from the redraw to the window's update handed to the screen (the
// platform from QT_QPA_PLATFORM, offscreen when unset).
//
//   signalplot_live_bench [--pictures N] [--rate HZ]
#include "bench/benchsupport.h"
#include "bus/bussignals.h"
#include "ui/plotbase.h"
#include "ui/signalplot.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace orvessa;

namespace {

// Finer than the resource counters: a picture takes a millisecond or two.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One picture: the timer's redraw, the queued replot, then the window's
// update. Apart, so a profiler can count what it alone costs.
[[gnu::noinline]] void drawOnePicture(SignalPlot &plot)
{
    plot.redraw();
    QApplication::processEvents();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    int pictures = 200;
    int rate = 100;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc)
            pictures = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
            rate = std::max(1, std::atoi(argv[++i]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DbcDatabase database;
    database.addBytes("BO_ 256 Wave: 8 ECU\n"
                      " SG_ A : 0|16@1- (0.01,0) [0|0] \"V\" X\n"
                      " SG_ B : 16|16@1- (0.1,0) [0|0] \"A\" X\n"
                      " SG_ C : 32|16@1+ (1,0) [0|0] \"rpm\" X\n"
                      " SG_ D : 48|16@1+ (0.5,0) [0|0] \"degC\" X\n",
                      "bench.dbc");
    BusSignals decoded(database);
    for (uint16_t s = 0; s < 4; ++s)
        decoded.pick(false, *database.find(256, false), s);
    const int64_t gapNs = 1'000'000'000 / rate;
    int64_t frame = 0;
    char line[32];
    const auto feed = [&](int64_t frames) {
        for (int64_t end = frame + frames; frame < end; ++frame) {
            const double t = double(frame) * double(gapNs) / 1e9;
            const unsigned a = unsigned(std::lround(std::sin(t * 0.7) * 20000)) & 0xFFFF;
            const unsigned b = unsigned(std::lround(std::cos(t * 0.3) * 3000 + double(frame % 13) * 40)) & 0xFFFF;
            const unsigned c = unsigned(800 + (frame / rate) % 40 * 50) & 0xFFFF;
            const unsigned d = unsigned(std::lround(140 + std::sin(t * 0.05) * 30)) & 0xFFFF;
            std::snprintf(line, sizeof line, "t1008%02X%02X%02X%02X%02X%02X%02X%02X", a & 0xFF, a >> 8, b & 0xFF,
                          b >> 8, c & 0xFF, c >> 8, d & 0xFF, d >> 8);
            decoded.lineReceived(line, frame * gapNs);
        }
    };
    feed(int64_t(rate) * 600);
    SignalPlot plot(decoded);
    plot.show();
    if (!QTest::qWaitForWindowExposed(&plot)) {
        std::fprintf(stderr, "signalplot_live_bench: the window was never shown\n");
        return 1;
    }
    bench::runEventsFor(200);
    // The first pictures lay out what stays; the figure is of those after.
    for (int i = 0; i < 5; ++i) {
        feed(std::max(1, rate / 5));
        plot.redraw();
        QApplication::processEvents();
    }
    const int columns = plot.plot().axisRect()->width();
    std::vector<double> each;
    for (int i = 0; i < pictures; ++i) {
        feed(std::max(1, rate / 5));
        const double before = threadCpuMs();
        drawOnePicture(plot);
        each.push_back(threadCpuMs() - before);
    }
    std::sort(each.begin(), each.end());
    double total = 0;
    for (const double ms : each)
        total += ms;
    std::printf("platform: %s, plot %dx%d, %d columns, %zu points a trace\n", qPrintable(QApplication::platformName()),
                plot.plot().width(), plot.plot().height(), columns, decoded.traces().front().values.size());
    std::printf("pictures: %d mean-ms: %.3f median-ms: %.3f\n", pictures, total / double(each.size()),
                each[each.size() / 2]);
    return 0;
}
