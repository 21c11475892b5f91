#pragma once

#include "common/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvessa {

// The line settings of a serial port, as the settings text
// "baud,parity,data bits,stop bits" names them.
struct LineSettings {
    enum class StopBits { One, OneAndHalf, Two };

    int32_t baud = 9600;
    char parity = 'N'; // N, E, O, M or S
    int dataBits = 8;  // 5 to 8
    StopBits stopBits = StopBits::One;

    bool operator==(const LineSettings &) const = default;
};

// Reads "921600,N,8,1": four fields separated by commas, blanks around a
// field ignored, the parity letter in either case. Fails with why the text
// names no settings.
Result<LineSettings> readLineSettings(std::string_view text);

// The settings in the form readLineSettings reads, upper-case parity, no blanks.
std::string formatLineSettings(const LineSettings &settings);

// "1", "1.5" or "2".
std::string_view stopBitsText(LineSettings::StopBits stopBits);

} // namespace orvessa
