// Feeds the simulator's small bus through the whole receive side, with
// both lists and time stamps on, and prints the frame rate it keeps up with.
//
//   receive_bench [--frames N] [--passes P]
#include "bench/benchsupport.h"
#include "common/commcontrol.h"
#include "common/counterclock.h"
#include "common/elapsedstamp.h"
#include "grid/gridmodel.h"
#include "lists/linelistmodel.h"
#include "receive/receivepath.h"
#include "sim/traffic.h"
#include "tests/support/recorders.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace orvessa;

namespace {

// Both the number of lines generated and the count each pass must end with. main sets it before
// makeChunks runs, and it must not change after that.
int g_frames = 1'000'000;
int g_passes = 3;

// Hands out prepared chunks, one per notification.
class ReplayPort final : public CommControl {
public:
    // Keeps a reference, so the chunks must outlive the port. A new port starts again at the first
    // chunk.
    explicit ReplayPort(const std::vector<std::string> &chunks) : m_chunks(chunks) {}
    bool more() const { return m_next < m_chunks.size(); }

    void setCommPort(int) override {}
    int commPort() const override { return 1; }
    Status setSettings(const std::string &) override { return {}; }
    std::string settings() const override { return "921600,N,8,1"; }
    void setRThreshold(int) override {}
    void setInputMode(int) override {}
    Status open() override { return {}; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool deviceCanComeBack() const override { return false; }
    bool deviceBack() override { return false; }
    int commEvent() const override { return kEvReceive; }
    // No bounds check here: the caller asks more() first. The chunk is copied, not moved out, so
    // the next pass finds it intact.
    std::string input() override { return m_chunks[m_next++]; }
    SendOutcome output(std::string_view) override { return SendOutcome::Sent; }

private:
    const std::vector<std::string> &m_chunks;
    size_t m_next = 0;
};

// Joins all lines into one stream, then cuts it without regard to line ends, so a frame may be
// split over two chunks or share one with others.
std::vector<std::string> makeChunks()
{
    sim::BusTraffic traffic;
    std::string stream;
    for (int i = 0; i < g_frames; ++i) {
        stream += *traffic.nextLine();
        stream += '\r';
    }
    // The fixed seed gives the same cuts on every run, which keeps the rates comparable.
    std::mt19937 random(921600);
    std::vector<std::string> chunks;
    // The last size may overshoot: with 10 bytes left and a size of 50, substr returns the 10 and
    // at ends 40 past the end, which stops the loop.
    for (size_t at = 0; at < stream.size();) {
        const size_t size = 1 + random() % CommControl::kInputBufferSize;
        chunks.push_back(stream.substr(at, size));
        at += size;
    }
    return chunks;
}

// Builds the whole receive side anew, so counts start from zero in each pass, and keeps that setup
// out of the timing.
double framesPerSecond(const std::vector<std::string> &chunks)
{
    SteadyCounterClock clock;
    ElapsedStamp stamp(clock, '.');
    bench::startStampNow(stamp);

    NullCaption label2;
    ScreenTicker ticker;
    GridModel model{ticker};
    LineListModel list1{SpillSpace(QDir::tempPath()), ticker}, list2{SpillSpace(QDir::tempPath()), ticker};
    ReceivePath path(model, label2, stamp, list1, list2);
    path.reset();
    path.options() = {true, true, true, false, false, DisplayBase::Hex};
    path.table().onOption2Click();
    ReplayPort port(chunks);

    const auto begin = std::chrono::steady_clock::now();
    // Ends only because onComm takes input() from the port; that call alone moves more() towards
    // false.
    while (port.more())
        path.onComm(port);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - begin;
    const int counted = path.table().msgCount();
    // A mismatch is reported on stderr only; the rate is still returned, worked out from g_frames
    // and not from the counted frames.
    if (counted != g_frames || list2.count() != size_t(g_frames))
        std::fprintf(stderr, "lost frames: %d counted, %zu lines listed\n", counted, list2.count());
    return g_frames / seconds.count();
}

} // namespace

int main(int argc, char *argv[])
{
    // The grid model's tick timer needs an application object; no event loop runs.
    QCoreApplication app(argc, argv);
    // An option without a value after it is ignored. Text that is no number gives 0, which max
    // raises to 1, so there is at least one pass to take a median of.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0)
            g_frames = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--passes") == 0)
            g_passes = std::max(1, std::atoi(argv[++i]));
    }
    const std::vector<std::string> chunks = makeChunks();
    std::vector<double> rates;
    for (int pass = 0; pass < g_passes; ++pass) {
        rates.push_back(framesPerSecond(chunks));
        std::printf("pass %d: %.0f frames/s\n", pass + 1, rates.back());
    }
    std::sort(rates.begin(), rates.end());
    // For an even number of passes this is the upper of the middle two: with 4 passes, index 2,
    // the third lowest.
    const double median = rates[rates.size() / 2];
    std::printf("frames/s: %.0f ratio-to-921600-baud: %.1f\n", median, median / bench::kLineRateFrames);
    return 0;
}
