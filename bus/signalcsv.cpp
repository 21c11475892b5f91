#include "bus/signalcsv.h"

#include "common/numbers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace orvessa {

namespace {

// The text is handed over in pieces of about this size.
constexpr size_t kCsvPiece = size_t(1) << 20;

std::string pointsText(uint64_t n)
{
    return groupedDigits(n) + (n == 1 ? " point" : " points");
}

std::string fileName(const std::string &path)
{
    return std::filesystem::path(path).filename().string();
}

std::string percentText(const SignalCsvProgress &progress)
{
    const uint64_t percent =
        progress.total == 0 ? 100 : std::min<uint64_t>(100, progress.written * 100 / progress.total);
    return std::to_string(percent) + " % (" + groupedDigits(progress.written) + " of " + pointsText(progress.total)
           + ")";
}

} // namespace

std::vector<TraceCopy> copyTraces(const std::vector<SignalTrace> &traces)
{
    std::vector<TraceCopy> copies;
    copies.reserve(traces.size());
    for (const SignalTrace &trace : traces)
        copies.push_back({{trace.sent, *trace.message, trace.signal}, trace.tNs, trace.values});
    return copies;
}

Status writeTracesCsv(const std::vector<TraceCopy> &traces, int64_t originNs, const CsvWrite &write,
                      std::atomic<uint64_t> *rowsWritten)
{
    std::string out = kSignalCsvHeader;
    uint64_t rows = 0;
    std::vector<size_t> next(traces.size(), 0);
    // The earliest next point of all traces, the first trace's on a tie.
    for (;;) {
        size_t pick = traces.size();
        for (size_t k = 0; k < traces.size(); ++k)
            if (next[k] < traces[k].tNs.size()
                && (pick == traces.size() || traces[k].tNs[next[k]] < traces[pick].tNs[next[pick]]))
                pick = k;
        if (pick == traces.size())
            break;
        const TraceCopy &trace = traces[pick];
        const size_t i = next[pick]++;
        appendSignalCsvRow(out, (trace.tNs[i] - originNs) / 1000, trace.signal.sent, trace.signal.message,
                           trace.signal.dbcSignal(), trace.values[i]);
        ++rows;
        if (out.size() >= kCsvPiece) {
            if (!write(out))
                return Failure{std::string("the file could not be written")};
            out.clear();
            if (rowsWritten)
                rowsWritten->store(rows, std::memory_order_relaxed);
        }
    }
    if (!write(out))
        return Failure{std::string("the file could not be written")};
    if (rowsWritten)
        rowsWritten->store(rows, std::memory_order_relaxed);
    return {};
}

std::string signalCsvProgressNotice(const SignalCsvProgress &progress)
{
    return "CSV export to " + fileName(progress.path) + ": " + percentText(progress);
}

std::string signalCsvRefusal(const SignalCsvProgress &progress)
{
    return "CSV export still running to " + fileName(progress.path) + ": " + percentText(progress)
           + "; export again when it is done";
}

std::string signalCsvEndNotice(const SignalCsvProgress &progress, const Status &written)
{
    if (!written.ok())
        return "CSV export to " + progress.path + " failed: " + written.error();
    return "CSV export: " + pointsText(progress.written) + " written to " + progress.path;
}

SignalCsvProgress SignalCsvJob::progress() const
{
    return {m_path, m_written.load(std::memory_order_relaxed), m_total};
}

bool SignalCsvJob::start(std::string path, std::vector<TraceCopy> traces, int64_t originNs)
{
    uint64_t total = 0;
    for (const TraceCopy &trace : traces)
        total += trace.tNs.size();
    return run(std::move(path), total,
               [traces = std::move(traces), originNs](const CsvWrite &write, std::atomic<uint64_t> *rows) {
                   return writeTracesCsv(traces, originNs, write, rows);
               });
}

bool SignalCsvJob::start(std::string path, std::shared_ptr<const SignalIndex> index)
{
    uint64_t total = 0;
    for (size_t s = 0; s < index->indexed().size(); ++s)
        total += index->points(s);
    return run(std::move(path), total, [index = std::move(index)](const CsvWrite &write, std::atomic<uint64_t> *rows) {
        return index->writeCsv(write, rows);
    });
}

bool SignalCsvJob::run(std::string path, uint64_t total, Rows rows)
{
    if (running())
        return false;
    m_path = path;
    m_total = total;
    m_written = 0;
    return m_worker.start([this, path = std::move(path), rows = std::move(rows)](const std::atomic<bool> &) mutable {
        Status written;
        if (std::FILE *file = std::fopen(path.c_str(), "wb")) {
            std::string why;
            written = rows(
                [&](std::string_view piece) {
                    if (std::fwrite(piece.data(), 1, piece.size(), file) == piece.size())
                        return true;
                    why = std::strerror(errno);
                    return false;
                },
                &m_written);
            if (std::fclose(file) != 0 && written.ok())
                written = Failure{std::string(std::strerror(errno))};
            else if (!written.ok() && !why.empty())
                written = Failure{why};
            // Half a CSV would pass for the whole one; a device or pipe is left alone.
            std::error_code ignored;
            if (!written.ok() && std::filesystem::is_regular_file(path, ignored))
                std::filesystem::remove(path, ignored);
        } else {
            written = Failure{std::string(std::strerror(errno))};
        }
        // The copies or the index go here, on this thread, not on the window's.
        rows = nullptr;
        if (!onWritten)
            return WorkerThread::Tell{};
        const SignalCsvProgress done{path, m_written.load(std::memory_order_relaxed), m_total};
        return WorkerThread::Tell([this, done, written] { onWritten(done, written); });
    });
}

} // namespace orvessa
