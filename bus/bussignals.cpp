/*
 * Decodes the signals of frames whose message the database describes and follows the picked ones
 * over time. Each line goes through take, which finds or makes the entry for its direction and
 * message, decodes changed data and adds a point to the traces linked to that entry. Traces live
 * in one shared vector and entries hold indexes into it, so adding or removing a trace has to keep
 * both in step. traceEnvelope later reduces a trace to a low and a high per column, using the
 * block index that add and dropFront maintain.
 */
#include "bus/bussignals.h"

#include "dbc/signalcsv.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace orvessa {

namespace {

constexpr uint32_t kSentBit = 0x40000000u;

} // namespace

BusSignals::BusSignals(const DbcDatabase &database) : m_database(database) {}

void BusSignals::reload()
{
    // Traces point at messages of the database as it was, so they go here; restart alone would
    // keep them with their points emptied.
    m_traces.clear();
    restart();
}

void BusSignals::restart()
{
    m_entries.clear();
    m_entryOf.clear();
    // The table holds entry indexes + 1, so it must be zeroed together with m_entries, or the next
    // frame would index an entry that is gone.
    m_standardEntries.fill(0);
    // Traces lose their points, but a picked signal stays picked.
    for (SignalTrace &trace : m_traces)
        trace.clear();
    m_started = false;
    ++m_generation;
}

void BusSignals::take(const LineReading &reading, bool sent, int64_t nowNs)
{
    if (m_database.messageCount() == 0 || !isFrame(reading.verdict) || reading.frame.remote)
        return;
    const LineFrame &frame = reading.frame;
    Entry *const found = entryFor(frame, sent, nowNs);
    if (!found)
        return;
    Entry &entry = *found;
    // A new entry's size of 0xFF matches no frame's length, so its first frame is decoded even
    // when it has no data or only zeros.
    if (entry.size != frame.dlc || entry.data != frame.data) {
        entry.readings.update(frame.data.data(), frame.dlc, m_decoder);
        entry.size = frame.dlc;
        entry.data = frame.data;
    }
    // A repeated frame skips the decoding but still counts, and still adds a point with the value
    // in force.
    ++entry.frames;
    entry.lastNs = nowNs;
    for (const size_t t : entry.traces) {
        SignalTrace &trace = m_traces[t];
        const std::optional<double> value = entry.readings.latestValue(trace.signal);
        if (!value)
            continue;
        // Dropping half at once, 16,777,216 points, keeps the costly move of the remaining ones
        // rare instead of repeating it at every frame.
        if (trace.values.size() >= kMaxTracePoints)
            trace.dropFront(kMaxTracePoints / 2);
        trace.add(nowNs, *value);
    }
}

BusSignals::Entry *BusSignals::entryFor(const LineFrame &frame, bool sent, int64_t nowNs)
{
    // Received identifiers take the first kStandardIds places and sent ones the second: 0x10
    // received is at 0x10, sent at kStandardIds + 0x10. Extended identifiers have no place here
    // and go through the map.
    uint32_t *const standard = frame.extended ? nullptr : &m_standardEntries[(sent ? kStandardIds : 0) + frame.id];
    if (standard && *standard)
        return m_entries[*standard - 1].get();
    const DbcMessage *message = m_database.find(frame.id, frame.extended);
    if (!message)
        return nullptr;
    // The origin is the first frame the database describes, not the first frame of any kind, and
    // stays until the next restart.
    if (!m_started) {
        m_started = true;
        m_originNs = nowNs;
    }
    const uint32_t key = messageKey(frame.id, frame.extended) | (sent ? kSentBit : 0u);
    // The size before the push is the index the new entry will get; for a key already present the
    // map keeps its old index.
    auto [at, made] = m_entryOf.try_emplace(key, uint32_t(m_entries.size()));
    if (made) {
        m_entries.push_back(std::make_unique<Entry>(Entry{sent, MessageSignals(*message), 0, {}, 0, {}, 0xFF}));
        // A trace picked before a restart goes on with the message's next frame.
        for (size_t t = 0; t < m_traces.size(); ++t)
            if (m_traces[t].message == message && m_traces[t].sent == sent)
                m_entries.back()->traces.push_back(t);
    }
    if (standard)
        *standard = at->second + 1;
    return m_entries[at->second].get();
}

std::unordered_map<uint32_t, int64_t> BusSignals::cycleTimes() const
{
    std::unordered_map<uint32_t, int64_t> cycles;
    // Messages without a positive cycle time are left out, and the first message wins if two share
    // a key. A time of 100 ms becomes 100,000,000 ns.
    for (const DbcMessage *message : m_database.messages())
        if (message->cycleTimeMs && *message->cycleTimeMs > 0)
            cycles.emplace(messageKey(message->id, message->extended), int64_t(*message->cycleTimeMs) * 1'000'000);
    return cycles;
}

int BusSignals::traceOf(size_t entry, uint16_t signal) const
{
    if (entry >= m_entries.size())
        return -1;
    for (const size_t t : m_entries[entry]->traces)
        if (m_traces[t].signal == signal)
            return int(t);
    return -1;
}

void BusSignals::setPicked(size_t entry, uint16_t signal, bool on)
{
    // An unknown entry or signal, or a state already in force, changes nothing. Past this point a
    // signal being unpicked is known to have a trace, so its index below is not -1.
    if (entry >= m_entries.size() || signal >= m_entries[entry]->readings.message().signalList.size()
        || picked(entry, signal) == on)
        return;
    Entry &e = *m_entries[entry];
    if (on) {
        m_traces.push_back({e.sent, &e.readings.message(), signal, {}, {}, {}, {}});
        e.traces.push_back(m_traces.size() - 1);
        return;
    }
    const size_t gone = size_t(traceOf(entry, signal));
    m_traces.erase(m_traces.begin() + std::ptrdiff_t(gone));
    // Erasing moves every later trace down by one, so the indexes of all entries are adjusted, not
    // only this one's. With trace 1 gone from 0 to 3, the old 2 and 3 become 1 and 2.
    for (auto &held : m_entries) {
        std::vector<size_t> kept;
        for (const size_t t : held->traces)
            if (t != gone)
                kept.push_back(t > gone ? t - 1 : t);
        held->traces = std::move(kept);
    }
}

void SignalTrace::add(int64_t t, double value)
{
    // A block opens at each multiple of kBlock, so point i belongs to block i / kBlock, the
    // relation traceEnvelope relies on.
    if (values.size() % kBlock == 0) {
        blockMin.push_back(value);
        blockMax.push_back(value);
    } else {
        blockMin.back() = std::min(blockMin.back(), value);
        blockMax.back() = std::max(blockMax.back(), value);
    }
    tNs.push_back(t);
    values.push_back(value);
}

void SignalTrace::dropFront(size_t points)
{
    // Rounded down to whole blocks, 600 points becoming 512, so that the remaining points still
    // line up with their block extremes.
    points -= points % kBlock;
    tNs.erase(tNs.begin(), tNs.begin() + std::ptrdiff_t(points));
    values.erase(values.begin(), values.begin() + std::ptrdiff_t(points));
    blockMin.erase(blockMin.begin(), blockMin.begin() + std::ptrdiff_t(points / kBlock));
    blockMax.erase(blockMax.begin(), blockMax.begin() + std::ptrdiff_t(points / kBlock));
}

void SignalTrace::clear()
{
    tNs.clear();
    values.clear();
    blockMin.clear();
    blockMax.clear();
}

ColumnEnvelope traceEnvelope(const SignalTrace &trace, int64_t fromNs, int64_t toNs, size_t columns)
{
    ColumnEnvelope e;
    columns = std::max<size_t>(columns, 1);
    e.from = double(fromNs);
    // An empty or reversed range is widened to 1 ns, so the result's span is never zero.
    e.to = toNs > fromNs ? double(toNs) : double(fromNs) + 1.0;
    e.low.assign(columns, std::numeric_limits<double>::infinity());
    e.high.assign(columns, -std::numeric_limits<double>::infinity());
    e.filled.assign(columns, false);
    const auto &t = trace.tNs;
    const auto &v = trace.values;
    const double span = e.to - e.from;
    // The binary searches need the times in ascending order, as add appends them without sorting.
    size_t lo = size_t(std::lower_bound(t.begin(), t.end(), fromNs) - t.begin());
    for (size_t c = 0; c < columns && lo < t.size(); ++c) {
        // Each column ends before this time. The last one takes toNs itself too: 0 to 1000 in 4
        // columns gives ends of 250, 500, 750 and 1001.
        const int64_t end = c + 1 == columns ? toNs + 1 : fromNs + int64_t(span * double(c + 1) / double(columns));
        const size_t hi = size_t(std::lower_bound(t.begin() + std::ptrdiff_t(lo), t.end(), end) - t.begin());
        // A column without points keeps filled false and its infinite bounds.
        if (hi <= lo)
            continue;
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        size_t i = lo;
        // Points up to a block's start one by one, whole blocks from the index, then the rest.
        for (; i < hi && i % SignalTrace::kBlock != 0; ++i) {
            low = std::min(low, v[i]);
            high = std::max(high, v[i]);
        }
        // For points 100 to 899, the loop above reads 100 to 255, this one takes blocks 1 and 2,
        // and the last reads 768 to 899.
        for (; i + SignalTrace::kBlock <= hi; i += SignalTrace::kBlock) {
            low = std::min(low, trace.blockMin[i / SignalTrace::kBlock]);
            high = std::max(high, trace.blockMax[i / SignalTrace::kBlock]);
        }
        for (; i < hi; ++i) {
            low = std::min(low, v[i]);
            high = std::max(high, v[i]);
        }
        e.low[c] = low;
        e.high[c] = high;
        e.filled[c] = true;
        lo = hi;
    }
    return e;
}

void appendSignalCsvRow(std::string &out, int64_t us, bool sent, const DbcMessage &message, const DbcSignal &signal,
                        double value)
{
    appendSeconds(out, us);
    out += sent ? ",Tx," : ",Rx,";
    out += messageIdText(message.id);
    out += ',';
    appendCsvField(out, message.name);
    out += ',';
    appendCsvField(out, signal.name);
    out += ',';
    // Straight into the row: an export writes millions of them.
    char digits[64];
    // to_chars writes the shortest digits that read back as the same double, with a point whatever
    // the locale; 64 characters are ample for that.
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    out += ',';
    appendCsvField(out, signal.unit);
    out += "\r\n";
}

void BusSignals::pick(bool sent, const DbcMessage &message, uint16_t signal)
{
    m_traces.push_back({sent, &message, signal, {}, {}, {}, {}});
    const uint32_t key = messageKey(message.id, message.extended) | (sent ? kSentBit : 0u);
    // If the message has an entry already, the trace joins it now; otherwise entryFor links it
    // when the entry is made.
    if (const auto at = m_entryOf.find(key); at != m_entryOf.end())
        m_entries[at->second]->traces.push_back(m_traces.size() - 1);
}

} // namespace orvessa
