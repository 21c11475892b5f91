// Runs the program's whole receive path in one process: the real serial port
// on a pseudo-terminal, the real models and views with every view on, and a
// converter thread that feeds it. Prints the frame rate kept up with, the
// frames lost and the longest stall of the event loop; --paced feeds at the
// 921600-baud line rate and adds the share of a core the whole program used
// (every thread but the feeder): on the offscreen platform and then, where
// xvfb-run is installed, once more in a process of its own on a real X server.
//
// With --overview the bus overview is open too, at its default size and
// plotting, and must have counted every frame. With --record the overview
// records every frame into a candump log meanwhile, which must hold them all.
// With --dbc as well, a DBC of a message of 20 signals for each of the 2048
// identifiers the traffic uses is loaded, so every frame is decoded
// (--dbc-messages N: for the first N only); --plot N draws N of those
// signals live in the signal plot.
//
//   e2e_bench [--frames N] [--no-memory] [--paint-costs] [--overview [--dbc [--plot N]]] [--record] [--platform NAME]
//   e2e_bench --paced [--seconds S] [--paint-costs] [--overview [--dbc [--plot N]]] [--record] [--no-xvfb] [--platform NAME]
#include "bench/benchsupport.h"
#include "bench/eventcosts.h"
#include "bench/feeder.h"
#include "common/lineformat.h"
#include "sim/traffic.h"
#include "tests/support/programrig.h"
#include "ui/fonts.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using namespace orvessa;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMemoryItems = 1'000'000;
constexpr auto kNoProgressLimit = std::chrono::seconds(5);
constexpr int kClickEveryMs = 97;
constexpr uint64_t kRowsChecked = 50;
constexpr int kPacedTickMs = 50;

struct Options {
    bool paced = false;
    uint64_t frames = 1'000'000;
    double pacedSeconds = 10;
    bool memory = true;
    bool paintCosts = false;
    bool xvfb = true;
    bool overview = false;
    bool dbc = false;
    uint32_t dbcMessages = kMaxStandardId + 1;
    int plotted = 0;
    bool record = false;
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
};

// Clicks posted to a control as the window system would post them, and how
// long each waited for the event loop while frames pour in.
class ClickProbe final : public QObject {
public:
    explicit ClickProbe(QWidget *target) : m_target(target)
    {
        target->installEventFilter(this);
        m_timer.setInterval(kClickEveryMs);
        connect(&m_timer, &QTimer::timeout, this, &ClickProbe::post);
    }
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    int handled() const { return m_handled; }
    Clock::duration longestWait() const { return m_longest; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_target && event->type() == QEvent::MouseButtonRelease) {
            m_longest = std::max(m_longest, Clock::now() - m_posted);
            ++m_handled;
        }
        return false;
    }

private:
    void post()
    {
        const QPointF at(m_target->width() / 2.0, m_target->height() / 2.0);
        const QPointF global = m_target->mapToGlobal(at);
        m_posted = Clock::now();
        QCoreApplication::postEvent(m_target, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                               Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(m_target, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

    QWidget *m_target;
    QTimer m_timer;
    Clock::time_point m_posted;
    Clock::duration m_longest{};
    int m_handled = 0;
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

std::string listLine(uint64_t n)
{
    return sim::formatFrameLine(sim::CountingTraffic::frame(n));
}

// The grid row that frame n (from 0) lands in: rows 1 to kGridLastRow until
// the first wrap, then rows 2 to kGridLastRow on every round.
int gridRowOf(uint64_t n)
{
    constexpr uint64_t kLast = kGridLastRow, kRowsPerRound = kLast - 1;
    const uint64_t k = n + 1;
    return int(k <= kLast ? k : 2 + (k - kLast - 1) % kRowsPerRound);
}

// What the views show of the last frames, against what was sent; empty when right.
std::string checkLastFrames(const Program &program, uint64_t frames)
{
    if (program.form1.controls().Label2->text() != QString::number(frames))
        return "Label2 shows " + program.form1.controls().Label2->text().toStdString();
    const GridModel &grid = program.gridModel;
    for (uint64_t n = frames - std::min(frames, kRowsChecked); n < frames; ++n) {
        const int row = gridRowOf(n);
        const sim::CanFrame frame = sim::CountingTraffic::frame(n);
        bool right = grid.textMatrix(row, kNoCol) == std::to_string(row - 1)
            && grid.textMatrix(row, kIdCol) == std::to_string(frame.id);
        for (int i = 0; i < kMaxDlc; ++i)
            right = right && grid.textMatrix(row, kFirstDataCol + i) == std::to_string(frame.data[size_t(i)]);
        if (!right)
            return "grid row " + std::to_string(row) + " does not show frame " + std::to_string(n);
        const std::string line = listLine(n) + "   ";
        if (program.list2.item(size_t(n)).substr(0, line.size()) != line)
            return "List2 item " + std::to_string(n) + " is " + std::string(program.list2.item(size_t(n)));
    }
    return {};
}

// Adds a million stamped frame lines to List2 and prints what they cost;
// the list is emptied again for the run.
void measureList2Memory(Program &program)
{
    bench::runEventsFor(50);
    const double before = bench::residentMegabytes();
    QElapsedTimer timer;
    timer.start();
    const std::string stamp = "   12.345678";
    for (uint64_t n = 0; n < kMemoryItems; ++n)
        program.list2.addBottom(listLine(n) + stamp);
    const double addSeconds = double(timer.nsecsElapsed()) / 1e9;
    bench::runEventsFor(50);
    const double added = bench::residentMegabytes() - before;
    std::printf("memory: %d List2 items of %zu bytes add %.1f MB (%.0f bytes each); adding them took %.2f s\n",
                kMemoryItems, listLine(0).size() + stamp.size(), added, added * 1e6 / kMemoryItems, addSeconds);
    program.form1.controls().Command2->click();
    bench::runEventsFor(50);
}

Options parse(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--paced") == 0)
            options.paced = true;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            options.frames = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            options.pacedSeconds = std::strtod(argv[++i], nullptr);
        else if (std::strcmp(argv[i], "--no-memory") == 0)
            options.memory = false;
        else if (std::strcmp(argv[i], "--paint-costs") == 0)
            options.paintCosts = true;
        else if (std::strcmp(argv[i], "--no-xvfb") == 0)
            options.xvfb = false;
        else if (std::strcmp(argv[i], "--overview") == 0)
            options.overview = true;
        else if (std::strcmp(argv[i], "--dbc") == 0)
            options.dbc = true;
        else if (std::strcmp(argv[i], "--dbc-messages") == 0 && i + 1 < argc)
            options.dbcMessages = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--plot") == 0 && i + 1 < argc)
            options.plotted = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--record") == 0)
            options.record = true;
        else if (std::strcmp(argv[i], "--platform") == 0 && i + 1 < argc)
            options.platform = argv[++i];
    }
    if (options.platform.isEmpty())
        options.platform = "offscreen";
    if (options.paced) {
        options.frames = uint64_t(options.pacedSeconds * bench::kLineRateFrames);
        options.memory = false;
    }
    return options;
}

// A message of 20 signals of 3 bits for each of the first identifiers the traffic uses.
std::string benchDbc(uint32_t messages)
{
    std::string text;
    for (uint32_t id = 0; id < messages && id <= kMaxStandardId; ++id) {
        text += "BO_ " + std::to_string(id) + " M" + std::to_string(id) + ": 8 ECU\n";
        for (int k = 0; k < 20; ++k)
            text += " SG_ S" + std::to_string(k) + " : " + std::to_string(3 * k) + "|3@1+ (0.5,0) [0|3] \"u"
                    + std::to_string(k % 4) + "\" X\n";
    }
    return text;
}

void printPaintCosts(const bench::TimedApplication &app, double wallSeconds)
{
    for (const auto &[widget, cost] : app.paintCosts())
        std::printf("  painting %-32s %7.1f ms, %5d times, %.3f ms each, %.1f%% of a core\n", widget.c_str(),
                    cost.milliseconds, cost.times, cost.milliseconds / cost.times,
                    cost.milliseconds / 10 / wallSeconds);
}

// The same paced run in a process of its own on a virtual X server: its
// report, each line indented, then its share of a core, or why there is none.
std::string cpuPercentUnderXvfb(const Options &options)
{
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (xvfbRun.isEmpty())
        return "n/a";
    QStringList arguments {"-a", "-s", "-screen 0 1280x1024x24", QCoreApplication::applicationFilePath(),
                           "--paced", "--seconds", QString::number(options.pacedSeconds), "--platform", "xcb"};
    if (options.paintCosts)
        arguments << "--paint-costs";
    if (options.overview)
        arguments << "--overview";
    if (options.dbc)
        arguments << "--dbc" << "--dbc-messages" << QString::number(options.dbcMessages);
    if (options.plotted > 0)
        arguments << "--plot" << QString::number(options.plotted);
    if (options.record)
        arguments << "--record";
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(xvfbRun, arguments);
    if (!run.waitForFinished(int(options.pacedSeconds * 1000) * 3 + 60'000)) {
        run.kill();
        run.waitForFinished();
    }
    const QList<QByteArray> lines = run.readAllStandardOutput().trimmed().split('\n');
    for (const QByteArray &line : lines)
        std::printf("  xvfb: %s\n", line.constData());
    const QByteArray last = lines.last();
    const qsizetype at = last.indexOf("cpu-percent: ");
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0 || at < 0)
        return "failed";
    return last.mid(at + 13).trimmed().toStdString();
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options = parse(argc, argv);
    qputenv("QT_QPA_PLATFORM", options.platform);
    bench::TimedApplication app(argc, argv);
    installFontSubstitutions();

    ProgramRig rig;
    sim::PtyPair &pty = *rig.pty;
    if (!pty.isValid()) {
        std::fprintf(stderr, "e2e_bench: %s\n", pty.error().c_str());
        return 1;
    }
    Program &program = rig.program();
    const SerialPortComm &comm = rig.comm();
    rig.waitUntilExposed();
    if (options.memory)
        measureList2Memory(program);

    const Form1Layout &ui = program.form1.controls();
    for (QCheckBox *box : {ui.Check1, ui.Check2, ui.chkTimeStamp})
        box->click();
    ui.Command4->click();
    if (!comm.isOpen()) {
        std::fprintf(stderr, "e2e_bench: cannot open the port: %s\n", rig.firstMessage().c_str());
        return 1;
    }
    if (options.overview) {
        program.overview.open();
        if (options.dbc) {
            program.signalDatabase.addBytes(benchDbc(options.dbcMessages), "bench.dbc");
            program.signalFilesLoaded();
            const std::vector<const DbcMessage *> messages = program.signalDatabase.messages();
            for (int k = 0; k < options.plotted; ++k)
                program.busSignals.pick(false, *messages[size_t(k / 20)], uint16_t(k % 20));
            if (options.plotted > 0) {
                program.signalPlot.rebuild();
                program.signalPlot.open();
            }
        }
        bench::runEventsFor(100);
    }
    QTemporaryDir recordFolder;
    const QString recordPath = recordFolder.filePath("bench.log");
    if (options.record)
        program.overviewLogs.startRecording({recordPath.toStdString(), LogFormat::Candump, 0});

    bench::Feeder feeder(pty, options.frames,
                         options.paced ? bench::Feeder::Pace::LineRate : bench::Feeder::Pace::AsFastAsTaken);
    QEventLoop loop;
    // A timer's largest gap, less its interval, is the longest the event loop
    // stalled. Paced, it ticks less often so as to cost the program little.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(options.paced ? kPacedTickMs : 1);
    Clock::time_point lastTick, lastProgress, end;
    Clock::duration longestStall{};
    size_t lastCount = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const Clock::time_point now = Clock::now();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
        const size_t count = program.list2.count();
        if (count != lastCount) {
            lastCount = count;
            lastProgress = now;
        }
        if (count >= options.frames || now - lastProgress > kNoProgressLimit || feeder.failed()) {
            end = count >= options.frames ? now : lastProgress;
            loop.quit();
        }
    });
    ClickProbe clicks(ui.Label1);

    app.restart();
    const double cpuBefore = bench::processCpuSeconds();
    const double mainCpuBefore = bench::threadCpuSeconds();
    feeder.start();
    if (options.overview) {
        // Four rows plotted beside the whole bus, once they are there.
        QTimer::singleShot(300, &loop, [&program] {
            auto *grid = program.overview.findChild<QTableView *>("OverviewGrid");
            for (int row = 0; row < 4; ++row)
                grid->selectionModel()->select(grid->model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        });
    }
    lastTick = lastProgress = feeder.startTime();
    tick.start();
    clicks.start();
    loop.exec();
    tick.stop();
    clicks.stop();
    const double mainCpu = bench::threadCpuSeconds() - mainCpuBefore;
    feeder.join();
    const double programCpu = bench::processCpuSeconds() - cpuBefore - feeder.cpuSeconds();
    const double wall = std::chrono::duration<double>(end - feeder.startTime()).count();
    const Clock::duration longestEvent = app.longest();
    const std::string longestWhat = app.longestWhat();
    if (options.paintCosts)
        printPaintCosts(app, wall);

    bench::runEventsFor(100);
    const uint64_t received = program.list2.count();
    const uint64_t lost = options.frames - std::min<uint64_t>(options.frames, received);
    std::string wrong = lost ? std::string() : checkLastFrames(program, options.frames);
    if (options.overview && wrong.empty()) {
        const BusStats &stats = program.overview.stats();
        if (stats.totals().frames != received || stats.rowCount() != std::min<uint64_t>(received, 2048))
            wrong = "the overview counted " + std::to_string(stats.totals().frames) + " frames in "
                    + std::to_string(stats.rowCount()) + " rows";
        uint64_t decoded = 0;
        for (size_t e = 0; e < program.busSignals.entryCount(); ++e)
            decoded += program.busSignals.entry(e).frames;
        const uint64_t known = std::min<uint64_t>(options.dbcMessages, kMaxStandardId + 1);
        const uint64_t expected = received / 2048 * known + std::min<uint64_t>(received % 2048, known);
        if (wrong.empty() && options.dbc && decoded != expected)
            wrong = "the signals decoded " + std::to_string(decoded) + " frames";
    }
    if (options.record && wrong.empty()) {
        program.overviewLogs.stopRecording();
        QFile log(recordPath);
        qsizetype lines = -1;
        if (log.open(QIODevice::ReadOnly))
            lines = log.readAll().count('\n');
        if (uint64_t(lines) != received)
            wrong = "the recording holds " + std::to_string(lines) + " frames";
    }
    std::printf("frames: %llu written, %llu received; %s\n", static_cast<unsigned long long>(feeder.written()),
                static_cast<unsigned long long>(received),
                wrong.empty() ? "Label2, the last grid rows and List2 items are right" : wrong.c_str());
    std::printf("event loop: longest event %.1f ms (%s); %d posted clicks, the longest waited %.1f ms\n",
                ms(longestEvent), longestWhat.c_str(), clicks.handled(), ms(clicks.longestWait()));
    std::printf("cpu over %.2f s: %.1f%% of one core for the program (%.1f%% its main thread), %.1f%% for the "
                "feeder thread\n",
                wall, 100 * programCpu / wall, 100 * mainCpu / wall, 100 * feeder.cpuSeconds() / wall);
    const double rate = double(received) / wall;
    const double stall = std::max(0.0, ms(longestStall) - tick.interval());
    char figures[200];
    std::snprintf(figures, sizeof figures, "frames/s: %.0f lost: %llu stall-ms: %.1f ratio-to-921600-baud: %.1f",
                  rate, static_cast<unsigned long long>(lost), stall, rate / bench::kLineRateFrames);
    std::string last = figures;
    bool right = lost == 0 && wrong.empty();
    if (options.paced) {
        std::snprintf(figures, sizeof figures, " cpu-percent: %.1f", 100 * programCpu / wall);
        last += figures;
        if (options.platform == "offscreen" && options.xvfb) {
            std::printf("%s (offscreen)\n", last.c_str());
            std::fflush(stdout);
            const std::string xvfb = cpuPercentUnderXvfb(options);
            last += " xvfb-cpu-percent: " + xvfb;
            right = right && xvfb != "failed";
        }
    }
    std::printf("%s\n", last.c_str());
    return right ? 0 : 1;
}
