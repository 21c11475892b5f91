// How soon the program has a lost port open again once its device is back:
// the whole program on a pseudo-terminal named by a symbolic link, which is
// taken away with the device and made again for a new one, as udev does with
// /dev/serial/by-id names. Prints the delay from the link's return to the
// open port, and checks that a frame sent then is shown. Then it waits for
// a lost device in three ways for a while each and prints the share of one
// core the program spent on it, and how soon it noticed the end of each:
// the device and its link gone, the link left dangling (another program's
// terminal getting the old number meanwhile), and the device back but its
// opening refused (another holder keeps it locked).
//
//   reopen_bench [--returns N] [--wait-seconds S]
#include "bench/benchsupport.h"
#include "serial/returnwatch.h"
#include "tests/support/programrig.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace orvessa;

namespace {

// Away for longer than two looks, for a different part of a look each time.
constexpr int kAwayMs = 600;

} // namespace

int main(int argc, char *argv[])
{
    int returns = 20;
    int waitSeconds = 30;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--returns") == 0)
            returns = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--wait-seconds") == 0)
            waitSeconds = std::max(1, std::atoi(argv[++i]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();

    ProgramRig rig;
    rig.nameByLink();
    const SerialPortComm &comm = rig.comm();
    Program &program = rig.program();
    program.form1.controls().Command4->click();
    if (!comm.isOpen()) {
        std::fprintf(stderr, "reopen_bench: cannot open %s\n", qPrintable(rig.linkPath()));
        return 1;
    }

    std::vector<qint64> delays;
    for (int n = 0; n < returns; ++n) {
        rig.unplug();
        if (bench::runEventsUntil([&] { return !comm.isOpen(); }) < 0) {
            std::fprintf(stderr, "reopen_bench: the loss went unnoticed\n");
            return 1;
        }
        bench::runEventsFor(kAwayMs + n * 97 % ReturnWatch::kLookMs);
        rig.plugIn();
        const qint64 delay = bench::runEventsUntil([&] { return comm.isOpen(); });
        rig.pty->writeAll("t1230\r");
        const auto shown = [&] { return program.form1.controls().Label2->text().toInt() == n + 1; };
        if (delay < 0 || bench::runEventsUntil(shown) < 0) {
            std::fprintf(stderr, "reopen_bench: return %d was not opened or showed nothing\n", n + 1);
            return 1;
        }
        delays.push_back(delay);
    }
    std::sort(delays.begin(), delays.end());
    std::printf("reopened %zu returns, looking every %d ms: median %lld ms, worst %lld ms after the device appeared\n",
                delays.size(), ReturnWatch::kLookMs, (long long)delays[delays.size() / 2], (long long)delays.back());
    std::fflush(stdout);

    // The share of a core spent while waiting for waitSeconds.
    const auto waitingCost = [&] {
        const double cpuBefore = bench::processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        bench::runEventsFor(waitSeconds * 1000);
        return 100.0 * (bench::processCpuSeconds() - cpuBefore) / (double(wall.nsecsElapsed()) / 1e9);
    };
    const auto lose = [&](bool keepLink) {
        rig.pty.reset();
        if (!keepLink)
            QFile::remove(rig.linkPath());
        return bench::runEventsUntil([&] { return !comm.isOpen(); }) >= 0;
    };
    const auto relink = [&](const std::string &target) {
        QFile::remove(rig.linkPath());
        QFile::link(QString::fromStdString(target), rig.linkPath());
    };

    if (!lose(false))
        return 1;
    const double gone = waitingCost();
    rig.pty = std::make_unique<sim::PtyPair>();
    relink(rig.pty->slavePath());
    const qint64 goneEnd = bench::runEventsUntil([&] { return comm.isOpen(); });

    if (!lose(true))
        return 1;
    // Another program's terminal now has the old number, most likely.
    sim::PtyPair stranger;
    const double dangling = waitingCost();
    const bool strangerOpened = comm.isOpen();
    rig.pty = std::make_unique<sim::PtyPair>();
    relink(rig.pty->slavePath());
    const qint64 danglingEnd = bench::runEventsUntil([&] { return comm.isOpen(); });

    if (!lose(false))
        return 1;
    rig.pty = std::make_unique<sim::PtyPair>();
    PortDevices holderPorts(PortOverrides {{1, rig.pty->slavePath()}});
    auto holder = std::make_unique<SerialPortComm>(holderPorts);
    if (!holder->open().ok()) {
        std::fprintf(stderr, "reopen_bench: the other holder cannot open %s\n", rig.pty->slavePath().c_str());
        return 1;
    }
    relink(rig.pty->slavePath());
    bench::runEventsFor(2 * ReturnWatch::kLookMs);
    const double refused = waitingCost();
    const bool refusedOpened = comm.isOpen();
    holder.reset();
    const qint64 refusedEnd = bench::runEventsUntil([&] { return comm.isOpen(); });

    if (strangerOpened || refusedOpened || goneEnd < 0 || danglingEnd < 0 || refusedEnd < 0) {
        std::fprintf(stderr, "reopen_bench: opened a stranger's terminal or a held device, or missed a return\n");
        return 1;
    }
    std::printf("waiting %d s each: device gone %.2f %% of a core, dangling link %.2f %%, open refused %.2f %%; "
                "opened %lld, %lld and %lld ms after each ended\n",
                waitSeconds, gone, dangling, refused, (long long)goneEnd, (long long)danglingEnd,
                (long long)refusedEnd);
    return 0;
}
