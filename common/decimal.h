#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace orvessa {

// "00" to "99", so numbers are written two digits a step.
inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int n = 0; n < 100; ++n) {
        pairs[size_t(2 * n)] = char('0' + n / 10);
        pairs[size_t(2 * n + 1)] = char('0' + n % 10);
    }
    return pairs;
}();

// The two digits of a number below 100 written right before `end`; returns where they start.
inline char *writeDigitPair(uint32_t twoDigits, char *end)
{
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * twoDigits], 2);
    return end;
}

// The decimal digits of value written to end right before `end`, which has
// room for 20; returns where they start. Needs no count of the digits first,
// which is what makes it cheaper than std::to_chars for the table's numbers
// and stamps.
inline char *writeDecimal(uint64_t value, char *end)
{
    for (; value >= 100; value /= 100)
        end = writeDigitPair(uint32_t(value % 100), end);
    if (value >= 10)
        return writeDigitPair(uint32_t(value), end);
    *--end = char('0' + value);
    return end;
}

// The same with a minus before the digits of a negative value; room for 21.
inline char *writeSignedDecimal(int64_t value, char *end)
{
    const bool negative = value < 0;
    end = writeDecimal(negative ? 0 - uint64_t(value) : uint64_t(value), end);
    if (negative)
        *--end = '-';
    return end;
}

} // namespace orvessa
