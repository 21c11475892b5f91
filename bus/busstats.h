#pragma once

#include "bus/busframe.h"
#include "bus/intervalstats.h"
#include "bus/ratewindow.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvessa {

inline constexpr int64_t kNever = std::numeric_limits<int64_t>::min();

// One row of the overview: a direction, a kind and an identifier.
struct BusRow {
    uint32_t id = 0;
    bool extended = false;
    bool remote = false;
    bool sent = false;
    // The row that counts the frames of identifiers beyond the row cap.
    bool other = false;
    uint8_t dlc = 0;
    uint8_t size = 0;
    std::array<uint8_t, 8> data{};
    // When each byte last differed from the previous frame's.
    std::array<int64_t, 8> changedNs{kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever};
    uint64_t count = 0;
    int64_t lastNs = kNever;
    uint32_t lastRun = 0;
    IntervalStats intervals;
    RateWindow rate;
    // The period a DBC file gives the identifier's message; 0 where none does.
    int64_t cycleNs = 0;

    // Silent for more than twice its period (the DBC's where it gives one),
    // and at least a second.
    bool silent(int64_t nowNs) const;
};

// Totals of the whole line in both directions.
struct BusTotals {
    uint64_t frames = 0;
    uint64_t standard = 0;
    uint64_t extended = 0;
    uint64_t remote = 0;
    uint64_t noFrames = 0;
    uint64_t bytes = 0;
    uint64_t sentFrames = 0;
    uint64_t sentBytes = 0;
    uint64_t refused = 0;
    RateWindow frameRate;
    RateWindow standardRate;
    RateWindow extendedRate;
    RateWindow remoteRate;
    RateWindow noFrameRate;
    RateWindow byteRate;
    RateWindow sentFrameRate;
    RateWindow sentByteRate;
};

// The statistics of the bus overview: one row per direction, kind and
// identifier, kept where it was first made, and the totals. Times are
// nanoseconds on one clock, handed in by the caller.
class BusStats {
public:
    // More distinct rows than a real bus has; beyond it the frames of a
    // flood of random identifiers go to one row and memory stays bounded.
    static constexpr size_t kMaxRows = 100'000;

    explicit BusStats(size_t maxRows = kMaxRows);

    // Forgets everything: the statistics start again.
    void restart();
    // The line broke off (a pause, a loss, a closing): the next interval of
    // every row spans it and is left out.
    void breakLine() { ++m_run; }

    // Bytes are counted at once, and in the rate at the time of the next line.
    void bytesReceived(size_t count);
    void lineReceived(std::string_view line, int64_t nowNs);
    void lineSent(std::string_view line, int64_t nowNs);
    // The same for a line the frame rule has read already, so that the
    // views beside the statistics need not read it again.
    void lineReceived(const LineReading &reading, int64_t nowNs);
    void lineSent(std::string_view line, const LineReading &reading, int64_t nowNs);
    void sendRefused() { ++m_totals.refused; }
    // The periods DBC files give, by messageKey (identifier, bit 31 for an
    // extended one); rows made before and after take them.
    void setCycleTimes(std::unordered_map<uint32_t, int64_t> cycleNs);

    size_t rowCount() const { return m_rows.size(); }
    const BusRow &row(size_t index) const { return m_rows[index]; }
    // Counts what the cap kept out of the table; count 0 while nothing was.
    const BusRow &otherRow() const { return m_other; }
    size_t maxRows() const { return m_maxRows; }
    const BusTotals &totals() const { return m_totals; }
    // Goes up by one at each restart, so a view can tell its rows are gone.
    uint64_t restarts() const { return m_restarts; }

private:
    void count(const BusFrame &frame, bool sent, int64_t nowNs);
    BusRow &rowFor(const BusFrame &frame, bool sent);
    void grow();

    size_t m_maxRows;
    std::vector<BusRow> m_rows;
    BusRow m_other;
    // Open addressing over the row keys: a slot holds the key beside row
    // index + 1 (0 when empty), so a look-up reads no other row's key.
    struct Slot {
        uint32_t key = 0;
        uint32_t row = 0;
    };
    std::vector<Slot> m_slots;
    void place(Slot held);
    BusTotals m_totals;
    uint32_t m_run = 0;
    uint32_t m_pendingBytes = 0;
    uint64_t m_restarts = 0;
    std::unordered_map<uint32_t, int64_t> m_cycleNs;
};

} // namespace orvessa
