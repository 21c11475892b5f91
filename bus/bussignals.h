#pragma once

#include "bus/busframe.h"
#include "bus/columnenvelope.h"
#include "dbc/dbcdatabase.h"
#include "dbc/messagesignals.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvessa {

// One signal followed over time for a plot: every value it took, with the
// time of its frame, and the least and greatest value of each block of
// points, so a plot of millions of points reads a few thousand blocks.
struct SignalTrace {
    static constexpr size_t kBlock = 256;

    bool sent = false;
    const DbcMessage *message = nullptr;
    uint16_t signal = 0;
    std::vector<int64_t> tNs;
    std::vector<double> values;
    std::vector<double> blockMin;
    std::vector<double> blockMax;

    const DbcSignal &dbcSignal() const { return message->signalList[signal]; }
    void add(int64_t t, double value);
    // Forgets the oldest points, a whole number of blocks.
    void dropFront(size_t points);
    void clear();
};

// The lowest and highest value of a trace in each of `columns` equal slices
// of [fromNs, toNs]; from and to of the result are those times.
ColumnEnvelope traceEnvelope(const SignalTrace &trace, int64_t fromNs, int64_t toNs, size_t columns);

// The header of a plot's CSV (see writeTracesCsv in bus/signalcsv.h).
inline constexpr char kSignalCsvHeader[] = "seconds,dir,id,message,signal,value,unit\r\n";
// One row of that CSV: a signal's value `us` microseconds after the origin.
void appendSignalCsvRow(std::string &out, int64_t us, bool sent, const DbcMessage &message, const DbcSignal &signal,
                        double value);

// The signals of the frames the overview counts, for the messages the
// loaded DBC files describe: per direction and message the latest signals
// in force with the least and greatest values seen, and the traces of the
// signals picked for plotting. Every frame is decoded, not only those a
// screen tick shows, so no extreme is missed.
class BusSignals {
public:
    // A trace keeps at most this many points; beyond it the older half goes.
    static constexpr size_t kMaxTracePoints = size_t(1) << 25;

    explicit BusSignals(const DbcDatabase &database);

    const DbcDatabase &database() const { return m_database; }
    // The database changed: what was decoded with its old messages is gone.
    void reload();
    // The statistics start again: the messages seen and their extremes too.
    void restart();

    // A line received or sent, as the overview's statistics take it.
    void lineReceived(std::string_view line, int64_t nowNs) { take(readFrameLine(line), false, nowNs); }
    void lineSent(std::string_view line, int64_t nowNs) { take(readFrameLine(line), true, nowNs); }
    // The same for a line the frame rule has read already.
    void lineReceived(const LineReading &reading, int64_t nowNs) { take(reading, false, nowNs); }
    void lineSent(const LineReading &reading, int64_t nowNs) { take(reading, true, nowNs); }

    // One per direction and message seen since the restart, in the order first seen.
    struct Entry {
        bool sent = false;
        MessageSignals readings;
        int64_t lastNs = 0;
        std::vector<size_t> traces; // indexes into traces()
        uint64_t frames = 0;
        // The latest frame's data: a frame that repeats it is not decoded
        // again, as it can change neither a value nor an extreme.
        std::array<uint8_t, 8> data{};
        uint8_t size = 0xFF;
    };
    size_t entryCount() const { return m_entries.size(); }
    const Entry &entry(size_t index) const { return *m_entries[index]; }
    // Goes up at each restart and reload, so a view can tell its rows are gone.
    uint64_t generation() const { return m_generation; }

    // The periods the files give, by messageKey, for the overview's silence rule.
    std::unordered_map<uint32_t, int64_t> cycleTimes() const;

    // Picking a signal of an entry starts its trace from the next frame.
    bool picked(size_t entry, uint16_t signal) const { return traceOf(entry, signal) >= 0; }
    void setPicked(size_t entry, uint16_t signal, bool on);
    // Picks a signal of a message not seen yet: its trace starts with its first frame.
    void pick(bool sent, const DbcMessage &message, uint16_t signal);
    const std::vector<SignalTrace> &traces() const { return m_traces; }
    // The time plots count their seconds from: the first frame after a restart.
    int64_t originNs() const { return m_originNs; }

private:
    void take(const LineReading &reading, bool sent, int64_t nowNs);
    int traceOf(size_t entry, uint16_t signal) const;
    // The entry of a frame's direction and message, made at its first frame;
    // nullptr for a message the files do not describe.
    Entry *entryFor(const LineFrame &frame, bool sent, int64_t nowNs);

    const DbcDatabase &m_database;
    SignalDecoder m_decoder;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::unordered_map<uint32_t, uint32_t> m_entryOf; // messageKey, bit 30 for sent -> entry index
    // The same for standard identifiers as a table, received ones first:
    // entry index + 1, 0 until the first frame.
    static constexpr size_t kStandardIds = size_t(kMaxStandardId) + 1;
    std::array<uint32_t, 2 * kStandardIds> m_standardEntries{};
    std::vector<SignalTrace> m_traces;
    uint64_t m_generation = 0;
    int64_t m_originNs = 0;
    bool m_started = false;
};

} // namespace orvessa
