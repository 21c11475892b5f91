#pragma once

namespace orvessa {

// Key codes of a key press as the entry boxes' rules see them.
inline constexpr char32_t kBackspaceKey = 8;
inline constexpr char32_t kEnterKey = 13;

// Backspace and Enter, which every filtered box lets through.
constexpr bool isEditKey(char32_t code)
{
    return code == kBackspaceKey || code == kEnterKey;
}

// A key typed into a box of hexadecimal digits: 0 to 9 and A to F as they
// are, a to f turned into A to F, 0 for any other (the box refuses it).
constexpr char32_t hexDigitKey(char32_t code)
{
    if (code >= U'a' && code <= U'f')
        return code - U'a' + U'A';
    if ((code >= U'0' && code <= U'9') || (code >= U'A' && code <= U'F'))
        return code;
    return 0;
}

} // namespace orvessa
