// An overnight capture in a few minutes: feeds N frame lines through the
// whole receive side with List1, List2 and time stamps on, as fast as it
// goes, and follows the process's resident memory and the lists' disk use;
// then saves List2, checks the file against the lines fed, and clears both
// lists. The last line carries the figures:
//   lines: N resident-mb: R disk-mb: D save-lines/s: S
//
//   capture_bench [--lines N] [--list-folder DIR] [--save-folder DIR] [--keep]
#include "bench/benchsupport.h"
#include "common/commcontrol.h"
#include "common/counterclock.h"
#include "common/elapsedstamp.h"
#include "grid/gridmodel.h"
#include "lists/linelistmodel.h"
#include "lists/listsaver.h"
#include "receive/receivepath.h"
#include "sim/traffic.h"
#include "tests/support/recorders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace orvessa;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint64_t kMillion = 1'000'000;
constexpr double kDaySeconds = 24 * 3600;

struct Options {
    uint64_t lines = 10 * kMillion;
    QString listFolder = QDir::tempPath();
    QString saveFolder = QDir::tempPath();
    bool keep = false;
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Frame line n of the simulator's counting traffic, without its carriage return.
std::string frameText(uint64_t n)
{
    return sim::formatFrameLine(sim::CountingTraffic::frame(n));
}

// The converter's stream cut into chunks of 1 to 1024 bytes, as a port
// hands them out when it is read as fast as it fills.
class ChunkSource {
public:
    explicit ChunkSource(uint64_t lines) : m_lines(lines) {}
    bool next(std::string &chunk)
    {
        while (m_pending.size() < CommControl::kInputBufferSize && m_fed < m_lines)
            m_pending += frameText(m_fed++) + '\r';
        if (m_pending.empty())
            return false;
        const size_t size = std::min<size_t>(m_pending.size(), 1 + m_random() % CommControl::kInputBufferSize);
        chunk.assign(m_pending, 0, size);
        m_pending.erase(0, size);
        return true;
    }
    uint64_t fed() const { return m_fed; }

private:
    uint64_t m_lines;
    uint64_t m_fed = 0;
    std::string m_pending;
    std::mt19937 m_random{921600};
};

// Reads the saved file back and checks that line n is frame line n with its stamp.
std::string checkSavedFile(const QString &path, uint64_t lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "cannot read " + path.toStdString();
    std::string buffer;
    std::vector<char> piece(1 << 22);
    uint64_t n = 0;
    size_t at = 0;
    for (;;) {
        const qint64 got = file.read(piece.data(), qint64(piece.size()));
        if (got < 0)
            return "cannot read " + path.toStdString();
        buffer.erase(0, at);
        at = 0;
        buffer.append(piece.data(), size_t(got));
        for (size_t end; (end = buffer.find("\r\n", at)) != std::string::npos; at = end + 2, ++n) {
            const std::string frame = frameText(n);
            const std::string_view line(buffer.data() + at, end - at);
            const bool right = n < lines && line.size() > frame.size() + 5 && line.front() == '"'
                && line.back() == '"' && line.substr(1, frame.size()) == frame
                && line.substr(1 + frame.size(), 3) == "   "
                && line.find_first_not_of("0123456789.", 4 + frame.size()) == line.size() - 1;
            if (!right)
                return "line " + std::to_string(n) + " is " + std::string(line.substr(0, 80));
        }
        if (got == 0)
            break;
    }
    if (at != buffer.size())
        return "the file ends inside a line";
    if (n != lines)
        return "the file holds " + std::to_string(n) + " lines";
    return {};
}

Options parse(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc)
            options.lines = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--list-folder") == 0 && i + 1 < argc)
            options.listFolder = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--save-folder") == 0 && i + 1 < argc)
            options.saveFolder = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--keep") == 0)
            options.keep = true;
    }
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    // The grid model's frame timer needs an application object; no event loop runs.
    QCoreApplication app(argc, argv);
    const Options options = parse(argc, argv);

    SteadyCounterClock clock;
    ElapsedStamp stamp(clock, '.');
    bench::startStampNow(stamp);
    NullCaption label2;
    ScreenTicker ticker;
    GridModel gridModel{ticker};
    // A space each, to tell their shares apart; the program gives both one.
    const SpillSpace space1(options.listFolder), space2(options.listFolder);
    LineListModel list1{space1, ticker}, list2{space2, ticker};
    const auto diskMegabytes = [&] { return double(space1.usedBytes() + space2.usedBytes()) / 1e6; };
    std::string stopped;
    list1.onStoppedGrowing = list2.onStoppedGrowing = [&](const std::string &why) { stopped = why; };
    ReceivePath receive(gridModel, label2, stamp, list1, list2);
    receive.reset();
    receive.options().list1View = receive.options().list2View = receive.options().timeStamp = true;
    const MessageGrid &grid = receive.table();

    const double residentAtStart = bench::residentMegabytes();
    std::printf("folder of the lists: %s; resident at start %.1f MB\n", qPrintable(options.listFolder),
                residentAtStart);
    std::fflush(stdout);
    ChunkSource source(options.lines);
    std::string chunk;
    // Resident memory at each million lines, for its growth over the second half.
    std::vector<double> resident{residentAtStart};
    const uint64_t report = std::max<uint64_t>(kMillion, options.lines / 10 / kMillion * kMillion);
    const Clock::time_point feedStart = Clock::now();
    Clock::time_point last = feedStart;
    while (source.next(chunk)) {
        receive.assembler().receiveChunk(chunk);
        if (list2.count() >= resident.size() * kMillion) {
            resident.push_back(bench::residentMegabytes());
            if ((resident.size() - 1) * kMillion % report == 0) {
                const Clock::time_point now = Clock::now();
                std::printf("  %llu lines: resident %.1f MB, disk %.0f MB, %.0f lines/s\n",
                            static_cast<unsigned long long>(list2.count()), resident.back(),
                            diskMegabytes(), double(report) / seconds(now - last));
                std::fflush(stdout);
                last = now;
            }
        }
    }
    const double feedSeconds = seconds(Clock::now() - feedStart);
    const uint64_t lines = list2.count();
    const double residentEnd = bench::residentMegabytes();
    const double diskEnd = diskMegabytes();
    const double list2Bytes = double(space2.usedBytes()) / double(lines);
    if (!stopped.empty() || lines != options.lines || uint64_t(grid.msgCount()) != options.lines) {
        std::printf("lost lines: %llu listed, %d counted of %llu; %s\n", static_cast<unsigned long long>(lines),
                    grid.msgCount(), static_cast<unsigned long long>(options.lines), stopped.c_str());
        return 1;
    }
    const size_t half = resident.size() / 2;
    const double perMillion =
        resident.size() > 2 ? (resident.back() - resident[half]) / double(resident.size() - 1 - half) : 0;
    std::printf("fed %llu lines in %.1f s (%.0f lines/s); List1 %zu items; resident %.1f MB, %.3f MB more per "
                "million lines over the second half; disk %.0f MB (List2 %.1f bytes a line, List1 %.1f)\n",
                static_cast<unsigned long long>(lines), feedSeconds, double(lines) / feedSeconds, list1.count(),
                residentEnd, perMillion, diskEnd, list2Bytes, double(space1.usedBytes()) / double(lines));

    const ListSaver saver(options.saveFolder);
    const QDateTime now = QDateTime::currentDateTime();
    const Clock::time_point saveStart = Clock::now();
    const Result<Done, ListSaveError> saved = saver.save(*list2.snapshot(), now);
    const double saveSeconds = seconds(Clock::now() - saveStart);
    if (!saved.ok()) {
        std::printf("save failed: %s\n", qPrintable(saved.error().message()));
        return 1;
    }
    const double saveRate = double(lines) / saveSeconds;
    const QString path = saver.filePath(now);
    const std::string wrong = checkSavedFile(path, lines);
    std::printf("saved %llu lines (%.0f MB) in %.1f s; %s\n", static_cast<unsigned long long>(lines),
                double(QFile(path).size()) / 1e6, saveSeconds,
                wrong.empty() ? "the file matches the lines fed" : wrong.c_str());
    if (!options.keep)
        QFile::remove(path);

    const double dayLines = bench::kLineRateFrames * kDaySeconds;
    // List1's share depends on how the port cuts the stream; List2's does not.
    std::printf("24 hours at the 921600-baud line rate (%.0f M lines): resident about %.0f MB, List2 on disk about "
                "%.1f GB (List1 about %.1f GB more at this bench's chunk sizes), saving List2 about %.0f s\n",
                dayLines / 1e6, residentEnd + perMillion * std::max(0.0, dayLines - double(lines)) / 1e6,
                list2Bytes * dayLines / 1e9, double(space1.usedBytes()) / double(lines) * dayLines / 1e9,
                dayLines / saveRate);

    list1.clear();
    list2.clear();
    std::printf("after Clear List1 and Clear List2: resident %.1f MB, disk %.0f MB\n", bench::residentMegabytes(),
                diskMegabytes());
    std::printf("lines: %llu resident-mb: %.1f disk-mb: %.0f save-lines/s: %.0f\n", static_cast<unsigned long long>(lines),
                residentEnd, diskEnd, saveRate);
    return wrong.empty() ? 0 : 1;
}
