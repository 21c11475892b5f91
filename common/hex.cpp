/*
 * Converts between hexadecimal text and numbers, strictly for whole values of up to eight digits
 * or leniently for a leading run of digits.
 */
#include "common/hex.h"

namespace orvessa {

std::optional<uint32_t> readHex(std::string_view text)
{
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    int invalid = 0;
    for (char c : text) {
        const int d = kHexDigitValues[uint8_t(c)];
        // Collects the sign bit of every table value, so one negative entry is enough to refuse
        // the text after the loop.
        invalid |= d;
        value = value << 4 | uint32_t(d & 0xF);
    }
    if (invalid < 0)
        return std::nullopt;
    return value;
}

std::string toHex(uint32_t value)
{
    char text[8];
    char *const end = text + sizeof text;
    return std::string(writeHex(value, end), end);
}

std::optional<std::string> normaliseHex(std::string_view text)
{
    if (const auto value = readHex(text))
        return toHex(*value);
    return std::nullopt;
}

uint64_t lenientHexReading(std::string_view text)
{
    uint64_t value = 0;
    for (char c : text) {
        // Stops at the first character that is no digit: "1Fx" gives 31, and empty text gives 0.
        const int d = hexDigitValue(c);
        if (d < 0)
            break;
        // Saturate instead of wrapping so an absurdly long text still reads as "too big".
        if (value > (UINT64_MAX >> 4))
            return UINT64_MAX;
        value = value << 4 | uint64_t(d);
    }
    return value;
}

} // namespace orvessa
