#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvessa {

// The value of one hexadecimal digit (either case), or -1 for any other character.
// Inline so code that must stay free of Qt can use it from the header alone.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// hexDigitValue for every byte, so reading a digit costs no branches.
inline constexpr std::array<int8_t, 256> kHexDigitValues = [] {
    std::array<int8_t, 256> values{};
    for (int c = 0; c < 256; ++c)
        values[size_t(c)] = int8_t(hexDigitValue(char(c)));
    return values;
}();

// The byte two hexadecimal digits give, high digit first; -1 when either is
// no digit. readHex of the same two characters, without its loop: every data
// byte of every received frame is read this way.
constexpr int readHexPair(char high, char low)
{
    const int h = kHexDigitValues[uint8_t(high)];
    const int l = kHexDigitValues[uint8_t(low)];
    return (h | l) < 0 ? -1 : h << 4 | l;
}

// Reads 1 to 8 hexadecimal digits (either case) as an unsigned number.
// Fails on an empty text, a non-digit, or more than 8 digits.
std::optional<uint32_t> readHex(std::string_view text);

// readHex of exactly N digits, written out step by step with no loop to
// leave: an identifier field has a fixed width.
template <size_t N>
constexpr std::optional<uint32_t> readHexDigits(const char *digits)
{
    static_assert(N >= 1 && N <= 8);
    return [digits]<size_t... I>(std::index_sequence<I...>) -> std::optional<uint32_t> {
        const int values[] = {kHexDigitValues[uint8_t(digits[I])]...};
        if ((values[I] | ...) < 0)
            return std::nullopt;
        uint32_t value = 0;
        ((value = value << 4 | uint32_t(values[I])), ...);
        return value;
    }(std::make_index_sequence<N>{});
}

// Upper-case hexadecimal without leading zeros; zero is "0".
std::string toHex(uint32_t value);
// The same digits written to end right before `end`; all eight places
// before it are written, so it must have room for 8. Returns where the
// digits start. Allocates nothing, and takes no branch on the value:
// identifiers of three and of eight digits follow each other at random.
inline char *writeHex(uint32_t value, char *end)
{
    // Each nibble into a byte of its own, the lowest in byte 0 ...
    uint64_t x = value;
    x = (x & 0xFFFF0000u) << 16 | (x & 0xFFFFu);
    x = (x & 0x0000FF000000FF00u) << 8 | (x & 0x000000FF000000FFu);
    x = (x & 0x00F000F000F000F0u) << 4 | (x & 0x000F000F000F000Fu);
    // ... then '0' + n, or 'A' + n - 10 where the nibble is 10 or more ...
    const uint64_t letters = (x + 0x0606060606060606u) >> 4 & 0x0101010101010101u;
    x += 0x3030303030303030u + letters * 7;
    // ... and the highest first in the text.
    x = __builtin_bswap64(x);
    std::memcpy(end - 8, &x, 8);
    const int digits = (std::bit_width(value | 1) + 3) / 4;
    return end - digits;
}

// readHex then toHex: "07ff" -> "7FF". Fails where readHex fails.
std::optional<std::string> normaliseHex(std::string_view text);

// The hexadecimal number from the first character up to the first
// non-digit; 0 when the text does not start with a digit. Never fails.
uint64_t lenientHexReading(std::string_view text);

} // namespace orvessa
