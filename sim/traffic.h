#pragma once

#include "logs/framerecord.h"
#include "logs/replayschedule.h"
#include "sim/frameline.h"
#include "sim/options.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::sim {

// A stream of lines to send to the program, each without its carriage return.
class TrafficSource {
public:
    virtual ~TrafficSource() = default;
    // The next line; nullopt when the source has nothing more to send.
    virtual std::optional<std::string> nextLine() = 0;
    // For a source that keeps the times of its lines: when the next one is
    // due, in microseconds from the start. Nothing: it goes at the rate.
    virtual std::optional<int64_t> nextDueUs() const { return std::nullopt; }
};

// Frames of all four kinds with random identifiers, lengths and data. The
// same seed gives the same frames on every machine.
class RandomTraffic final : public TrafficSource {
public:
    explicit RandomTraffic(uint64_t seed);
    CanFrame nextFrame();
    std::optional<std::string> nextLine() override { return formatFrameLine(nextFrame()); }

private:
    uint64_t nextRandom();
    uint64_t m_state = 0;
};

// A small bus: a few nodes, each sending one identifier at a steady period
// with data that changes from frame to frame (counters, ramps) next to
// bytes that stay put. The frame order follows the nodes' periods; how fast
// the frames go out is up to the caller's pacing.
class BusTraffic final : public TrafficSource {
public:
    struct Node {
        CanFrame frame;          // identifier, kind, length and the first data
        std::array<uint8_t, 8> step {}; // added to each data byte per frame
        uint32_t periodMs = 0;
    };

    BusTraffic();
    explicit BusTraffic(std::vector<Node> nodes);
    CanFrame nextFrame();
    std::optional<std::string> nextLine() override { return formatFrameLine(nextFrame()); }

    const std::vector<Node> &nodes() const { return m_nodes; }
    // Frames per second when the periods are taken literally.
    double nominalRate() const;

private:
    std::vector<Node> m_nodes;
    std::vector<uint64_t> m_dueMs;
    std::vector<uint64_t> m_sent;
};

// Standard data frames of eight bytes that count, so a reader can tell from
// what it shows which frame it is: frame n has identifier n mod 0x800 and
// n in its data bytes, the most significant first. Every line is as long as
// the longest standard frame's.
class CountingTraffic final : public TrafficSource {
public:
    static CanFrame frame(uint64_t n);
    CanFrame nextFrame() { return frame(m_next++); }
    std::optional<std::string> nextLine() override { return formatFrameLine(nextFrame()); }

private:
    uint64_t m_next = 0;
};

// The lines of a file, sent in order, once.
class ReplayTraffic final : public TrafficSource {
public:
    explicit ReplayTraffic(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
    std::optional<std::string> nextLine() override;

private:
    std::vector<std::string> m_lines;
    size_t m_next = 0;
};

// The frames of a log, as frame lines, each when the log's spacing (sped up
// or not) says, or at the rate for a list without stamps.
class LogTraffic final : public TrafficSource {
public:
    LogTraffic(std::vector<FrameRecord> frames, bool timed, double speed, bool loop);
    std::optional<std::string> nextLine() override;
    std::optional<int64_t> nextDueUs() const override;

private:
    std::vector<FrameRecord> m_frames;
    bool m_timed;
    ReplaySchedule m_schedule;
};

// Splits a replay file into its lines. A line ends at CR LF, CR or LF; the
// end of the file ends a last line that has no line end, and adds no empty
// line after one that has. A line that starts with a double quote is an
// entry of a saved list when a closing double quote follows before any
// carriage return and is itself followed by a line end or the end of the
// file: the text between the quotes is the line, line feeds inside it
// included. Every other line is taken as it is. Empty lines are kept.
std::vector<std::string> parseReplay(std::string_view content);

// The source the options ask for. For replay it reads the file; when that
// fails it returns nullptr and says why in error.
std::unique_ptr<TrafficSource> makeTraffic(const SimOptions &options, std::string &error);
// The same, and for a log what it skipped, one note a line ("line 3: ...").
std::unique_ptr<TrafficSource> makeTraffic(const SimOptions &options, std::string &error,
                                           std::vector<std::string> &notes);

} // namespace orvessa::sim
