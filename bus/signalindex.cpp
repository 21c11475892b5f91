#include "bus/signalindex.h"

#include "bus/bussignals.h"
#include "common/numbers.h"
#include "dbc/signalcodec.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <type_traits>

namespace orvessa {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// How often a build looks at its stop flag and tells how far it got.
constexpr uint64_t kCheckEvery = 4096;
// A CSV is handed over in pieces of about this size.
constexpr size_t kCsvPiece = size_t(1) << 20;

} // namespace

// Decodes the frames of the indexed messages, each signal's value handed to
// a sink. One reader serves one reading, on one thread.
class SignalIndex::Reader {
public:
    explicit Reader(const SignalIndex &index) : m_index(index), m_cached(index.m_groups.size()) {}

    template <class Sink>
    void take(const IndexFrame &frame, Sink &&sink)
    {
        if (!frame.whole || frame.remote)
            return;
        const auto &groups = m_index.m_groups;
        for (size_t g = 0; g < groups.size(); ++g) {
            const Group &group = groups[g];
            if (group.id != frame.id || group.extended != frame.extended || group.sent != frame.sent)
                continue;
            Cached &cached = m_cached[g];
            const IndexedSignal &first = m_index.m_signals[group.members.front()];
            // A frame that repeats the one before decodes to the same values.
            if (cached.size != frame.size || cached.data != frame.data) {
                m_decoder.decode(first.message, frame.data.data(), std::min<size_t>(frame.size, 8), cached.readings);
                cached.size = frame.size;
                cached.data = frame.data;
            }
            for (const size_t s : group.members)
                for (const SignalReading &r : cached.readings)
                    if (r.signal == m_index.m_signals[s].signal && r.present && !std::isnan(r.value))
                        sink(s, r.value);
            return;
        }
    }

private:
    struct Cached {
        std::vector<SignalReading> readings;
        std::array<uint8_t, 8> data{};
        uint16_t size = 0xFFFF;
    };

    const SignalIndex &m_index;
    SignalDecoder m_decoder;
    std::vector<Cached> m_cached;
};

Result<std::shared_ptr<const SignalIndex>> SignalIndex::build(IndexSource source, std::vector<IndexedSignal> wanted,
                                                              const std::atomic<bool> *stop,
                                                              std::atomic<uint64_t> *framesRead)
{
    const auto started = std::chrono::steady_clock::now();
    auto index = std::make_shared<SignalIndex>();
    SignalIndex &x = *index;
    x.m_source = std::move(source);
    x.m_signals = std::move(wanted);
    x.m_series.resize(x.m_signals.size());
    for (size_t s = 0; s < x.m_signals.size(); ++s) {
        const IndexedSignal &sig = x.m_signals[s];
        if (sig.signal >= sig.message.signalList.size())
            return Failure{"the message " + sig.message.name + " has no signal " + std::to_string(sig.signal)};
        auto same = std::find_if(x.m_groups.begin(), x.m_groups.end(), [&](const Group &g) {
            return g.sent == sig.sent && g.id == sig.message.id && g.extended == sig.message.extended;
        });
        if (same == x.m_groups.end())
            same = x.m_groups.insert(x.m_groups.end(), Group{sig.sent, sig.message.id, sig.message.extended, {}});
        same->members.push_back(s);
    }
    const uint64_t count = x.m_source.count;
    const auto finish = [&] {
        x.m_buildMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                          .count();
        return Result<std::shared_ptr<const SignalIndex>>(std::shared_ptr<const SignalIndex>(index));
    };
    if (count == 0)
        return finish();

    // The span first, from the first and the last record, so the slices are
    // known before the one reading that fills them.
    const auto timeAt = [&](uint64_t record, int64_t &timeUs) {
        return x.m_source.readFrom(record, [&](const IndexFrame &f) {
            timeUs = f.timeUs;
            return false;
        });
    };
    if (Status read = timeAt(0, x.m_firstUs); !read.ok())
        return Failure{read.error()};
    if (Status read = timeAt(count - 1, x.m_lastUs); !read.ok())
        return Failure{read.error()};
    x.m_lastUs = std::max(x.m_lastUs, x.m_firstUs);
    const uint64_t spanUs = uint64_t(x.m_lastUs - x.m_firstUs) + 1;
    const size_t budget = kSliceBudgetBytes / (2 * sizeof(double) * x.m_signals.size() + sizeof(uint64_t));
    const uint64_t slices = std::max<uint64_t>(1, std::min<uint64_t>({kMaxSlices, budget, (count + 3) / 4, spanUs}));
    x.m_sliceUs = int64_t((spanUs + slices - 1) / slices);
    const size_t sliceCount = size_t((spanUs + uint64_t(x.m_sliceUs) - 1) / uint64_t(x.m_sliceUs));
    x.m_sliceFirst.assign(sliceCount + 1, count);
    x.m_sliceFirst[0] = 0;
    for (Series &series : x.m_series) {
        series.low.assign(sliceCount, kInf);
        series.high.assign(sliceCount, -kInf);
    }

    Reader reader(x);
    uint64_t record = 0;
    int64_t time = x.m_firstUs;
    size_t slice = 0;
    bool stopped = false;
    const Status read = x.m_source.readFrom(0, [&](const IndexFrame &f) {
        time = std::min(std::max(time, f.timeUs), x.m_lastUs);
        const size_t in = x.sliceOf(time);
        while (slice < in)
            x.m_sliceFirst[++slice] = record;
        reader.take(f, [&](size_t s, double value) {
            Series &series = x.m_series[s];
            series.low[in] = std::min(series.low[in], value);
            series.high[in] = std::max(series.high[in], value);
            ++series.points;
        });
        if (++record % kCheckEvery == 0) {
            if (framesRead)
                framesRead->store(record, std::memory_order_relaxed);
            if (stop && stop->load(std::memory_order_relaxed)) {
                stopped = true;
                return false;
            }
        }
        return record < count;
    });
    if (!read.ok())
        return Failure{read.error()};
    if (stopped)
        return Failure{std::string("stopped")};
    if (framesRead)
        framesRead->store(record, std::memory_order_relaxed);
    return finish();
}

size_t SignalIndex::sliceOf(int64_t timeUs) const
{
    const int64_t into = std::clamp(timeUs, m_firstUs, m_lastUs) - m_firstUs;
    return std::min(sliceCount() - 1, size_t(into / m_sliceUs));
}

int64_t SignalIndex::timeOf(double seconds) const
{
    // Far beyond any capture, but safe from overflow.
    const double us = std::isfinite(seconds) ? std::clamp(seconds * 1e6, -1e17, 1e17) : 0.0;
    return m_firstUs + int64_t(std::llround(us));
}

std::optional<std::pair<double, double>> SignalIndex::sliceRange(size_t signal, size_t slice) const
{
    const Series &series = m_series[signal];
    if (slice >= series.low.size() || series.low[slice] > series.high[slice])
        return std::nullopt;
    return std::make_pair(series.low[slice], series.high[slice]);
}

Result<std::vector<IndexLine>> SignalIndex::lines(double fromSeconds, double toSeconds, size_t columns) const
{
    std::vector<IndexLine> out(m_signals.size());
    columns = std::max<size_t>(columns, 1);
    const int64_t fromUs = timeOf(fromSeconds);
    const int64_t toUs = std::max(timeOf(toSeconds), fromUs + 1);
    if (sliceCount() == 0 || toUs < m_firstUs || fromUs > m_lastUs)
        return out;
    const double spanUs = double(toUs - fromUs);
    const double columnSeconds = spanUs / 1e6 / double(columns);
    const auto columnOf = [&](int64_t t) {
        return std::min(columns - 1, size_t(std::clamp(double(t - fromUs) * double(columns) / spanUs, 0.0, double(columns))));
    };
    const auto columnSecondsAt = [&](size_t c) { return fromSeconds + columnSeconds * (double(c) + 0.5); };
    const auto envelope = [&](IndexLine &line, const std::vector<double> &low, const std::vector<double> &high) {
        for (size_t c = 0; c < columns; ++c) {
            if (low[c] > high[c])
                continue;
            line.seconds.insert(line.seconds.end(), 2, columnSecondsAt(c));
            line.values.push_back(low[c]);
            line.values.push_back(high[c]);
        }
    };
    const size_t a = sliceOf(fromUs);
    const size_t b = sliceOf(toUs);
    std::vector<double> low(columns), high(columns);

    // A column spans a slice or more: the slices alone, each in the column of
    // its middle. So too when the range holds too many frames to read in a
    // redraw, which only a span with long quiet gaps, and so wide slices
    // where the frames are, comes to: a coarser picture, but a quick one.
    if (double(m_sliceUs) <= spanUs / double(columns) || m_sliceFirst[b + 1] - m_sliceFirst[a] > kMostFramesRead) {
        for (size_t s = 0; s < m_signals.size(); ++s) {
            std::fill(low.begin(), low.end(), kInf);
            std::fill(high.begin(), high.end(), -kInf);
            const Series &series = m_series[s];
            for (size_t k = a; k <= b; ++k) {
                if (series.low[k] > series.high[k])
                    continue;
                const size_t c = columnOf(m_firstUs + int64_t(k) * m_sliceUs + m_sliceUs / 2);
                low[c] = std::min(low[c], series.low[k]);
                high[c] = std::max(high[c], series.high[k]);
            }
            envelope(out[s], low, high);
        }
        return out;
    }

    // Deep in: the frames of the range decoded again.
    struct Point {
        int64_t t;
        double value;
    };
    std::vector<std::vector<Point>> points(m_signals.size());
    Status read = readSlices(a, b, [&](size_t s, int64_t t, double value) { points[s].push_back({t, value}); });
    if (!read.ok())
        return Failure{read.error()};
    // And each signal's points just beyond the edges, however far, so its
    // line reaches them.
    for (size_t s = 0; s < m_signals.size() && read.ok(); ++s) {
        auto &p = points[s];
        const Series &series = m_series[s];
        if (p.empty() || p.front().t >= fromUs) {
            std::optional<Point> before;
            for (size_t k = a; k-- > 0 && !before && read.ok();)
                if (series.low[k] <= series.high[k])
                    read = readSlices(k, k, [&](size_t which, int64_t t, double value) {
                        if (which == s)
                            before = Point{t, value};
                    });
            if (before)
                p.insert(p.begin(), *before);
        }
        if (p.empty() || p.back().t <= toUs) {
            std::optional<Point> after;
            for (size_t k = b + 1; k < sliceCount() && !after && read.ok(); ++k)
                if (series.low[k] <= series.high[k])
                    read = readSlices(k, k, [&](size_t which, int64_t t, double value) {
                        if (which == s && !after)
                            after = Point{t, value};
                    });
            if (after)
                p.push_back(*after);
        }
    }
    if (!read.ok())
        return Failure{read.error()};
    for (size_t s = 0; s < m_signals.size(); ++s) {
        const auto &p = points[s];
        const auto first = std::lower_bound(p.begin(), p.end(), fromUs, [](const Point &q, int64_t t) { return q.t < t; });
        const auto last = std::upper_bound(first, p.end(), toUs, [](int64_t t, const Point &q) { return t < q.t; });
        IndexLine &line = out[s];
        if (size_t(last - first) <= 2 * columns) {
            const auto begin = first == p.begin() ? first : first - 1;
            const auto end = last == p.end() ? last : last + 1;
            for (auto at = begin; at != end; ++at) {
                line.seconds.push_back(double(at->t - m_firstUs) / 1e6);
                line.values.push_back(at->value);
            }
            continue;
        }
        std::fill(low.begin(), low.end(), kInf);
        std::fill(high.begin(), high.end(), -kInf);
        for (auto at = first; at != last; ++at) {
            const size_t c = columnOf(at->t);
            low[c] = std::min(low[c], at->value);
            high[c] = std::max(high[c], at->value);
        }
        envelope(line, low, high);
    }
    return out;
}

template <class Sink>
Status SignalIndex::readSlices(size_t from, size_t to, Sink &&sink) const
{
    const uint64_t begin = m_sliceFirst[from];
    const uint64_t end = m_sliceFirst[to + 1];
    if (begin >= end)
        return {};
    Reader reader(*this);
    uint64_t record = begin;
    // The first record of a slice is the first at or past the slice's start,
    // so the times from it on come out as the build took them.
    int64_t time = m_firstUs + int64_t(from) * m_sliceUs;
    // A sink that answers false wants no more: the reading ends after the frame.
    bool more = true;
    return m_source.readFrom(begin, [&](const IndexFrame &f) {
        time = std::min(std::max(time, f.timeUs), m_lastUs);
        reader.take(f, [&](size_t s, double value) {
            if constexpr (std::is_same_v<decltype(sink(s, time, value)), bool>)
                more = sink(s, time, value) && more;
            else
                sink(s, time, value);
        });
        return more && ++record < end;
    });
}

Result<std::vector<std::optional<double>>> SignalIndex::valuesAt(double seconds) const
{
    std::vector<std::optional<double>> out(m_signals.size());
    const int64_t at = timeOf(seconds);
    if (sliceCount() == 0 || at < m_firstUs)
        return out;
    const size_t slice = sliceOf(at);
    for (size_t s = 0; s < m_signals.size(); ++s) {
        // The latest slice with a point at or before the time: the time's
        // own, unless all its points come after the time.
        for (size_t k = slice + 1; k-- > 0 && !out[s];) {
            if (m_series[s].low[k] > m_series[s].high[k])
                continue;
            const Status read = readSlices(k, k, [&](size_t which, int64_t t, double value) {
                if (which == s && t <= at)
                    out[s] = value;
            });
            if (!read.ok())
                return Failure{read.error()};
        }
    }
    return out;
}

Status SignalIndex::writeCsv(const std::function<bool(std::string_view)> &write,
                             std::atomic<uint64_t> *rowsWritten) const
{
    std::string out = kSignalCsvHeader;
    uint64_t rows = 0;
    bool written = true;
    Status read;
    if (sliceCount() > 0)
        read = readSlices(0, sliceCount() - 1, [&](size_t s, int64_t t, double value) {
            // After a failed write the rest of the capture need not be decoded.
            if (!written)
                return false;
            const IndexedSignal &sig = m_signals[s];
            appendSignalCsvRow(out, t - m_firstUs, sig.sent, sig.message, sig.dbcSignal(), value);
            ++rows;
            if (out.size() >= kCsvPiece) {
                written = write(out);
                out.clear();
                if (rowsWritten)
                    rowsWritten->store(rows, std::memory_order_relaxed);
            }
            return written;
        });
    if (!read.ok())
        return read;
    if (!written || !write(out))
        return Failure{std::string("the file could not be written")};
    if (rowsWritten)
        rowsWritten->store(rows, std::memory_order_relaxed);
    return {};
}

std::string signalIndexNotice(const SignalIndex &index)
{
    const size_t n = index.indexed().size();
    return "Signal index: " + std::to_string(n) + (n == 1 ? " signal" : " signals") + " over "
           + groupedDigits(index.frames()) + (index.frames() == 1 ? " frame" : " frames") + " built in "
           + std::to_string(index.buildMs()) + " ms";
}

uint64_t SignalIndexJob::start(IndexSource source, std::vector<IndexedSignal> wanted)
{
    stop();
    m_framesRead = 0;
    m_framesTotal = source.count;
    const uint64_t build = ++m_builds;
    m_worker.start([this, build, source = std::move(source),
                    wanted = std::move(wanted)](const std::atomic<bool> &stopped) mutable -> WorkerThread::Tell {
        Result<std::shared_ptr<const SignalIndex>> built =
            SignalIndex::build(std::move(source), std::move(wanted), &stopped, &m_framesRead);
        if (stopped || !onBuilt)
            return {};
        return [this, build, built = std::move(built)] { onBuilt(build, built); };
    });
    return build;
}

} // namespace orvessa
