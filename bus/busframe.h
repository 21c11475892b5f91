#pragma once

#include "common/framerule.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvessa {

// A frame as the bus overview counts it: any line whose letter, identifier
// digits, length digit and data digits all read, whatever the main window's
// filter does.
struct BusFrame {
    uint32_t id = 0;
    bool extended = false;
    bool remote = false;
    uint8_t dlc = 0;  // the length digit, 0 to 9
    uint8_t size = 0; // data bytes carried: the DLC, 8 for a DLC of 9, 0 for a remote frame
    std::array<uint8_t, 8> data{};
};

// Reads a line without its carriage return: t, T, e or E; 3 or 8
// hexadecimal identifier digits within the identifier's range; a length
// digit 0 to 9; for a data frame two hexadecimal digits a byte (a DLC of 9
// carries 8 bytes). Whatever follows is not looked at. Nothing for any
// other line.
std::optional<BusFrame> readBusFrame(std::string_view line);
// The same for a line the frame rule has read already.
std::optional<BusFrame> busFrameOf(const LineReading &reading);

} // namespace orvessa
