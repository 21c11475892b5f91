// The whole program through many unplugs in a flood: List1 and List2 on,
// the port named by a link that is made anew for each new terminal, as a
// simulator's is, so the program reopens it by itself. Each cycle floods
// numbered lines and hangs up; List2 must hold each cycle's lines in order
// with none missing in between. Prints the resident memory after some of
// the cycles, to tell growth with the cycles from a plateau, and the holes
// found in List2 on its last line.
//
//   unplug_memory_bench [--cycles N]
#include "bench/benchsupport.h"
#include "tests/support/programrig.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <random>
#include <string>
#include <thread>

using namespace orvessa;

namespace {

std::string lineText(unsigned n)
{
    char line[32];
    std::snprintf(line, sizeof line, "t1238%016X", n);
    return line;
}

} // namespace

int main(int argc, char *argv[])
{
    int cycles = 150;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--cycles") == 0)
            cycles = std::max(1, std::atoi(argv[++i]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();

    std::string flood;
    for (unsigned n = 0; flood.size() < (2u << 20); ++n)
        flood += lineText(n) + '\r';

    const QTemporaryDir folder;
    ProgramRig rig(folder.path(), SpillSpace(folder.path()));
    rig.nameByLink();
    const SerialPortComm &comm = rig.comm();
    Program &program = rig.program();
    program.form1.controls().Check1->click();
    program.form1.controls().Check2->click();
    program.form1.controls().Command4->click();
    const double atStart = bench::residentMegabytes();

    std::mt19937 random(11);
    int holes = 0;
    size_t checked = 0;
    std::string figures;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (bench::runEventsUntil([&] { return comm.isOpen(); }) < 0) {
            std::fprintf(stderr, "unplug_memory_bench: cycle %d did not open\n", cycle);
            return 1;
        }
        const size_t hangUpAfter = 100'000 + random() % 1'500'000;
        std::thread writer([&] {
            rig.pty->writeBurst(std::string_view(flood).substr(0, hangUpAfter));
            rig.pty->closeMaster();
        });
        const bool lost = bench::runEventsUntil([&] { return !comm.isOpen(); }) >= 0;
        writer.join();
        if (!lost) {
            std::fprintf(stderr, "unplug_memory_bench: cycle %d: the loss went unnoticed\n", cycle);
            return 1;
        }
        // This cycle's lines: 0, 1, 2 ... with none left out; the first may
        // join the last, cut one of the cycle before.
        const ListStore &list2 = program.list2;
        for (unsigned expected = 0; checked < list2.count(); ++checked, ++expected) {
            const std::string_view item = list2.item(checked);
            if (item == lineText(expected))
                continue;
            if (expected == 0 && item.size() > 21 && item.substr(item.size() - 21) == lineText(0))
                continue;
            std::fprintf(stderr, "cycle %d: List2 entry %zu is %.*s, not %s\n", cycle, checked, int(item.size()),
                         item.data(), lineText(expected).c_str());
            ++holes;
            break;
        }
        checked = list2.count();
        if (cycle == 1 || cycle == 10 || cycle % 50 == 0 || cycle == cycles) {
            char figure[64];
            std::snprintf(figure, sizeof figure, "%s%d: %.1f", figures.empty() ? "" : ", ", cycle,
                          bench::residentMegabytes());
            figures += figure;
        }
        rig.plugIn();
    }
    std::printf("resident memory at the start %.1f MB, after cycles %s MB; List2 %zu entries; "
                "unplugs in a flood %d, holes in List2: %d\n",
                atStart, figures.c_str(), program.list2.count(), cycles, holes);
    return holes == 0 ? 0 : 2;
}
