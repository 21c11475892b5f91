// A flood of distinct extended identifiers through the whole program with
// the bus overview open: every frame a new identifier, as fast as the
// pseudo-terminal takes them. Prints how much resident memory grew, the
// longest an event posted to the overview waited for the event loop, and
// that the row cap held, with every frame counted; first, what the
// statistics alone take a line.
//
//   overview_bench [--ids N] [--platform NAME]
#include "bench/benchsupport.h"
#include "tests/support/programrig.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace orvessa;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPostEveryMs = 20;
// Ends the run when frames go missing; without it the loop would wait for a total that is never
// reached.
constexpr auto kNoProgressLimit = std::chrono::seconds(5);

// Events posted to the window as a window system would post them, and the
// longest any of them waited to be handled.
class PostProbe final : public QObject {
public:
    // The timer and the handler share the thread whose event loop is measured, so m_posted needs
    // no lock. The wait counts from the posting, so lateness of the timer itself is not part of
    // it.
    PostProbe()
    {
        m_timer.setInterval(kPostEveryMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_posted = Clock::now();
            // The event queue takes ownership and deletes the event after delivery, so it has to
            // come from the heap.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        });
    }
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    double longestMs() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }
    int handled() const { return m_handled; }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_longest = std::max(m_longest, Clock::now() - m_posted);
        ++m_handled;
        return true;
    }

private:
    QTimer m_timer;
    Clock::time_point m_posted;
    Clock::duration m_longest{};
    int m_handled = 0;
};

// Extended data frames of 8 bytes, frame n with identifier n.
std::string block(uint64_t first, uint64_t count)
{
    std::string out;
    // A line is 27 characters: the letter, 8 digits of identifier, the length digit, 16 digits of
    // data and the carriage return. Frame 1 begins e000000018. The 32 bytes of line also hold the
    // terminating null.
    out.reserve(size_t(count) * 27);
    char line[32];
    for (uint64_t n = first; n < first + count; ++n) {
        // The mask keeps the identifier within 29 bits, so identifiers stay distinct for up to
        // 536,870,912 frames. The product wraps at 64 bits, which fits the 16 digits.
        std::snprintf(line, sizeof line, "e%08X8%016llX\r", unsigned(n & 0x1FFFFFFF),
                      static_cast<unsigned long long>(n * 0x9E3779B97F4A7C15ull));
        out += line;
    }
    return out;
}

// The statistics alone, fed lines of 2,048 identifiers from memory.
void measureCore()
{
    std::vector<std::string> lines;
    for (uint64_t n = 0; n < 4096; ++n) {
        char line[32];
        std::snprintf(line, sizeof line, "t%03X8%016llX", unsigned(n % 2048), static_cast<unsigned long long>(n * 77));
        lines.emplace_back(line);
    }
    BusStats stats;
    constexpr uint64_t kLines = 20'000'000;
    const Clock::time_point start = Clock::now();
    for (uint64_t n = 0; n < kLines; ++n)
        stats.lineReceived(lines[n % lines.size()], int64_t(n) * 1000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("statistics alone: %.1f M lines/s over %zu rows (%.0f ns a line)\n", kLines / seconds / 1e6,
                stats.rowCount(), seconds * 1e9 / kLines);
}

} // namespace

int main(int argc, char *argv[])
{
    uint64_t ids = 1'000'000;
    QByteArray platform = "offscreen";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ids") == 0 && i + 1 < argc)
            ids = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--platform") == 0 && i + 1 < argc)
            platform = argv[++i];
    }
    // Runs before the application and the feeder thread exist, so neither competes with it for the
    // processor.
    measureCore();
    // Has to precede the application object, which picks its platform plugin while being
    // constructed.
    qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    installFontSubstitutions();

    ProgramRig rig;
    sim::PtyPair &pty = *rig.pty;
    if (!pty.isValid()) {
        std::fprintf(stderr, "overview_bench: %s\n", pty.error().c_str());
        return 1;
    }
    Program &program = rig.program();
    const SerialPortComm &comm = rig.comm();
    program.form1.controls().Command4->click();
    if (!comm.isOpen()) {
        std::fprintf(stderr, "overview_bench: cannot open the port: %s\n", rig.firstMessage().c_str());
        return 1;
    }
    program.overview.open();
    // Lets the opened window lay out and paint first, so that this memory falls into the baseline
    // and not into the growth.
    bench::runEventsFor(300);
    const double rssBefore = bench::residentMegabytes();

    // Shared by both threads: the feeder sets it when a write fails, and the check below then ends
    // the event loop.
    std::atomic<bool> failed{false};
    const Clock::time_point start = Clock::now();
    std::thread feeder([&] {
        constexpr uint64_t kBlock = 2000;
        // The last block may be shorter: 5,000 identifiers go out as 2,000, 2,000 and 1,000.
        for (uint64_t n = 0; n < ids && !failed; n += kBlock)
            if (!pty.writeAll(block(n, std::min(kBlock, ids - n))))
                failed = true;
    });

    PostProbe probe;
    probe.start();
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    uint64_t lastCount = 0;
    Clock::time_point lastProgress = start, end = start;
    const BusStats &stats = program.overview.stats();
    // Runs on the window's thread between its other events, polling the total every 5 ms at best,
    // so the end time is no finer than that.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        const Clock::time_point now = Clock::now();
        const uint64_t count = stats.totals().frames;
        if (count != lastCount) {
            lastCount = count;
            lastProgress = now;
        }
        if (count >= ids || now - lastProgress > kNoProgressLimit || failed) {
            // After a stall the time ends at the last progress, so the idle wait does not lower
            // the rate. If the count sticks at 999,990 after 12 s, the loop quits just past 17 s,
            // but the rate is taken over 12 s and 10 frames are reported lost.
            end = count >= ids ? now : lastProgress;
            loop.quit();
        }
    });
    check.start();
    loop.exec();
    probe.stop();
    feeder.join();
    // Gives events still pending a chance to run before the memory and the final totals are read.
    // Frames counted here enter the total but not the measured time.
    bench::runEventsFor(200);
    const double rssGrowth = bench::residentMegabytes() - rssBefore;
    const double wall = std::chrono::duration<double>(end - start).count();
    const uint64_t counted = stats.totals().frames;
    const uint64_t inRows = counted - stats.otherRow().count;
    std::printf("rows: %zu (cap %zu), frames in them %llu, in \"other identifiers\" %llu; %d posted events\n",
                stats.rowCount(), stats.maxRows(), static_cast<unsigned long long>(inRows),
                static_cast<unsigned long long>(stats.otherRow().count), probe.handled());
    // The min keeps the unsigned difference from wrapping: with 10 sent and 12 counted the result
    // is 0, not a huge number.
    const uint64_t lost = ids - std::min(ids, counted);
    // As identifiers do not repeat, there should be one row for each until the cap is reached.
    // This and the loss decide the exit status; memory growth and latency are printed without
    // being judged.
    const bool right = lost == 0 && stats.rowCount() == std::min<uint64_t>(ids, stats.maxRows());
    std::printf("distinct-ids: %llu frames/s: %.0f lost: %llu rss-growth-mb: %.1f max-posted-latency-ms: %.1f\n",
                static_cast<unsigned long long>(ids), double(counted) / wall, static_cast<unsigned long long>(lost),
                rssGrowth, probe.longestMs());
    return right ? 0 : 1;
}
