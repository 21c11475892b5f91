#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

// Lenient reading: blanks are ignored, then the longest leading part that
// forms a decimal number is read; 0 when there is none. Never fails.
double lenientReading(std::string_view text);

// Strict reading: the whole text, blanks around it aside, must form a
// decimal number (sign, digits, point, exponent); otherwise it fails.
std::optional<double> strictReading(std::string_view text);

// Strict reading rounded to a whole number, halves to the even one.
// Fails where the strict reading fails or the value is out of range.
std::optional<int64_t> strictWholeNumber(std::string_view text);

// A count with a comma between each three digits: "10,000,000".
std::string groupedDigits(uint64_t n);

} // namespace orvessa
