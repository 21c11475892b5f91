#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

// The log formats frames are written in and read from.
enum class LogFormat : uint8_t {
    Candump, // the compact log of the Linux CAN tools, with the direction after each frame
    Asc,     // the ASCII trace of the common bus analysers
    Csv,     // one frame a row, for spreadsheets
    Lines,   // the received lines, one quoted line each, as a saved List2
};

// "candump", "asc", "csv", "lines".
std::string_view formatName(LogFormat format);
std::optional<LogFormat> formatNamed(std::string_view name);
// The file name extension without its dot: "log", "asc", "csv", "txt".
std::string_view formatExtension(LogFormat format);

// Seconds with six decimals: 1767123456.123456, -0.000001.
std::string secondsText(int64_t micros);
// Reads "1767123456.123456" (any number of decimals, rounded to the
// microsecond half away from zero, an optional sign) exactly.
std::optional<int64_t> readSeconds(std::string_view text, char decimalPoint = '.');

} // namespace orvessa
