/*
 * Reads decimal numbers from text, leniently or strictly, and writes counts with commas. Both
 * readings first measure the text with numberPrefixLength(), so parse() only sees well-formed
 * numbers. They differ in what they make of leftovers and of values too large for a double.
 */
#include "common/numbers.h"

#include "common/blanks.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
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
        // A point needs a digit on at least one side: "5." and ".5" count, "." alone does not.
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
        // An exponent without digits is left out, so "12.5e+" gives 4, the length of "12.5".
        if (j > expStart)
            i = j;
    }
    return i;
}

// Whether a number too large or too small for a double is at least 1: the
// decimal exponent of its leading digit plus its own exponent.
bool atLeastOne(std::string_view s)
{
    const size_t expAt = s.find_first_of("eE");
    const std::string_view mantissa = s.substr(0, expAt);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t lead = mantissa.find_first_not_of("0.");
    if (lead == std::string_view::npos)
        return false;
    // For "123e-400" the leading digit has exponent 2, and 2 - 400 is below 0, so the number is
    // too small. For "0.001e400" it is -3, and 397 means too large.
    int64_t exponent = lead < point ? int64_t(point - lead) - 1 : -int64_t(lead - point);
    if (expAt != std::string_view::npos) {
        std::string_view e = s.substr(expAt + 1);
        const bool negative = !e.empty() && e.front() == '-';
        if (!e.empty() && (e.front() == '+' || e.front() == '-'))
            e.remove_prefix(1);
        int64_t value = 0;
        // The cap keeps a very long exponent from overflowing the sum.
        for (const char c : e)
            value = std::min<int64_t>(value * 10 + (c - '0'), 1'000'000'000);
        exponent += negative ? -value : value;
    }
    return exponent >= 0;
}

// A text that numberPrefixLength accepts whole. from_chars, unlike strtod,
// reads '.' as the decimal point in every locale.
double parse(std::string_view s)
{
    // The sign is taken off by hand because from_chars accepts no leading '+'.
    const bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '+' || s.front() == '-'))
        s.remove_prefix(1);
    double value = 0;
    // Out of range, from_chars leaves the value untouched and does not say which way it went, so
    // atLeastOne() picks infinity or zero.
    if (std::from_chars(s.data(), s.data() + s.size(), value).ec == std::errc::result_out_of_range)
        value = atLeastOne(s) ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

} // namespace

// Blanks inside the number go too: "1 2.5 V" becomes "12.5V" and reads as 12.5. A value too large
// for a double gives 0, not infinity.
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
    text = trimBlanks(text);
    if (text.empty() || numberPrefixLength(text) != text.size())
        return std::nullopt;
    // Too large a number, such as "1e999", comes back infinite and fails below, while "1e-999"
    // passes as 0.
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
    // nearbyint() follows the thread's rounding mode, so it is set to nearest for this one call
    // and then put back: 2.5 gives 2, 3.5 gives 4.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(*value);
    std::fesetround(previous);
    // 2^63 itself does not fit; anything below it in magnitude does.
    if (!(rounded > -9223372036854775808.0 && rounded < 9223372036854775808.0))
        return std::nullopt;
    return int64_t(rounded);
}

std::string groupedDigits(uint64_t n)
{
    std::string digits = std::to_string(n);
    // Works from the right, so an inserted comma never shifts the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

} // namespace orvessa
