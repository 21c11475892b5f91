#include "dbc/signalcodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvessa {

namespace {

uint64_t widthMask(int length) { return length >= 64 ? ~uint64_t(0) : (uint64_t(1) << length) - 1; }

// Motorola bits counted from the most significant bit of byte 0 on: bit 7 of
// byte 0 is 0, bit 0 of byte 0 is 7, bit 7 of byte 1 is 8. In this count a
// Motorola signal is a plain run from its start bit to its least significant bit.
int motorolaCount(int bit) { return 8 * (bit / 8) + 7 - bit % 8; }

// The byte and bit of the signal's bit i, the least significant being 0.
void bitPosition(const DbcSignal &signal, int i, int &byte, int &bit)
{
    if (signal.order == ByteOrder::Intel) {
        byte = (signal.startBit + i) / 8;
        bit = (signal.startBit + i) % 8;
    } else {
        const int count = motorolaCount(signal.startBit) + signal.length - 1 - i;
        byte = count / 8;
        bit = 7 - count % 8;
    }
}

// The first 8 bytes of the data as little- and big-endian words, zero beyond the data.
uint64_t littleWord(const uint8_t *data, size_t length)
{
    uint64_t word = 0;
    for (size_t i = 0; i < length && i < 8; ++i)
        word |= uint64_t(data[i]) << (8 * i);
    return word;
}

uint64_t bigWord(const uint8_t *data, size_t length)
{
    uint64_t word = 0;
    for (size_t i = 0; i < length && i < 8; ++i)
        word |= uint64_t(data[i]) << (56 - 8 * i);
    return word;
}

uint64_t bitsBeyondWord(const DbcSignal &signal, const uint8_t *data)
{
    uint64_t bits = 0;
    for (int i = 0; i < signal.length; ++i) {
        int byte = 0, bit = 0;
        bitPosition(signal, i, byte, bit);
        bits |= uint64_t((data[byte] >> bit) & 1) << i;
    }
    return bits;
}

inline uint64_t wordBits(const DbcSignal &signal, uint64_t little, uint64_t big)
{
    const BitPlacement &p = signal.placement;
    return ((signal.order == ByteOrder::Intel ? little : big) >> p.shift) & p.mask;
}

// Adding an offset of 0 would turn -0.0 into 0.0, and a float signal's bits
// would not come back.
inline double withOffset(double scaled, double offset) { return offset == 0 ? scaled : scaled + offset; }

inline double toValue(const DbcSignal &signal, uint64_t bits, int64_t &raw)
{
    raw = rawFromBits(signal, bits);
    return physicalValue(signal, raw);
}

} // namespace

std::optional<std::string> placeSignal(DbcSignal &signal, int messageLength)
{
    if (signal.length < 1 || signal.length > 64)
        return "a signal length from 1 to 64 bits, not " + std::to_string(signal.length);
    const int bits = 8 * messageLength;
    if (signal.startBit < 0 || signal.startBit >= bits)
        return "a start bit within the message's " + std::to_string(messageLength) + " bytes, not "
            + std::to_string(signal.startBit);
    BitPlacement &p = signal.placement;
    p.mask = widthMask(signal.length);
    int first = 0, last = 0; // in bit counts of the byte order, least significant bit last for Motorola
    if (signal.order == ByteOrder::Intel) {
        first = signal.startBit;
        last = signal.startBit + signal.length - 1;
        if (last >= bits)
            return "the signal's " + std::to_string(signal.length) + " bits from bit "
                + std::to_string(signal.startBit) + " to lie within the message's " + std::to_string(messageLength)
                + " bytes";
        p.shift = uint8_t(first);
    } else {
        first = motorolaCount(signal.startBit);
        last = first + signal.length - 1;
        if (last >= bits)
            return "the signal's " + std::to_string(signal.length) + " bits from bit "
                + std::to_string(signal.startBit) + " (Motorola) to lie within the message's "
                + std::to_string(messageLength) + " bytes";
        p.shift = uint8_t(last < 64 ? 63 - last : 0);
    }
    p.firstByte = uint16_t(first / 8);
    p.byteEnd = uint16_t(last / 8 + 1);
    p.inWord = p.byteEnd <= 8;
    return std::nullopt;
}

uint64_t extractBits(const DbcSignal &signal, const uint8_t *data, size_t length)
{
    if (signal.placement.inWord)
        return wordBits(signal, littleWord(data, length), bigWord(data, length));
    return bitsBeyondWord(signal, data);
}

void insertBits(const DbcSignal &signal, uint64_t bits, uint8_t *data, size_t length)
{
    for (int i = 0; i < signal.length; ++i) {
        int byte = 0, bit = 0;
        bitPosition(signal, i, byte, bit);
        if (size_t(byte) >= length)
            continue;
        const uint8_t one = uint8_t(1u << bit);
        data[byte] = ((bits >> i) & 1) ? uint8_t(data[byte] | one) : uint8_t(data[byte] & ~one);
    }
}

int64_t rawFromBits(const DbcSignal &signal, uint64_t bits)
{
    if (signal.type == ValueType::Integer && signal.isSigned && signal.length < 64) {
        const int unused = 64 - signal.length;
        return int64_t(bits << unused) >> unused;
    }
    return int64_t(bits);
}

uint64_t bitsFromRaw(const DbcSignal &signal, int64_t raw) { return uint64_t(raw) & widthMask(signal.length); }

double physicalValue(const DbcSignal &signal, int64_t raw)
{
    switch (signal.type) {
    case ValueType::Float: {
        float f = 0;
        const uint32_t bits = uint32_t(raw);
        std::memcpy(&f, &bits, sizeof f);
        return withOffset(double(f) * signal.factor, signal.offset);
    }
    case ValueType::Double: {
        double d = 0;
        std::memcpy(&d, &raw, sizeof d);
        return withOffset(d * signal.factor, signal.offset);
    }
    case ValueType::Integer:
        break;
    }
    return (signal.isSigned ? double(raw) : double(uint64_t(raw))) * signal.factor + signal.offset;
}

long double exactPhysical(const DbcSignal &signal, int64_t raw)
{
    if (signal.type != ValueType::Integer)
        return physicalValue(signal, raw);
    const long double r = signal.isSigned ? static_cast<long double>(raw) : static_cast<long double>(uint64_t(raw));
    return r * static_cast<long double>(signal.factor) + static_cast<long double>(signal.offset);
}

std::optional<int64_t> rawForPhysical(const DbcSignal &signal, long double physical)
{
    if (std::isnan(physical) || signal.factor == 0)
        return std::nullopt;
    const long double unshifted = signal.offset == 0 ? physical : physical - static_cast<long double>(signal.offset);
    const long double scaled = unshifted / signal.factor;
    if (signal.type == ValueType::Float) {
        if (std::isfinite(scaled) && std::fabs(scaled) > static_cast<long double>(std::numeric_limits<float>::max()))
            return std::nullopt;
        const float f = static_cast<float>(scaled);
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        return int64_t(bits);
    }
    if (signal.type == ValueType::Double) {
        if (std::isfinite(scaled) && std::fabs(scaled) > static_cast<long double>(std::numeric_limits<double>::max()))
            return std::nullopt;
        const double d = static_cast<double>(scaled);
        int64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }
    if (!std::isfinite(scaled))
        return std::nullopt;
    const long double rounded = std::round(scaled);
    if (signal.isSigned) {
        const long double half = std::ldexp(1.0L, signal.length - 1);
        if (rounded < -half || rounded > half - 1)
            return std::nullopt;
        return static_cast<int64_t>(rounded);
    }
    if (rounded < 0 || rounded > std::ldexp(1.0L, signal.length) - 1)
        return std::nullopt;
    return int64_t(static_cast<uint64_t>(rounded));
}

std::string messageIdText(uint32_t id)
{
    static const char kDigits[] = "0123456789ABCDEF";
    char text[16];
    int at = sizeof text;
    do {
        text[--at] = kDigits[id & 0xF];
        id >>= 4;
    } while (id);
    text[--at] = 'x';
    text[--at] = '0';
    return std::string(text + at, sizeof text - size_t(at));
}

const std::string *DbcSignal::valueText(int64_t raw) const
{
    auto it = std::lower_bound(valueTexts.begin(), valueTexts.end(), raw,
                               [](const auto &entry, int64_t r) { return entry.first < r; });
    return it != valueTexts.end() && it->first == raw ? &it->second : nullptr;
}

int DbcMessage::signalIndex(const std::string &signalName) const
{
    for (size_t i = 0; i < signalList.size(); ++i)
        if (signalList[i].name == signalName)
            return int(i);
    return -1;
}

void SignalDecoder::decode(const DbcMessage &message, const uint8_t *data, size_t length,
                           std::vector<SignalReading> &out)
{
    out.clear();
    const uint64_t little = littleWord(data, length);
    const uint64_t big = bigWord(data, length);
    const auto read = [&](const DbcSignal &s, int64_t &raw) {
        const uint64_t bits = s.placement.inWord ? wordBits(s, little, big) : bitsBeyondWord(s, data);
        return toValue(s, bits, raw);
    };
    const size_t count = message.signalList.size();

    if (!message.multiplexed) {
        out.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const DbcSignal &s = message.signalList[i];
            SignalReading &r = out[i];
            r.signal = uint16_t(i);
            r.present = s.placement.byteEnd <= length;
            if (r.present) {
                r.value = read(s, r.raw);
                r.inRange = s.inRange(r.value);
            } else {
                r.raw = 0;
                r.value = 0;
                r.inRange = true;
            }
        }
        return;
    }

    const auto muxAllows = [&](const DbcSignal &s) {
        if (s.multiplexor < 0)
            return true;
        if (!m_switchOn[size_t(s.multiplexor)])
            return false;
        const uint64_t selector = uint64_t(m_switchRaw[size_t(s.multiplexor)]);
        for (const auto &[from, to] : s.muxRanges)
            if (selector >= from && selector <= to)
                return true;
        return false;
    };
    m_switchRaw.assign(count, 0);
    m_switchOn.assign(count, 0);
    for (uint16_t index : message.switchOrder) {
        const DbcSignal &s = message.signalList[index];
        if (muxAllows(s) && s.placement.byteEnd <= length) {
            m_switchOn[index] = 1;
            const uint64_t bits = s.placement.inWord ? wordBits(s, little, big) : bitsBeyondWord(s, data);
            m_switchRaw[index] = rawFromBits(s, bits);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const DbcSignal &s = message.signalList[i];
        if (!muxAllows(s))
            continue;
        SignalReading r;
        r.signal = uint16_t(i);
        r.present = s.placement.byteEnd <= length;
        if (r.present) {
            r.value = read(s, r.raw);
            r.inRange = s.inRange(r.value);
        }
        out.push_back(r);
    }
}

} // namespace orvessa
