#pragma once

#include "dbc/dbcmodel.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvessa {

// What a physical value typed for a signal gives.
struct SignalEntry {
    std::optional<int64_t> raw; // none: no raw value of the signal's length and sign is that near
    bool inRange = true;        // within the file's minimum and maximum
};

// The raw value nearest to the physical one, and whether it lies in the range.
SignalEntry signalEntry(const DbcSignal &signal, long double physical);

// Writes raw values of a message's signals into its data bytes (made at
// least the message's length, new bytes zero). raws holds one entry per
// signal; a signal without one keeps what the bytes hold. A multiplexed
// signal is written only while its multiplexor, as written, selects it, so
// the signals of other multiplexor values, which share its bits, change
// nothing. Bits that no signal written covers keep their values.
void composeFrame(const DbcMessage &message, const std::vector<std::optional<int64_t>> &raws,
                  std::vector<uint8_t> &bytes);

} // namespace orvessa
