#pragma once

#include "dbc/dbcmodel.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

// Works out where a signal's bits lie in a message of messageLength bytes;
// the reason when they do not all lie within it.
std::optional<std::string> placeSignal(DbcSignal &signal, int messageLength);

// The signal's bits, its least significant bit as bit 0. The data must hold
// the signal's bytes (placement.byteEnd <= length).
uint64_t extractBits(const DbcSignal &signal, const uint8_t *data, size_t length);
// Writes the signal's bits into the data and leaves every other bit as it is.
void insertBits(const DbcSignal &signal, uint64_t bits, uint8_t *data, size_t length);

// The raw value of the bits: sign-extended for a signed integer signal; for
// a float or double signal the bits themselves.
int64_t rawFromBits(const DbcSignal &signal, uint64_t bits);
uint64_t bitsFromRaw(const DbcSignal &signal, int64_t raw);

// raw * factor + offset in double, as other tools that read these files
// compute it, so exported values compare equal with theirs.
double physicalValue(const DbcSignal &signal, int64_t raw);
// The same in the widest floating type, for the way back to raw. Where long
// double holds 64 bits of mantissa, raw -> physical -> raw gives back every
// raw value of a signal without scaling, and every one of up to 60 bits of
// one with a factor or offset.
long double exactPhysical(const DbcSignal &signal, int64_t raw);
// The raw value nearest to a physical value; none when it does not fit the
// signal's length and sign (or is no number).
std::optional<int64_t> rawForPhysical(const DbcSignal &signal, long double physical);

// One signal in force in a decoded frame.
struct SignalReading {
    uint16_t signal = 0;  // index in the message's signal list
    bool present = false; // false: its bytes lie beyond the frame's data
    bool inRange = true;  // within the file's minimum and maximum
    int64_t raw = 0;
    double value = 0;
};

// Decodes frames of known messages. It keeps its scratch space from frame to
// frame, so one decoder serves one thread.
class SignalDecoder {
public:
    // The signals in force in a frame with these data bytes, in the order of
    // the message's signals. A multiplexed signal is in force when its
    // multiplexor is and has one of its values; a multiplexor whose bytes
    // are missing puts none of its signals in force.
    void decode(const DbcMessage &message, const uint8_t *data, size_t length, std::vector<SignalReading> &out);

private:
    std::vector<int64_t> m_switchRaw;
    std::vector<uint8_t> m_switchOn;
};

} // namespace orvessa
