// Saves a List2 of 5 M lines while frames arrive over a pseudo-terminal at
// the 921600-baud line rate, in the whole program with every view on, and
// prints how long the port went unread at most while the save ran. The
// last line carries the figures:
//   save-lines: N save-s: T longest-read-gap-ms: G frames-lost: L
//
//   save_bench [--lines N]
#include "bench/benchsupport.h"
#include "bench/feeder.h"
#include "sim/traffic.h"
#include "tests/support/programrig.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using namespace orvessa;
using Clock = std::chrono::steady_clock;

namespace {

// Frames before the click, and after the save, at the line rate.
constexpr double kLeadSeconds = 1.0;
constexpr double kTailSeconds = 1.0;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

QString notice(const Program &program)
{
    return program.form1.controls().StatusBar1->findChild<QLabel *>("Notice")->text();
}

} // namespace

int main(int argc, char *argv[])
{
    uint64_t held = 5'000'000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--lines") == 0)
            held = std::strtoull(argv[++i], nullptr, 10);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();

    QTemporaryDir folder;
    ProgramRig rig(folder.path());
    sim::PtyPair &pty = *rig.pty;
    if (!pty.isValid()) {
        std::fprintf(stderr, "save_bench: %s\n", pty.error().c_str());
        return 1;
    }
    Program &program = rig.program();
    SerialPortComm &comm = rig.comm();
    const RecordingFeedback &feedback = rig.feedback;
    const Form1Layout &ui = program.form1.controls();
    for (QCheckBox *box : {ui.Check1, ui.Check2, ui.chkTimeStamp})
        box->click();
    const std::string stamp = "   12.345678";
    for (uint64_t n = 0; n < held; ++n)
        program.list2.addBottom(sim::formatFrameLine(sim::CountingTraffic::frame(n)) + stamp);
    ui.Command4->click();
    if (!comm.isOpen()) {
        std::fprintf(stderr, "save_bench: cannot open the port\n");
        return 1;
    }

    // Every notification of the port is a reading of it.
    std::vector<Clock::time_point> reads;
    reads.reserve(1 << 20);
    const std::function<void()> handler = comm.onComm;
    comm.onComm = [&] {
        reads.push_back(Clock::now());
        handler();
    };

    const uint64_t frames = uint64_t((kLeadSeconds + kTailSeconds + 5) * bench::kLineRateFrames);
    bench::Feeder feeder(pty, frames, bench::Feeder::Pace::LineRate);
    feeder.start();
    bench::runEventsFor(int(kLeadSeconds * 1000));

    const Clock::time_point click = Clock::now();
    ui.cmdSave->click();
    while (!notice(program).startsWith("Saved ") && feedback.messages.empty()
           && Clock::now() - click < std::chrono::seconds(60))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const Clock::time_point saved = Clock::now();
    const size_t readsBeforeSave = size_t(std::lower_bound(reads.begin(), reads.end(), click) - reads.begin());
    while (feeder.written() < frames && !feeder.failed())
        bench::runEventsFor(10);
    feeder.join();
    bench::runEventsFor(200);
    const uint64_t lost = held + frames - std::min<uint64_t>(held + frames, program.list2.count());

    // The longest stretch without a reading, from the reading before the
    // click to the first one after the save was done.
    Clock::duration longestGap{};
    for (size_t i = std::max<size_t>(readsBeforeSave, 1); i < reads.size() && reads[i - 1] <= saved; ++i)
        longestGap = std::max(longestGap, reads[i] - reads[i - 1]);
    Clock::duration longestBefore{};
    for (size_t i = 1; i < readsBeforeSave; ++i)
        longestBefore = std::max(longestBefore, reads[i] - reads[i - 1]);
    if (!feedback.messages.empty())
        std::printf("save failed: %s\n", feedback.messages.front().c_str());
    std::printf("%s\n", qPrintable(notice(program)));
    std::printf("port read %zu times; longest gap %.1f ms before the click, %.1f ms while saving; %llu frames fed\n",
                reads.size(), ms(longestBefore), ms(longestGap), static_cast<unsigned long long>(frames));
    std::printf("save-lines: %llu save-s: %.2f longest-read-gap-ms: %.1f frames-lost: %llu\n",
                static_cast<unsigned long long>(held), std::chrono::duration<double>(saved - click).count(),
                ms(longestGap), static_cast<unsigned long long>(lost));
    return lost == 0 && feedback.messages.empty() ? 0 : 1;
}
