/*
 * Produces the lines that the simulated converter sends, from a random generator, a table of
 * periodic nodes, a counter or a file. makeTraffic picks the source from the options; for a replay
 * it loads the whole file and passes either its raw lines to ReplayTraffic or its parsed frames to
 * LogTraffic. The sources keep their own position, which moves on with each line drawn, so a line
 * cannot be asked for twice.
 */
#include "sim/traffic.h"

#include "logs/logreader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace orvessa::sim {

RandomTraffic::RandomTraffic(uint64_t seed) : m_state(seed) {}

// splitmix64: small, fast and defined bit for bit, unlike the standard
// library's distributions.
uint64_t RandomTraffic::nextRandom()
{
    // The odd increment takes the state through all 2^64 values before it repeats; the lines below
    // only mix a copy of it.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

CanFrame RandomTraffic::nextFrame()
{
    // One draw gives the kind (bits 0 and 1), the identifier (from bit 8) and the length (from bit
    // 40). An extended identifier needs 29 bits, 8 to 36, so it shares none with the length.
    const uint64_t r = nextRandom();
    CanFrame frame;
    frame.extended = (r & 1) != 0;
    frame.remote = (r & 2) != 0;
    frame.id = uint32_t((r >> 8) % (uint64_t(maxId(frame.extended)) + 1));
    frame.dlc = uint8_t((r >> 40) % (kMaxDlc + 1));
    if (!frame.remote) {
        // Data frames take a second draw and remote frames do not. Changing the number or order of
        // draws changes the whole sequence that a seed gives.
        const uint64_t bytes = nextRandom();
        for (int i = 0; i < frame.dlc; ++i)
            frame.data[size_t(i)] = uint8_t(bytes >> (8 * i));
    }
    return frame;
}

namespace {

BusTraffic::Node node(bool extended, bool remote, uint32_t id, uint8_t dlc, uint32_t periodMs,
                      std::array<uint8_t, 8> data = {}, std::array<uint8_t, 8> step = {})
{
    BusTraffic::Node n;
    n.frame.extended = extended;
    n.frame.remote = remote;
    n.frame.id = id;
    n.frame.dlc = dlc;
    n.frame.data = remote ? std::array<uint8_t, 8> {} : data;
    n.step = step;
    n.periodMs = periodMs;
    return n;
}

std::vector<BusTraffic::Node> defaultNodes()
{
    return {
        node(false, false, 0x0C1, 8, 10, {0x00, 0x10, 0x27, 0x10, 0x00, 0x5A, 0x00, 0x00}, {1, 3, 0, 7}),
        node(false, false, 0x1A0, 4, 20, {0x00, 0x64, 0x00, 0x64}, {0, 1, 0, 1}),
        node(false, false, 0x3E9, 2, 100, {0x55, 0x00}, {0, 1}),
        node(true, false, 0x0CF00400, 8, 50, {0xF0, 0x7D, 0x7D, 0x00, 0x00, 0x00, 0xF0, 0x7D}, {0, 0, 1, 5}),
        node(true, false, 0x18FEF100, 8, 100, {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 2}),
        node(false, true, 0x7DF, 8, 500),
        node(true, true, 0x18EA00F9, 3, 1000),
    };
}

} // namespace

BusTraffic::BusTraffic() : BusTraffic(defaultNodes()) {}

// m_sent takes its size from the member, as the parameter has been moved from by then. This relies
// on m_nodes being declared before m_sent.
BusTraffic::BusTraffic(std::vector<Node> nodes) : m_nodes(std::move(nodes)), m_sent(m_nodes.size(), 0)
{
    // Staggered by a millisecond each, as nodes that did not start together.
    for (size_t i = 0; i < m_nodes.size(); ++i)
        m_dueMs.push_back(i);
}

CanFrame BusTraffic::nextFrame()
{
    if (m_nodes.empty())
        return {};
    // The earliest due time goes next, and on a tie the node listed first. With the default nodes
    // the first seven frames come from nodes 0 to 6, then node 0 follows at 10 and 20 ms, then
    // node 1 at 21 ms.
    const size_t i = size_t(std::min_element(m_dueMs.begin(), m_dueMs.end()) - m_dueMs.begin());
    Node &n = m_nodes[i];
    CanFrame frame = n.frame;
    if (!frame.remote) {
        // Data is worked out from the first frame and the node's own count, and wraps at 256: a
        // byte that starts at 0x10 with step 3 is 16 + 300 = 316, so 0x3C, after 100 frames.
        for (size_t b = 0; b < frame.data.size(); ++b)
            frame.data[b] = uint8_t(frame.data[b] + n.step[b] * m_sent[i]);
    }
    ++m_sent[i];
    // At least 1 ms is added, or a node with period 0 would stay the earliest and keep the others
    // from sending.
    m_dueMs[i] += std::max<uint32_t>(n.periodMs, 1);
    return frame;
}

// Uses the same minimum period as nextFrame. The default nodes give 100 + 50 + 10 + 20 + 10 + 2 +
// 1 = 193 frames per second.
double BusTraffic::nominalRate() const
{
    double rate = 0;
    for (const Node &n : m_nodes)
        rate += 1000.0 / std::max<uint32_t>(n.periodMs, 1);
    return rate;
}

CanFrame CountingTraffic::frame(uint64_t n)
{
    CanFrame frame;
    frame.id = uint32_t(n % (kMaxStandardId + 1));
    frame.dlc = kMaxDlc;
    // Frame 0x1234 ends in the bytes 12 34 and has identifier 0x234.
    for (size_t i = 0; i < frame.data.size(); ++i)
        frame.data[i] = uint8_t(n >> (8 * (frame.data.size() - 1 - i)));
    return frame;
}

std::optional<std::string> ReplayTraffic::nextLine()
{
    if (m_next >= m_lines.size())
        return std::nullopt;
    return m_lines[m_next++];
}

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Length of the line end at pos (CR LF counts as one), 0 at the end of the text.
size_t lineEndLength(std::string_view text, size_t pos)
{
    // Expects pos at a line end or at the end of the text; another character would be counted as a
    // line end of length 1.
    if (pos >= text.size())
        return 0;
    return (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
}

// The position of the closing quote of a saved entry opening at start, or npos.
size_t closingQuote(std::string_view text, size_t start)
{
    for (size_t i = start + 1; i < text.size(); ++i) {
        // A quote followed by other text belongs to the entry, so "a"b" closes at its last quote.
        if (text[i] == '"' && (i + 1 == text.size() || isLineEnd(text[i + 1])))
            return i;
        if (text[i] == '\r')
            break;
    }
    return std::string_view::npos;
}

} // namespace

std::vector<std::string> parseReplay(std::string_view content)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end;
        // A quote that is never closed makes this an ordinary line, and the quote stays in it.
        const size_t close = content[pos] == '"' ? closingQuote(content, pos) : std::string_view::npos;
        if (close != std::string_view::npos) {
            lines.emplace_back(content.substr(pos + 1, close - pos - 1));
            end = close + 1;
        } else {
            end = std::min(content.find_first_of("\r\n", pos), content.size());
            lines.emplace_back(content.substr(pos, end - pos));
        }
        // Steps over one line end only, which is what keeps empty lines: a, CR LF, CR LF, b gives
        // "a", "" and "b".
        pos = end + lineEndLength(content, end);
    }
    return lines;
}

LogTraffic::LogTraffic(std::vector<FrameRecord> frames, bool timed, double speed, bool loop)
    : m_frames(std::move(frames)), m_timed(timed), m_schedule(m_frames, {speed, loop, 0, timed})
{
    m_schedule.start(0);
}

std::optional<std::string> LogTraffic::nextLine()
{
    if (m_schedule.done())
        return std::nullopt;
    std::array<char, kLongestFrameLine> buffer;
    std::string line(writeFrameLine(m_schedule.next(), buffer));
    // The line is booked at its due time, not at a clock reading, so a late caller does not shift
    // the schedule.
    m_schedule.sent(m_schedule.dueUs().value_or(0));
    return line;
}

std::optional<int64_t> LogTraffic::nextDueUs() const
{
    if (!m_timed)
        return std::nullopt;
    return m_schedule.dueUs();
}

std::unique_ptr<TrafficSource> makeTraffic(const SimOptions &options, std::string &error)
{
    std::vector<std::string> notes;
    return makeTraffic(options, error, notes);
}

std::unique_ptr<TrafficSource> makeTraffic(const SimOptions &options, std::string &error,
                                           std::vector<std::string> &notes)
{
    switch (options.mode) {
    case TrafficMode::Random:
        return std::make_unique<RandomTraffic>(options.seed);
    case TrafficMode::Bus:
        return std::make_unique<BusTraffic>();
    case TrafficMode::Replay:
        break;
    }
    std::ifstream file(options.replayFile, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A failed open also leaves content empty, so the stream itself has to be asked. An empty file
    // that opens is no error here.
    if (!file.is_open() || file.bad()) {
        error = "cannot read " + options.replayFile + ": " + std::strerror(errno);
        return nullptr;
    }
    const std::optional<LogFormat> format = detectFormat(content);
    if (!format)
        return std::make_unique<ReplayTraffic>(parseReplay(content));
    LogContent log = readLog(content);
    // A list without stamps has no spacing to keep: its lines go out as
    // they are, those that are no frames included, at the rate.
    if (format == LogFormat::Lines && !log.timed)
        return std::make_unique<ReplayTraffic>(parseReplay(content));
    for (const UnreadableLine &line : log.unreadable)
        notes.push_back("line " + std::to_string(line.number) + " skipped: " + line.reason);
    // The list may hold fewer lines than were counted: 25 counted and 20 listed adds "5 more lines
    // skipped".
    if (log.unreadableCount > log.unreadable.size())
        notes.push_back(std::to_string(log.unreadableCount - log.unreadable.size()) + " more lines skipped");
    if (log.noFrameLines > 0)
        notes.push_back(std::to_string(log.noFrameLines) + " lines that are no frames skipped");
    // Checked after the notes are filled, so the caller has them even when the replay fails.
    if (!log.error.empty()) {
        error = "cannot replay " + options.replayFile + ": " + log.error;
        return nullptr;
    }
    // Filtering comes before the test for an empty list, so a log of sent frames alone ends in the
    // message that names the option.
    if (!options.replaySent)
        std::erase_if(log.frames, [](const FrameRecord &f) { return f.dir != Direction::Rx; });
    if (log.frames.empty()) {
        error = "cannot replay " + options.replayFile + ": "
                + (options.replaySent ? "it holds no frames" : "it holds no received frames (--with-sent replays the sent ones)");
        return nullptr;
    }
    return std::make_unique<LogTraffic>(std::move(log.frames), log.timed, options.replaySpeed, options.replayLoop);
}

} // namespace orvessa::sim
