#pragma once

#include "bus/bussignals.h"
#include "bus/signalindex.h"
#include "common/result.h"
#include "common/workerthread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

// The points of a live plot's trace as they stood when an export began,
// with a copy of its message: meanwhile the window goes on adding points to
// the trace, drops its older half when it is full and may load other DBC
// files. Only the times and values are copied, not the block index, and
// only as many as the trace holds.
struct TraceCopy {
    IndexedSignal signal;
    std::vector<int64_t> tNs;
    std::vector<double> values;
};
std::vector<TraceCopy> copyTraces(const std::vector<SignalTrace> &traces);

// Takes the next piece of a CSV; false when it could not be written.
using CsvWrite = std::function<bool(std::string_view)>;

// The copies' points as CSV in time order under kSignalCsvHeader, seconds
// counted from originNs, handed to `write` in pieces; `rowsWritten` counts
// the rows handed over, for another thread to show.
Status writeTracesCsv(const std::vector<TraceCopy> &traces, int64_t originNs, const CsvWrite &write,
                      std::atomic<uint64_t> *rowsWritten = nullptr);

// How far a plot's CSV export has come: points written of the points it holds.
struct SignalCsvProgress {
    std::string path;
    uint64_t written = 0;
    uint64_t total = 0;
};

// Lines for the Notice panel, key words first: how far it is, why a second
// export is refused, and how it ended.
std::string signalCsvProgressNotice(const SignalCsvProgress &progress);
std::string signalCsvRefusal(const SignalCsvProgress &progress);
std::string signalCsvEndNotice(const SignalCsvProgress &progress, const Status &written);

// Writes a signal plot's CSV into a file on a thread of its own, one
// export at a time, so the window goes on while hundreds of megabytes are
// written; the text is never whole in memory. An export started runs to
// its end: the end of the job waits for it, so the file is always whole.
// A write that fails removes what it wrote of a plain file.
class SignalCsvJob {
public:
    SignalCsvJob() = default;
    SignalCsvJob(const SignalCsvJob &) = delete;
    SignalCsvJob &operator=(const SignalCsvJob &) = delete;

    // False, with nothing done, while an export still runs. A live plot's
    // export writes the copies of its traces, seconds from originNs...
    bool start(std::string path, std::vector<TraceCopy> traces, int64_t originNs);
    // ...and the whole capture's writes every point of the index's signals
    // from the capture it holds.
    bool start(std::string path, std::shared_ptr<const SignalIndex> index);
    bool running() const { return m_worker.running(); }
    SignalCsvProgress progress() const;
    // Waits for the export running to end.
    void finish() { m_worker.join(); }

    // Told on the export's thread when it ends, with the points written or why it failed.
    std::function<void(const SignalCsvProgress &, const Status &)> onWritten;

private:
    using Rows = std::function<Status(const CsvWrite &write, std::atomic<uint64_t> *rowsWritten)>;
    bool run(std::string path, uint64_t total, Rows rows);

    std::string m_path;
    uint64_t m_total = 0;
    std::atomic<uint64_t> m_written{0};
    // Last, so its thread ends before what it writes goes.
    WorkerThread m_worker;
};

} // namespace orvessa
