// Exports a capture of 10 M frames from the whole program, offscreen, in
// each of the three formats and as decoded signals, while a timer ticks
// every millisecond on the window's thread: the frames a second written and
// the longest the event loop waited meanwhile. The signals are decoded by a
// DBC of a message for every standard identifier, four signals each, one in
// ten multiplexed; starting that export copies it on the window's thread,
// which is timed too. The capture lies in the user's cache folder as the
// program's does; the exports go to the temporary folder and are removed.
// The last line: the slowest of the three frame formats, the longest wait
// of all four exports once started, then the signals' own rate.
//
//   export_bench [--frames N]
#include "bench/benchsupport.h"
#include "tests/support/recorders.h"
#include "ui/program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace orvessa;

namespace {

// Four signals of 16 bits over the 8 bytes for each standard identifier,
// scaled, signed, Motorola; every tenth message switches two of them by a
// multiplexor instead.
std::string benchDbc()
{
    std::string text;
    for (uint32_t id = 0; id <= 0x7FF; ++id) {
        text += "BO_ " + std::to_string(id) + " M" + std::to_string(id) + ": 8 E\n";
        if (id % 10 == 9) {
            text += " SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" E\n"
                    " SG_ A m0 : 8|16@1+ (0.1,0) [0|0] \"km/h\" E\n"
                    " SG_ B m1 : 8|16@1- (1,-40) [0|0] \"degC\" E\n"
                    " SG_ C : 32|32@1+ (1,0) [0|0] \"\" E\n";
            continue;
        }
        text += " SG_ S0 : 0|16@1+ (0.1,0) [0|0] \"km/h\" E\n"
                " SG_ S1 : 16|16@1- (1,-40) [0|0] \"degC\" E\n"
                " SG_ S2 : 39|16@0+ (1,0) [0|0] \"\" E\n"
                " SG_ S3 : 48|16@1+ (0.01,0) [0|0] \"V\" E\n";
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    uint64_t frames = 10'000'000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0)
            frames = std::strtoull(argv[++i], nullptr, 10);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SystemParts system{{}};
    RecordingFeedback feedback;
    Program program(ProgramInputs{system.comm, system.ports, system.clock, feedback, QDir::tempPath(),
                                  SpillSpace(SpillSpace::userCacheFolder())});
    program.form1.show();
    program.overview.open();
    bench::runEventsFor(100);

    CaptureStore &store = program.capture.store();
    QElapsedTimer filling;
    filling.start();
    CapturedFrame c;
    c.frame.timeUs = 1767123456000000;
    for (uint64_t n = 0; n < frames && !store.stopped(); ++n) {
        c.frame.id = uint32_t(n % 2048);
        c.frame.extended = n % 5 == 0;
        c.frame.remote = n % 17 == 0;
        c.frame.dir = n % 9 == 0 ? Direction::Tx : Direction::Rx;
        c.frame.dlc = uint8_t(n % 9);
        for (size_t b = 0; b < 8; ++b)
            c.frame.data[b] = uint8_t(n >> b);
        c.frame.timeUs += 200;
        store.add(c);
    }
    if (store.count() != frames) {
        std::fprintf(stderr, "export_bench: the capture stopped at %llu frames\n",
                     static_cast<unsigned long long>(store.count()));
        return 1;
    }
    std::printf("capture: %llu frames in %.1f s\n", static_cast<unsigned long long>(frames),
                double(filling.nsecsElapsed()) / 1e9);

    program.signalDatabase.addBytes(benchDbc(), "bench.dbc");

    QTemporaryDir out;
    double slowest = 1e30;
    double signalsRate = 0;
    double longestWaitMs = 0;
    bool right = true;
    struct Export {
        const char *name;
        LogFormat format;
        bool decoded;
    };
    for (const Export &e : {Export{"candump", LogFormat::Candump, false}, Export{"asc", LogFormat::Asc, false},
                            Export{"csv", LogFormat::Csv, false}, Export{"signals", LogFormat::Csv, true}}) {
        const QString path = out.filePath(QStringLiteral("%1.%2").arg(e.name, formatExtension(e.format).data()));
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QElapsedTimer sinceTick;
        double longest = 0;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        std::optional<Result<WrittenCounts>> ended;
        CaptureExportJob &job = program.overviewLogs.exportJob();
        const auto finished = job.finished;
        job.finished = [&](const ExportProgress &p, const Result<WrittenCounts> &w) {
            finished(p, w);
            ended = w;
            loop.quit();
        };
        QElapsedTimer timer;
        timer.start();
        program.overviewLogs.startExport({path.toStdString(), e.format, 0, e.decoded});
        // What the window's thread spent starting it: the capture's snapshot, the DBC's copy.
        const double startMs = double(timer.nsecsElapsed()) / 1e6;
        sinceTick.start();
        tick.start();
        loop.exec();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        job.finished = finished;
        const bool ok = ended && ended->ok() && ended->value().frames == frames;
        right = right && ok;
        const double rate = double(frames) / seconds;
        if (e.decoded)
            signalsRate = rate;
        else
            slowest = std::min(slowest, rate);
        longestWaitMs = std::max(longestWaitMs, longest - 1);
        std::printf("%-8s %.0f frames/s, %.1f MB, longest wait of the window %.1f ms, start %.1f ms", e.name, rate,
                    double(QFileInfo(path).size()) / 1e6, longest - 1, startMs);
        if (e.decoded && ok)
            std::printf(", %llu rows", static_cast<unsigned long long>(ended->value().signalRows));
        std::printf("%s\n", ok ? "" : " FAILED");
        QFile::remove(path);
    }
    std::printf("export-frames/s: %.0f (slowest format) longest-wait-ms: %.1f signals-frames/s: %.0f\n", slowest,
                longestWaitMs, signalsRate);
    return right ? 0 : 1;
}
