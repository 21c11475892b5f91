/*
 * Gives the benchmarks their CPU and memory readings, taken from getrusage and /proc, and the
 * waits that keep Qt events running on the calling thread.
 */
#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace orvessa::bench {

namespace {

double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

double threadCpuSeconds()
{
    return cpuSeconds(RUSAGE_THREAD);
}

double processCpuSeconds()
{
    return cpuSeconds(RUSAGE_SELF);
}

double residentMegabytes()
{
    // The second field of statm is the resident set in pages: 25000 pages of 4096 bytes give 102.4
    // MB. If the read fails, the result is 0.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

void startStampNow(ElapsedStamp &stamp)
{
    stamp.setCounterStart(stamp.clock().read().value());
    stamp.setCounterFreq(stamp.clock().frequency());
}

void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

int64_t runEventsUntil(const std::function<bool()> &done)
{
    constexpr int kGiveUpMs = 10000;
    QElapsedTimer waited;
    waited.start();
    // Without WaitForMoreEvents an idle pass returns at once, so this polls and uses CPU time
    // while it waits.
    while (!done() && waited.elapsed() < kGiveUpMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    // Asked again after the loop, so done() must still hold on a second call; success in the last
    // pass counts even past the limit.
    return done() ? waited.elapsed() : -1;
}

} // namespace orvessa::bench
