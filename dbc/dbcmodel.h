#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvessa {

enum class ByteOrder : uint8_t {
    Intel,    // @1: the start bit is the least significant bit
    Motorola, // @0: the start bit is the most significant bit
};

enum class ValueType : uint8_t {
    Integer,
    Float,  // IEEE single, 32 bits
    Double, // IEEE double, 64 bits
};

// The raw value of a signal and its text, sorted by raw value.
using ValueTexts = std::vector<std::pair<int64_t, std::string>>;

// Where a signal's bits lie and how to take them out of a frame, worked out
// once when the file is read so decoding is a load, a shift and a mask.
struct BitPlacement {
    uint16_t firstByte = 0; // the lowest byte the signal touches
    uint16_t byteEnd = 0;   // one past the highest byte it touches
    uint8_t shift = 0;      // from bit 0 of the 64-bit word the bytes are read into
    bool inWord = false;    // the signal lies within 8 bytes from firstByte
    uint64_t mask = 0;      // the signal's width of ones
};

// One signal of a message as the file describes it.
struct DbcSignal {
    std::string name;
    int startBit = 0;
    int length = 0;
    ByteOrder order = ByteOrder::Intel;
    bool isSigned = false;
    ValueType type = ValueType::Integer;
    double factor = 1;
    double offset = 0;
    double minimum = 0;
    double maximum = 0;
    std::string unit;
    std::vector<std::string> receivers;
    std::string comment;
    ValueTexts valueTexts;

    // Multiplexing: a multiplexor ("M") selects which signals are in force;
    // a multiplexed signal ("m<n>", or ranges of extended multiplexing) is
    // in force while its multiplexor is, and the multiplexor's raw value
    // lies in one of its ranges.
    bool isMultiplexor = false;
    int multiplexor = -1; // index of the signal it depends on, -1 always in force
    std::vector<std::pair<uint64_t, uint64_t>> muxRanges;

    BitPlacement placement;

    // Whether the file gives a range: [0|0] means it gives none.
    bool hasRange() const { return minimum != 0 || maximum != 0; }
    bool inRange(double value) const { return !hasRange() || (value >= minimum && value <= maximum); }
    // The value table's text for a raw value, nullptr where none applies.
    const std::string *valueText(int64_t raw) const;
};

// One message (BO_) with its signals in the file's order.
struct DbcMessage {
    uint32_t id = 0; // without the extended mark
    bool extended = false;
    std::string name;
    int length = 0; // bytes
    std::string sender;
    std::string comment;
    std::optional<int> cycleTimeMs; // GenMsgCycleTime, where the file gives one
    std::vector<DbcSignal> signalList;
    std::string file; // the file it was read from
    bool multiplexed = false;
    // Switches in an order where each comes after the switch it depends on.
    std::vector<uint16_t> switchOrder;

    // Longer than a classic CAN frame: this converter never delivers one.
    bool beyondClassic() const { return length > 8; }
    int signalIndex(const std::string &signalName) const;
};

// The key a message is found by: standard and extended identifiers apart.
// An identifier as reports and exports write it: "0x1E5".
std::string messageIdText(uint32_t id);

inline uint32_t messageKey(uint32_t id, bool extended) { return id | (extended ? 0x80000000u : 0u); }

} // namespace orvessa
