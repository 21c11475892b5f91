#include "common/numbers.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace orvessa {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest prefix of s that forms a decimal number, 0 if none.
size_t numberPrefixLength(std::string_view s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        size_t j = i + 1;
        size_t fraction = 0;
        while (j < s.size() && isDigit(s[j])) {
            ++j;
            ++fraction;
        }
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        const size_t expStart = j;
        while (j < s.size() && isDigit(s[j]))
            ++j;
        if (j > expStart)
            i = j;
    }
    return i;
}

double parse(std::string_view s)
{
    const std::string text(s);
    const double value = std::strtod(text.c_str(), nullptr);
    return value;
}

} // namespace

double lenientReading(std::string_view text)
{
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (c != ' ')
            compact.push_back(c);
    const size_t n = numberPrefixLength(compact);
    if (n == 0)
        return 0.0;
    const double value = parse(std::string_view(compact).substr(0, n));
    return std::isfinite(value) ? value : 0.0;
}

std::optional<double> strictReading(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty() || numberPrefixLength(text) != text.size())
        return std::nullopt;
    const double value = parse(text);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int64_t> strictWholeNumber(std::string_view text)
{
    const auto value = strictReading(text);
    if (!value)
        return std::nullopt;
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(*value);
    std::fesetround(previous);
    // 2^63 itself does not fit; anything below it in magnitude does.
    if (!(rounded > -9223372036854775808.0 && rounded < 9223372036854775808.0))
        return std::nullopt;
    return int64_t(rounded);
}

} // namespace orvessa
