#pragma once

#include "common/displaybase.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace orvessa {

// A byte value's text as the lists and the table show it, kept by value:
// at most three digits and a blank.
struct ByteText {
    std::array<char, 4> chars{};
    uint8_t size = 0;
    std::string_view view() const { return {chars.data(), size}; }
};
using ByteTexts = std::array<ByteText, 256>;

// Every byte value's text: decimal, or upper-case hexadecimal with two
// digits or without leading zeros; a blank after it if asked. Looked up
// instead of formed, as every received byte is shown.
constexpr ByteTexts makeByteTexts(DisplayBase base, bool twoHexDigits, bool blankAfter)
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    const int radix = base == DisplayBase::Hex ? 16 : 10;
    ByteTexts texts{};
    for (int b = 0; b < 256; ++b) {
        ByteText &t = texts[size_t(b)];
        char digits[3] = {};
        int n = 0;
        for (int v = b; n == 0 || v != 0 || (twoHexDigits && radix == 16 && n < 2); v /= radix)
            digits[n++] = kDigits[v % radix];
        while (n > 0)
            t.chars[t.size++] = digits[--n];
        if (blankAfter)
            t.chars[t.size++] = ' ';
    }
    return texts;
}

} // namespace orvessa
