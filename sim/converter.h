#pragma once

#include "sim/frameline.h"
#include "sim/options.h"
#include "sim/pacing.h"
#include "sim/ptypair.h"
#include "sim/traffic.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace orvessa::sim {

struct SimSummary {
    uint64_t sent = 0;      // traffic lines written to the line
    uint64_t received = 0;  // frame lines the program sent
    uint64_t dropped = 0;   // lines lost with --drop, echoes included
    std::string error;      // not empty when the line failed

    // "sent: N received: M", with " dropped: K" when lines were dropped.
    std::string text() const;
};

// Plays the converter on the master of a pseudo-terminal: sends the traffic
// at its rate and pace, and reads, counts and optionally echoes the frame
// lines the program sends. Uses the traffic settings of SimOptions (rate,
// baud, echo, drop, count, seconds); the mode is the caller's choice of source.
class Converter {
public:
    // How many bytes may wait unread on the line before --drop loses lines.
    static constexpr size_t kUnreadLimit = 4000;

    Converter(PtyPair &pty, TrafficSource &traffic, const SimOptions &options);
    ~Converter();
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Called on the run thread with every frame line received.
    void setFrameHandler(std::function<void(std::string_view line)> handler) { m_onFrame = std::move(handler); }

    // Runs until stopped, the time is up, or the traffic is done and read.
    SimSummary run();
    // Safe from a signal handler or another thread.
    void requestStop();

private:
    struct Pending {
        std::string bytes;
        bool traffic = false;
        bool discard = false;
    };

    // When the next traffic line is due: at the source's own time, else at the rate.
    std::optional<SimClock::time_point> nextDue() const;
    void generate(SimClock::time_point now);
    void enqueue(std::string bytes, bool traffic, SimClock::time_point now);
    // Writes what the pace and the terminal allow; false on a failed write.
    bool flush(SimClock::time_point now);
    // Loses all queued lines but the first keep ones.
    void dropQueued(size_t keep);
    void receive(SimClock::time_point now);
    bool trafficFinished() const;
    bool drained(SimClock::time_point now);
    // Sleeps until there is something to do; false when asked to stop.
    bool wait();

    PtyPair &m_pty;
    TrafficSource &m_traffic;
    SimOptions m_options;
    RateSchedule m_schedule;
    SimClock::time_point m_start {};
    WirePacer m_pacer;
    LineSplitter m_splitter;
    std::function<void(std::string_view)> m_onFrame;

    std::deque<Pending> m_out;
    size_t m_outOffset = 0;
    size_t m_outBytes = 0;
    bool m_ptyFull = false;
    bool m_sourceDone = false;
    uint64_t m_generated = 0;
    SimClock::time_point m_finishedAt {};
    bool m_finishing = false;
    std::optional<SimClock::time_point> m_quietSince;
    SimClock::time_point m_nextDrainCheck {};
    std::optional<SimClock::time_point> m_deadline;
    SimSummary m_summary;
    int m_stopPipe[2] = {-1, -1};
};

} // namespace orvessa::sim
