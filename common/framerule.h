#pragma once

#include "common/lineformat.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace orvessa {

// One CAN frame as a converter line carries it.
struct LineFrame {
    uint32_t id = 0;
    bool extended = false;
    bool remote = false;
    uint8_t dlc = 0; // 0 to 8
    std::array<uint8_t, kMaxDlc> data{};

    bool operator==(const LineFrame &) const = default;
};

// What a received line is to the tools that count and log frames.
enum class LineVerdict : uint8_t {
    Frame,
    // Length digit 9: taken as a frame of 8 bytes, the first eight.
    NineCut,
    // A frame line whose data ends before its length digit says.
    ShortData,
    NoFrame,
};

struct LineReading {
    LineVerdict verdict = LineVerdict::NoFrame;
    LineFrame frame; // meaningful for Frame and NineCut
};

// The frame rule shared by everything that reads frames out of lines: a
// frame letter, 3 or 8 identifier digits within the identifier's range, a
// length digit 0-8 (9: the first 8 bytes) and, for data frames, two digits
// for each byte. What follows the last byte is no part of the frame.
// Digits may be of either case.
LineReading readFrameLine(std::string_view line);

inline bool isFrame(LineVerdict v) { return v == LineVerdict::Frame || v == LineVerdict::NineCut; }

// The frame's line: the letter, upper-case identifier digits, the length
// digit and, for data frames, two digits a byte.
std::string_view writeFrameLine(const LineFrame &frame, std::array<char, kLongestFrameLine> &buffer);

} // namespace orvessa
