#pragma once

#include <string_view>

namespace orvessa {

// The text without the blanks (spaces, nothing else) at either end.
constexpr std::string_view trimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace orvessa
