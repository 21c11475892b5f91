// How soon the program has a lost port open again once its device is back:
// the whole program on a pseudo-terminal named by a symbolic link, which is
// taken away with the device and made again for a new one, as udev does with
// /dev/serial/by-id names. Prints the delay from the link's return to the
// open port, and checks that a frame sent then is shown.
//
//   reopen_bench [--returns N]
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
constexpr int kGiveUpMs = 10000; // reached only when something is broken

// Runs the event loop until done() holds or the time is up; the milliseconds it took.
template <typename Done>
qint64 runUntil(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < kGiveUpMs)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    return done() ? waited.elapsed() : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    int returns = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--returns") == 0)
            returns = std::max(1, std::atoi(argv[++i]));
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
        if (runUntil([&] { return !comm.isOpen(); }) < 0) {
            std::fprintf(stderr, "reopen_bench: the loss went unnoticed\n");
            return 1;
        }
        bench::runEventsFor(kAwayMs + n * 97 % ReturnWatch::kLookMs);
        rig.plugIn();
        const qint64 delay = runUntil([&] { return comm.isOpen(); });
        rig.pty->writeAll("t1230\r");
        const auto shown = [&] { return program.form1.controls().Label2->text().toInt() == n + 1; };
        if (delay < 0 || runUntil(shown) < 0) {
            std::fprintf(stderr, "reopen_bench: return %d was not opened or showed nothing\n", n + 1);
            return 1;
        }
        delays.push_back(delay);
    }
    std::sort(delays.begin(), delays.end());
    std::printf("reopened %zu returns, looking every %d ms: median %lld ms, worst %lld ms after the device appeared\n",
                delays.size(), ReturnWatch::kLookMs, (long long)delays[delays.size() / 2], (long long)delays.back());
    return 0;
}
