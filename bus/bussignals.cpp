#include "bus/bussignals.h"

#include <charconv>

namespace orvessa {

namespace {

constexpr uint32_t kSentBit = 0x40000000u;

} // namespace

BusSignals::BusSignals(const DbcDatabase &database) : m_database(database) {}

void BusSignals::reload()
{
    m_traces.clear();
    restart();
}

void BusSignals::restart()
{
    m_entries.clear();
    m_entryOf.clear();
    // Traces lose their points, but a picked signal stays picked.
    for (SignalTrace &trace : m_traces) {
        trace.tNs.clear();
        trace.values.clear();
    }
    m_started = false;
    ++m_generation;
}

void BusSignals::take(std::string_view line, bool sent, int64_t nowNs)
{
    if (m_database.messageCount() == 0)
        return;
    const std::optional<BusFrame> frame = readBusFrame(line);
    if (!frame || frame->remote)
        return;
    const DbcMessage *message = m_database.find(frame->id, frame->extended);
    if (!message)
        return;
    if (!m_started) {
        m_started = true;
        m_originNs = nowNs;
    }
    const uint32_t key = messageKey(frame->id, frame->extended) | (sent ? kSentBit : 0u);
    auto [at, made] = m_entryOf.try_emplace(key, uint32_t(m_entries.size()));
    if (made) {
        m_entries.push_back(std::make_unique<Entry>(Entry{sent, MessageSignals(*message), 0, {}}));
        // A trace picked before a restart goes on with the message's next frame.
        for (size_t t = 0; t < m_traces.size(); ++t)
            if (m_traces[t].message == message && m_traces[t].sent == sent)
                m_entries.back()->traces.push_back(t);
    }
    Entry &entry = *m_entries[at->second];
    entry.readings.update(frame->data.data(), frame->size, m_decoder);
    entry.lastNs = nowNs;
    for (const size_t t : entry.traces) {
        SignalTrace &trace = m_traces[t];
        for (const SignalReading &r : entry.readings.latest()) {
            if (r.signal != trace.signal || !r.present)
                continue;
            if (trace.values.size() >= kMaxTracePoints) {
                trace.tNs.erase(trace.tNs.begin(), trace.tNs.begin() + kMaxTracePoints / 2);
                trace.values.erase(trace.values.begin(), trace.values.begin() + kMaxTracePoints / 2);
            }
            trace.tNs.push_back(nowNs);
            trace.values.push_back(r.value);
        }
    }
}

std::unordered_map<uint32_t, int64_t> BusSignals::cycleTimes() const
{
    std::unordered_map<uint32_t, int64_t> cycles;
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
    if (entry >= m_entries.size() || signal >= m_entries[entry]->readings.message().signalList.size()
        || picked(entry, signal) == on)
        return;
    Entry &e = *m_entries[entry];
    if (on) {
        m_traces.push_back({e.sent, &e.readings.message(), signal, {}, {}});
        e.traces.push_back(m_traces.size() - 1);
        return;
    }
    const size_t gone = size_t(traceOf(entry, signal));
    m_traces.erase(m_traces.begin() + std::ptrdiff_t(gone));
    for (auto &held : m_entries) {
        std::vector<size_t> kept;
        for (const size_t t : held->traces)
            if (t != gone)
                kept.push_back(t > gone ? t - 1 : t);
        held->traces = std::move(kept);
    }
}

std::string physicalText(double value, char decimalPoint)
{
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    std::string out(digits, end);
    if (decimalPoint != '.')
        for (char &c : out)
            if (c == '.')
                c = decimalPoint;
    return out;
}

} // namespace orvessa
