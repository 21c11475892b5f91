#pragma once

#include "common/result.h"
#include "common/workerthread.h"
#include "dbc/dbcmodel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

// A frame as the signal index reads it from a capture.
struct IndexFrame {
    int64_t timeUs = 0;
    uint32_t id = 0;
    bool extended = false;
    bool remote = false;
    bool sent = false;
    // False for a line kept only to be counted (data shorter than its length).
    bool whole = true;
    uint8_t size = 0; // data bytes carried
    std::array<uint8_t, 8> data{};
};

// A capture as the index reads it: its frames by record number, oldest
// first, from any record on. It stays the same while it is read and may be
// read on any thread; `take` returning false ends a reading early.
struct IndexSource {
    using Take = std::function<bool(const IndexFrame &)>;
    uint64_t count = 0;
    std::function<Status(uint64_t first, const Take &take)> readFrom;
};

// A signal the index follows, as a trace names it: direction, message and
// the signal's place in it. The message is a copy, so loading other DBC
// files while the index is built or shown pulls nothing away from it.
struct IndexedSignal {
    bool sent = false;
    DbcMessage message;
    uint16_t signal = 0;

    const DbcSignal &dbcSignal() const { return message.signalList[signal]; }
};

// What a plot draws of one signal: seconds from the capture's first frame
// and values, ascending in time. Either the points themselves, when the
// range holds few, or each pixel column's least and greatest value, as two
// points at the column's middle.
struct IndexLine {
    std::vector<double> seconds;
    std::vector<double> values;
};

// The signals picked for plotting over a whole capture, from one reading of
// it: the capture's time span cut into slices of equal width, and for each
// signal the least and greatest value in every slice. Each slice also keeps
// its first record, so a range too short for the slices is decoded again
// from just its own frames. The index holds the capture's source, which
// holds the frames on disk as they were when it was taken.
//
// Frame times are taken as never going back: a frame older than the one
// before it (a clock set back) counts at that one's time, so the slices
// follow the records' order.
class SignalIndex {
public:
    // At most this many slices, so that a redraw of the whole span stays cheap...
    static constexpr size_t kMaxSlices = size_t(1) << 20;
    // ...and all signals' slices together at most about this many bytes.
    static constexpr size_t kSliceBudgetBytes = size_t(64) << 20;
    // A redraw decodes at most this many frames again.
    static constexpr uint64_t kMostFramesRead = uint64_t(1) << 19;

    // Reads every frame of the source once and decodes the signals' messages
    // (a multiplexed signal only where in force, a signal past the frame's
    // data not at all). Frames of other messages or the other direction
    // count for the time span only. `stop` set ends it with a failure;
    // `framesRead` follows the reading.
    static Result<std::shared_ptr<const SignalIndex>> build(IndexSource source, std::vector<IndexedSignal> wanted,
                                                            const std::atomic<bool> *stop = nullptr,
                                                            std::atomic<uint64_t> *framesRead = nullptr);

    uint64_t frames() const { return m_source.count; }
    const std::vector<IndexedSignal> &indexed() const { return m_signals; }
    // The capture's first and last frame time, microseconds since 1970.
    int64_t firstUs() const { return m_firstUs; }
    int64_t lastUs() const { return m_lastUs; }
    double seconds() const { return double(m_lastUs - m_firstUs) / 1e6; }
    size_t sliceCount() const { return m_sliceFirst.empty() ? 0 : m_sliceFirst.size() - 1; }
    int64_t sliceUs() const { return m_sliceUs; }
    // The values a signal took in a slice; nullopt when none.
    std::optional<std::pair<double, double>> sliceRange(size_t signal, size_t slice) const;
    uint64_t points(size_t signal) const { return m_series[signal].points; }
    // How long build() took, in milliseconds.
    int64_t buildMs() const { return m_buildMs; }

    // Each signal's line over [fromSeconds, toSeconds] for `columns` pixel
    // columns: from the slices while a column is wider than a slice (or the
    // range holds more than kMostFramesRead frames), else from the frames
    // of the range, read and decoded again.
    Result<std::vector<IndexLine>> lines(double fromSeconds, double toSeconds, size_t columns) const;
    // Each signal's latest value at or before the time; nullopt where it had none yet.
    Result<std::vector<std::optional<double>>> valuesAt(double seconds) const;
    // Every point of the signals in time order, as CSV under the header of
    // a live plot's export, seconds from the capture's first frame; handed
    // to `write` in pieces, false from it stops the writing; `rowsWritten`
    // counts the rows handed over, for another thread to show.
    Status writeCsv(const std::function<bool(std::string_view)> &write,
                    std::atomic<uint64_t> *rowsWritten = nullptr) const;

private:
    struct Series {
        std::vector<double> low;
        std::vector<double> high;
        uint64_t points = 0;
    };
    // The signals of one direction and message, decoded together.
    struct Group {
        bool sent = false;
        uint32_t id = 0;
        bool extended = false;
        std::vector<size_t> members; // indexes into m_signals
    };
    class Reader;

    size_t sliceOf(int64_t timeUs) const;
    // Decodes the records of slices from..to again: sink(signal, time, value).
    template <class Sink>
    Status readSlices(size_t from, size_t to, Sink &&sink) const;
    int64_t timeOf(double seconds) const;

    IndexSource m_source;
    std::vector<IndexedSignal> m_signals;
    std::vector<Group> m_groups;
    int64_t m_firstUs = 0;
    int64_t m_lastUs = 0;
    int64_t m_sliceUs = 1;
    // The first record of each slice, and the count of records after the last.
    std::vector<uint64_t> m_sliceFirst;
    std::vector<Series> m_series;
    int64_t m_buildMs = 0;
};

// A line for the Notice panel, key words first: "Signal index: 4 signals
// over 10,000,000 frames built in 812 ms".
std::string signalIndexNotice(const SignalIndex &index);

// Builds a signal index on a thread of its own, so the window goes on
// while it reads the capture. A new start ends the build still running;
// so do stop() and the end of the job, which wait for its thread.
class SignalIndexJob {
public:
    SignalIndexJob() = default;
    ~SignalIndexJob() { stop(); }
    SignalIndexJob(const SignalIndexJob &) = delete;
    SignalIndexJob &operator=(const SignalIndexJob &) = delete;

    // Returns the build's number, which its onBuilt carries.
    uint64_t start(IndexSource source, std::vector<IndexedSignal> wanted);
    void stop() { m_worker.stop(); }
    bool running() const { return m_worker.running(); }
    // How far the build running or last run got: frames read of frames.
    uint64_t framesRead() const { return m_framesRead; }
    uint64_t framesTotal() const { return m_framesTotal; }

    // Told on the build's thread when a build ends by itself, with its number
    // and the index or why it could not be built; not told of a stopped build.
    std::function<void(uint64_t build, const Result<std::shared_ptr<const SignalIndex>> &built)> onBuilt;

private:
    std::atomic<uint64_t> m_framesRead{0};
    uint64_t m_framesTotal = 0;
    uint64_t m_builds = 0;
    // Last, so its thread ends before the counters it writes go.
    WorkerThread m_worker;
};

} // namespace orvessa
