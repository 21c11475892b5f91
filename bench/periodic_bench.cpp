// Periodic sending as the user runs it: the real send window and serial port,
// the other end a pseudo-terminal that a thread reads at once. For each
// interval it starts the timer, lets it run, stops it and prints the ticks a
// second against the ideal, the lines that reached the wire, what a tick
// cost and the slots the timer dropped. The last line holds every interval.
//
//   periodic_bench [--seconds S] [--paint-costs] [interval-ms...]   (default 1 2 10)
//
// It uses the display when there is one (xvfb-run -a gives one), else the
// offscreen platform.
#include "bench/benchsupport.h"
#include "bench/eventcosts.h"
#include "sim/ptypair.h"
#include "tests/support/recorders.h"
#include "transmit/qtticktimer.h"
#include "ui/fonts.h"
#include "ui/form2.h"
#include "ui/program.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace orvessa;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Reads the wire as fast as it arrives and counts the lines.
class WireCounter {
public:
    explicit WireCounter(sim::PtyPair &pty) : m_thread([this, &pty] { run(pty); }) {}
    ~WireCounter()
    {
        m_stop = true;
        m_thread.join();
    }
    uint64_t lines() const { return m_lines; }

private:
    void run(sim::PtyPair &pty)
    {
        std::string chunk;
        while (!m_stop) {
            chunk.clear();
            pty.readSome(chunk, 20ms);
            m_lines += uint64_t(std::count(chunk.begin(), chunk.end(), '\r'));
        }
    }

    std::atomic<bool> m_stop {false};
    std::atomic<uint64_t> m_lines {0};
    std::thread m_thread;
};

// Times the system took the core away from the main thread: on a busy
// machine these, not the program, are what make slots drop.
long threadPreemptions()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

struct Pace {
    int interval = 0;
    double ticksPerSecond = 0;
    double ideal = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    double seconds = 5;
    bool paintCosts = false;
    std::vector<int> intervals;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::strtod(argv[++i], nullptr);
        else if (std::strcmp(argv[i], "--paint-costs") == 0)
            paintCosts = true;
        else if (std::atoi(argv[i]) > 0)
            intervals.push_back(std::atoi(argv[i]));
    }
    if (intervals.empty())
        intervals = {1, 2, 10};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TimedApplication app(argc, argv);
    installFontSubstitutions();

    sim::PtyPair pty;
    if (!pty.isValid()) {
        std::fprintf(stderr, "periodic_bench: %s\n", pty.error().c_str());
        return 1;
    }
    SystemParts system(PortOverrides {{1, pty.slavePath()}});
    SerialPortComm &comm = system.comm;
    comm.setCommPort(1);
    comm.setSettings("921600,N,8,1");
    if (const Status opened = comm.open(); !opened.ok()) {
        std::fprintf(stderr, "periodic_bench: cannot open the port: %s\n", opened.error().c_str());
        return 1;
    }
    RecordingFeedback feedback;
    QtTickTimer ticks;
    QtTickTimer settle;
    Form2 form(comm, feedback, ticks, settle);
    form.open();
    for (int i = 0; i < 200 && !(form.windowHandle() && form.windowHandle()->isExposed()); ++i)
        bench::runEventsFor(10);
    auto *intervalVal = form.findChild<QLineEdit *>("IntervalVal");
    auto *text1 = form.findChild<QLineEdit *>("Text1");
    auto *autoCmd = form.findChild<QPushButton *>("AutoCmd");
    auto *stopCmd = form.findChild<QPushButton *>("StopCmd");

    // Each tick timed from the timer's wake to the end of the window's handler.
    std::vector<double> tickMicros;
    tickMicros.reserve(size_t(seconds * 1000 * 1.1) + 16);
    const std::function<void()> windowTick = ticks.onTick;
    ticks.onTick = [&] {
        const Clock::time_point begin = Clock::now();
        windowTick();
        tickMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    };

    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    std::vector<Pace> results;
    WireCounter wire(pty);
    for (const int interval : intervals) {
        intervalVal->setText(QString::number(interval));
        bench::runEventsFor(100);
        tickMicros.clear();
        const uint64_t wireBefore = wire.lines();
        app.restart();
        const double cpuBefore = bench::threadCpuSeconds();
        const long preemptionsBefore = threadPreemptions();
        QElapsedTimer run;
        autoCmd->click();
        run.start();
        bench::runEventsFor(int(seconds * 1000));
        stopCmd->click();
        const double wall = double(run.nsecsElapsed()) / 1e9;
        const double cpu = bench::threadCpuSeconds() - cpuBefore;
        const long preemptions = threadPreemptions() - preemptionsBefore;
        const uint64_t count = text1->text().toULongLong();
        const uint64_t dropped = ticks.dropped();
        const QDeadlineTimer drain(2000);
        while (wire.lines() - wireBefore < count && !drain.hasExpired())
            bench::runEventsFor(10);
        const uint64_t onWire = wire.lines() - wireBefore;

        std::vector<double> sorted = tickMicros;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (const double us : sorted)
            sum += us;
        const auto at = [&](double share) { return sorted.empty() ? 0.0 : sorted[size_t(share * double(sorted.size() - 1))]; };
        std::printf("interval %d ms: %.2f s, Text1 %llu, wire %llu lines (%.1f/s), slots dropped %llu; "
                    "tick %.1f us mean, %.1f us median, %.1f us p99, %.1f us max; main thread %.1f%% of a core, "
                    "preempted %ld times; longest event %.2f ms (%s)\n",
                    interval, wall, (unsigned long long)count, (unsigned long long)onWire, double(onWire) / wall,
                    (unsigned long long)dropped, sorted.empty() ? 0.0 : sum / double(sorted.size()), at(0.5),
                    at(0.99), sorted.empty() ? 0.0 : sorted.back(), cpu * 100 / wall, preemptions,
                    std::chrono::duration<double, std::milli>(app.longest()).count(), app.longestWhat().c_str());
        if (paintCosts)
            for (const auto &[widget, cost] : app.paintCosts())
                std::printf("  painting %-32s %7.1f ms, %5d times, %.3f ms each\n", widget.c_str(), cost.milliseconds,
                            cost.times, cost.milliseconds / cost.times);
        results.push_back({interval, double(count) / wall, 1000.0 / interval});
        std::fflush(stdout);
    }
    form.unload();

    std::string last;
    for (const Pace &r : results) {
        char part[96];
        std::snprintf(part, sizeof part, "%sinterval-ms: %d ticks/s: %.1f ideal: %.0f", last.empty() ? "" : "; ",
                      r.interval, r.ticksPerSecond, r.ideal);
        last += part;
    }
    std::printf("%s\n", last.c_str());
    return 0;
}
