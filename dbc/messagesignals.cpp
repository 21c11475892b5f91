#include "dbc/messagesignals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvessa {

namespace {

constexpr uint64_t kTopBit = uint64_t(1) << 63;

// Whether the physical value of every raw value of the signal is
// raw * factor + offset and moves one way with the raw value, never to a
// NaN or to the other zero of an equal value: then the least and greatest
// raw values give the least and greatest physical ones.
bool followsRaw(const DbcSignal &s)
{
    return s.type == ValueType::Integer && s.placement.inWord && std::isfinite(s.factor) && s.factor != 0
        && std::isfinite(s.offset);
}

} // namespace

MessageSignals::MessageSignals(const DbcMessage &message) : m_message(&message), m_multiplexed(message.multiplexed)
{
    m_slots.resize(message.signalList.size());
    m_seen.resize(message.signalList.size());
    m_byteSignalsKnown = m_slots.size() <= 64;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const DbcSignal &s = message.signalList[i];
        Slot &slot = m_slots[i];
        slot.byteEnd = uint8_t(std::min<int>(s.placement.byteEnd, 0xFF));
        slot.isSigned = s.isSigned;
        if (i < 64)
            for (size_t b = s.placement.firstByte; b < s.placement.byteEnd && b < m_signalsOfByte.size(); ++b)
                m_signalsOfByte[b] |= uint64_t(1) << i;
        if (message.multiplexed || !followsRaw(s))
            continue;
        slot.kind = s.order == ByteOrder::Intel ? kRawIntel : kRawMotorola;
        slot.shift = s.placement.shift;
        slot.cut = uint8_t(64 - s.length);
        slot.extend = s.isSigned ? uint8_t(64 - s.length) : 0;
    }
    clearExtremes();
}

void MessageSignals::clearExtremes()
{
    for (Slot &slot : m_slots) {
        if (slot.kind == kDecoded) {
            slot.low.value = slot.high.value = 0;
        } else {
            slot.low.key = std::numeric_limits<int64_t>::max();
            slot.high.key = std::numeric_limits<int64_t>::min();
        }
    }
    std::fill(m_seen.begin(), m_seen.end(), 0);
}

void MessageSignals::update(const uint8_t *data, size_t length, SignalDecoder &decoder)
{
    ++m_frames;
    m_hasFrame = true;
    if (m_multiplexed) {
        updateDecoded(data, length, decoder);
        return;
    }
    uint8_t bytes[8] = {};
    std::memcpy(bytes, data, std::min<size_t>(length, 8));
    uint64_t little = 0;
    for (int i = 7; i >= 0; --i)
        little = little << 8 | bytes[i];
    uint64_t big = 0;
    for (int i = 0; i < 8; ++i)
        big = big << 8 | bytes[i];
    const uint64_t words[2] = {little, big};
    if (m_dataKept && length == m_length && m_byteSignalsKnown) {
        // A signal whose bytes are those of the last frame can change no extreme.
        uint64_t changed = 0;
        for (size_t b = 0; b < length; ++b)
            if (data[b] != m_data[b])
                changed |= m_signalsOfByte[b];
        for (; changed; changed &= changed - 1)
            count(size_t(__builtin_ctzll(changed)), words, data, length);
    } else {
        for (size_t i = 0; i < m_slots.size(); ++i)
            count(i, words, data, length);
    }
    m_dataKept = length <= m_data.size();
    if (m_dataKept) {
        std::memcpy(m_data.data(), data, length);
        m_length = length;
        m_latestStale = true;
    } else {
        decoder.decode(*m_message, data, length, m_latest);
        m_latestStale = false;
    }
}

void MessageSignals::count(size_t i, const uint64_t words[2], const uint8_t *data, size_t length)
{
    Slot &slot = m_slots[i];
    if (slot.byteEnd > length)
        return;
    if (slot.kind != kDecoded) {
        const uint64_t bits = (words[slot.kind] >> slot.shift) & (~uint64_t(0) >> slot.cut);
        const int64_t key = slot.isSigned ? int64_t(bits << slot.extend) >> slot.extend : int64_t(bits ^ kTopBit);
        slot.low.key = std::min(slot.low.key, key);
        slot.high.key = std::max(slot.high.key, key);
        return;
    }
    const DbcSignal &s = m_message->signalList[i];
    const double value = physicalValue(s, rawFromBits(s, extractBits(s, data, length)));
    if (std::isnan(value))
        return;
    if (!m_seen[i]) {
        m_seen[i] = 1;
        slot.low.value = slot.high.value = value;
    } else {
        slot.low.value = std::min(slot.low.value, value);
        slot.high.value = std::max(slot.high.value, value);
    }
}

// The whole frame decoded, and every reading in force counted.
void MessageSignals::updateDecoded(const uint8_t *data, size_t length, SignalDecoder &decoder)
{
    decoder.decode(*m_message, data, length, m_latest);
    m_latestStale = false;
    for (const SignalReading &r : m_latest) {
        if (!r.present || std::isnan(r.value))
            continue;
        Slot &slot = m_slots[r.signal];
        if (!m_seen[r.signal]) {
            m_seen[r.signal] = 1;
            slot.low.value = slot.high.value = r.value;
        } else if (r.value < slot.low.value) {
            slot.low.value = r.value;
        } else if (r.value > slot.high.value) {
            slot.high.value = r.value;
        }
    }
}

void MessageSignals::reset()
{
    m_latest.clear();
    m_latestStale = false;
    m_hasFrame = false;
    m_dataKept = false;
    m_length = 0;
    clearExtremes();
    m_frames = 0;
}

const std::vector<SignalReading> &MessageSignals::latest() const
{
    if (m_latestStale) {
        // A message without multiplexing leaves the decoder's scratch space alone.
        SignalDecoder decoder;
        decoder.decode(*m_message, m_data.data(), m_length, m_latest);
        m_latestStale = false;
    }
    return m_latest;
}

std::optional<double> MessageSignals::latestValue(size_t signal) const
{
    if (!m_hasFrame || signal >= m_slots.size())
        return std::nullopt;
    if (m_multiplexed || !m_latestStale) {
        for (const SignalReading &r : latest())
            if (r.signal == signal)
                return r.present ? std::optional<double>(r.value) : std::nullopt;
        return std::nullopt;
    }
    const DbcSignal &s = m_message->signalList[signal];
    if (s.placement.byteEnd > m_length)
        return std::nullopt;
    return physicalValue(s, rawFromBits(s, extractBits(s, m_data.data(), m_length)));
}

bool MessageSignals::seen(size_t signal) const
{
    const Slot &slot = m_slots[signal];
    return slot.kind == kDecoded ? m_seen[signal] != 0 : slot.low.key <= slot.high.key;
}

double MessageSignals::rawValue(size_t signal, int64_t key) const
{
    const Slot &slot = m_slots[signal];
    return physicalValue(m_message->signalList[signal], slot.isSigned ? key : int64_t(uint64_t(key) ^ kTopBit));
}

double MessageSignals::minimum(size_t signal) const
{
    const Slot &slot = m_slots[signal];
    if (slot.kind == kDecoded)
        return slot.low.value;
    if (!seen(signal))
        return 0;
    // A negative factor turns the least raw value into the greatest physical one.
    return rawValue(signal, m_message->signalList[signal].factor > 0 ? slot.low.key : slot.high.key);
}

double MessageSignals::maximum(size_t signal) const
{
    const Slot &slot = m_slots[signal];
    if (slot.kind == kDecoded)
        return slot.high.value;
    if (!seen(signal))
        return 0;
    return rawValue(signal, m_message->signalList[signal].factor > 0 ? slot.high.key : slot.low.key);
}

std::string readingText(const DbcSignal &signal, const SignalReading &reading, char decimalPoint)
{
    if (!reading.present)
        return {};
    if (const std::string *text = signal.valueText(reading.raw))
        return *text;
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, reading.value).ptr;
    std::string out(digits, end);
    if (decimalPoint != '.')
        for (char &c : out)
            if (c == '.')
                c = decimalPoint;
    if (!signal.unit.empty()) {
        out += ' ';
        out += signal.unit;
    }
    return out;
}

} // namespace orvessa
