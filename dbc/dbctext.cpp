/*
 * Brings the bytes of a file to UTF-8 text. Bytes that are valid UTF-8 throughout are kept, less a
 * byte order mark; otherwise the whole input is converted from Windows-1252, so a single invalid
 * sequence decides for all of it.
 */
#include "dbc/dbctext.h"

#include <cstdint>

namespace orvessa {

namespace {

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined keep
// the code point of the same number, as web browsers read them.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes at most three bytes, so c must be below 0x10000, as all values passed here are. 0xE9
// becomes C3 A9.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

bool isUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = uint8_t(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        char32_t c = 0, least = 0;
        if ((b & 0xE0) == 0xC0) {
            more = 1, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2, c = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3, c = b & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // i + more is the index of the last byte of the sequence, so a sequence cut off by the end
        // is refused before it is read.
        if (i + size_t(more) >= bytes.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = uint8_t(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Refuses values written longer than needed, such as C0 80 for 0, and surrogates, which
        // UTF-8 does not allow.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += size_t(more) + 1;
    }
    return true;
}

FileText fileTextFromBytes(std::string_view bytes)
{
    FileText result;
    if (isUtf8(bytes)) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        result.text.assign(bytes);
        return result;
    }
    result.windows1252 = true;
    result.text.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const auto b = uint8_t(ch);
        if (b < 0x80)
            result.text += ch;
        else
            appendUtf8(result.text, b < 0xA0 ? kHigh[b - 0x80] : char32_t(b));
    }
    return result;
}

} // namespace orvessa
