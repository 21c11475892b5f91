// One signal of any placement, byte order, sign, type and scaling against a
// model that walks its bits one by one as the byte orders are defined; then
// a multiplexor and a multiplexed signal over it.
//
// Input: order, sign and type; start bit (2 bytes); length; message length;
// frame length; scaling; multiplexor placement and range; value bits
// (8 bytes); then the frame's bytes.
#include "dbc/signalcodec.h"
#include "fuzz/fuzzsupport.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace orvessa;
using orvessa::fuzz::FuzzInput;

namespace {

// The byte and bit of each of the signal's bits, most significant first:
// Intel counts up from the start bit (its least significant); Motorola
// starts at the most significant bit and counts down to bit 0 of its byte,
// then on from bit 7 of the next.
std::vector<std::pair<int, int>> modelBits(const DbcSignal &s)
{
    std::vector<std::pair<int, int>> bits;
    if (s.order == ByteOrder::Intel) {
        for (int i = s.length - 1; i >= 0; --i)
            bits.emplace_back((s.startBit + i) / 8, (s.startBit + i) % 8);
        return bits;
    }
    int byte = s.startBit / 8, bit = s.startBit % 8;
    for (int i = 0; i < s.length; ++i) {
        bits.emplace_back(byte, bit);
        if (bit == 0) {
            ++byte;
            bit = 7;
        } else {
            --bit;
        }
    }
    return bits;
}

bool modelFits(const DbcSignal &s, int messageLength)
{
    if (s.length < 1 || s.length > 64 || s.startBit >= 8 * messageLength)
        return false;
    for (const auto &[byte, bit] : modelBits(s))
        if (byte >= messageLength)
            return false;
    return true;
}

uint64_t modelValue(const DbcSignal &s, const std::vector<uint8_t> &frame)
{
    uint64_t value = 0;
    for (const auto &[byte, bit] : modelBits(s))
        value = (value << 1) | ((frame[size_t(byte)] >> bit) & 1);
    return value;
}

constexpr double kFactors[] = {1, 0.5, 0.1, 0.00125, -2, 1e-3, 3, 1e6};
constexpr double kOffsets[] = {0, -40, 1000.5, -0.25};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t kind = in.byte();
    DbcSignal s;
    s.name = "S";
    s.order = kind & 1 ? ByteOrder::Motorola : ByteOrder::Intel;
    s.isSigned = kind & 2;
    s.type = (kind >> 2) % 4 == 1 ? ValueType::Float : (kind >> 2) % 4 == 2 ? ValueType::Double : ValueType::Integer;
    s.startBit = in.word() % 600;
    s.length = in.byte() % 70;
    if (s.type == ValueType::Float)
        s.length = 32;
    if (s.type == ValueType::Double)
        s.length = 64;
    const int messageLength = in.byte() % 65;
    const size_t frameLength = in.byte() % 65;
    const uint8_t scaling = in.byte();
    s.factor = kFactors[scaling % 8];
    s.offset = kOffsets[(scaling >> 3) % 4];
    const uint8_t muxStart = in.byte(), muxLength = in.byte(), muxFrom = in.byte(), muxSpan = in.byte();
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | in.byte();
    std::vector<uint8_t> frame(64, 0);
    const std::string_view rest = in.bytes(64);
    std::memcpy(frame.data(), rest.data(), rest.size());

    const bool fits = !placeSignal(s, messageLength).has_value();
    FUZZ_CHECK(fits == modelFits(s, messageLength), "placement disagrees with the model");
    if (!fits)
        return 0;
    const uint64_t mask = s.length == 64 ? ~uint64_t(0) : (uint64_t(1) << s.length) - 1;
    const auto bits = modelBits(s);
    int highest = 0;
    for (const auto &b : bits)
        highest = std::max(highest, b.first);
    FUZZ_CHECK(s.placement.byteEnd == highest + 1, "the signal's last byte");

    const uint64_t extracted = extractBits(s, frame.data(), size_t(messageLength));
    FUZZ_CHECK(extracted == modelValue(s, frame), "extracted bits differ from the model");
    const int64_t raw = rawFromBits(s, extracted);
    if (s.type == ValueType::Integer && s.isSigned && s.length < 64 && (extracted >> (s.length - 1)) & 1)
        FUZZ_CHECK(raw < 0 && uint64_t(raw) == (extracted | ~mask), "sign extension");
    else
        FUZZ_CHECK(uint64_t(raw) == extracted, "raw of unsigned bits");

    // Writing bits changes the signal's bits and no other.
    std::vector<uint8_t> written = frame;
    insertBits(s, value & mask, written.data(), size_t(messageLength));
    FUZZ_CHECK(extractBits(s, written.data(), size_t(messageLength)) == (value & mask), "written bits read back");
    std::vector<uint8_t> covered(64, 0);
    for (const auto &[byte, bit] : bits)
        covered[size_t(byte)] |= uint8_t(1u << bit);
    for (size_t i = 0; i < 64; ++i)
        FUZZ_CHECK((written[i] & ~covered[i]) == (frame[i] & ~covered[i]), "a bit beside the signal changed");

    // Integers come back through the physical value exactly: all of them
    // where the scaling changes nothing, and those of up to 60 bits where it
    // does (beyond, a value and its offset need more digits than any floating type has).
    if (s.type == ValueType::Integer) {
        const int64_t r = rawFromBits(s, value & mask);
        const std::optional<int64_t> back = rawForPhysical(s, exactPhysical(s, r));
        const bool plain = s.factor == 1 && s.offset == 0;
        const int64_t limit = int64_t(1) << 60;
        const bool small = s.isSigned ? r > -limit && r < limit : uint64_t(r) < uint64_t(limit);
        FUZZ_CHECK(!(plain || small) || (back && *back == r), "raw " + std::to_string(r) + " did not come back");
    } else if (!std::isnan(physicalValue(s, raw))) {
        // A scaled floating value comes back within a few steps of its last digit.
        const double physical = physicalValue(s, raw);
        const std::optional<int64_t> back = rawForPhysical(s, exactPhysical(s, raw));
        const double again = back ? physicalValue(s, *back) : std::nan("");
        FUZZ_CHECK(again == physical || std::fabs(again - physical) <= 4 * std::fabs(physical) * 0x1p-52,
                   "float value did not come back");
    }

    // A multiplexor before the signal: the signal is in force for its range only.
    DbcMessage m;
    m.length = messageLength;
    DbcSignal sw;
    sw.name = "Mux";
    sw.isMultiplexor = true;
    sw.startBit = muxStart % std::max(1, 8 * messageLength);
    sw.length = 1 + muxLength % 16;
    if (placeSignal(sw, messageLength))
        return 0;
    s.multiplexor = 0;
    s.muxRanges = {{muxFrom, uint64_t(muxFrom) + muxSpan % 4}};
    m.signalList = {sw, s};
    m.multiplexed = true;
    m.switchOrder = {0};
    SignalDecoder decoder;
    std::vector<SignalReading> readings;
    decoder.decode(m, frame.data(), frameLength, readings);
    const bool switchPresent = sw.placement.byteEnd <= frameLength;
    const uint64_t selector = switchPresent ? extractBits(sw, frame.data(), frameLength) : 0;
    const bool inForce = switchPresent && selector >= muxFrom && selector <= uint64_t(muxFrom) + muxSpan % 4;
    FUZZ_CHECK(readings.size() == (inForce ? 2u : 1u), "signals in force");
    FUZZ_CHECK(readings[0].present == switchPresent, "the multiplexor's presence");
    if (inForce) {
        FUZZ_CHECK(readings[1].present == (s.placement.byteEnd <= frameLength), "the signal's presence");
        if (readings[1].present) {
            FUZZ_CHECK(readings[1].raw == raw, "decoded raw value");
            const double v = physicalValue(s, raw);
            FUZZ_CHECK((std::isnan(v) && std::isnan(readings[1].value)) || readings[1].value == v, "decoded value");
        }
    }
    return 0;
}
