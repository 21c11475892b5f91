#pragma once

#include "common/bytetext.h"
#include "common/lineformat.h"

#include <array>
#include <cstdint>
#include <string>

namespace orvessa {

// The fields of the latest decoded frame line. Every frame line overwrites
// what it can decode; nothing ever clears a field, so a field a line cannot
// give keeps the value of an earlier line.
struct DecodedFrame {
    int16_t frameFormat = 0; // 0 standard (11-bit id), 1 extended (29-bit id)
    int16_t rtrFlag = 0;     // 0 data frame, 1 remote frame
    std::string idText;      // normalised upper-case hexadecimal, empty until a line gives one
    int16_t dlc = 0;         // the length digit, 0 to kMaxLengthDigit
    std::array<ByteText, kMaxLengthDigit> dataText; // display texts of the data bytes, kept across rows
};

} // namespace orvessa
