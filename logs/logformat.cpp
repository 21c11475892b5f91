#include "logs/logformat.h"

#include <array>

namespace orvessa {

namespace {

struct FormatNames {
    LogFormat format;
    std::string_view name;
    std::string_view extension;
};

constexpr std::array<FormatNames, 4> kFormats{{
    {LogFormat::Candump, "candump", "log"},
    {LogFormat::Asc, "asc", "asc"},
    {LogFormat::Csv, "csv", "csv"},
    {LogFormat::Lines, "lines", "txt"},
}};

} // namespace

std::string_view formatName(LogFormat format)
{
    return kFormats[size_t(format)].name;
}

std::string_view formatExtension(LogFormat format)
{
    return kFormats[size_t(format)].extension;
}

std::optional<LogFormat> formatNamed(std::string_view name)
{
    for (const FormatNames &f : kFormats)
        if (f.name == name)
            return f.format;
    return std::nullopt;
}

std::string secondsText(int64_t micros)
{
    const bool negative = micros < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(micros) : uint64_t(micros);
    std::string fraction = std::to_string(magnitude % 1'000'000);
    return (negative ? "-" : "") + std::to_string(magnitude / 1'000'000) + '.'
           + std::string(6 - fraction.size(), '0') + fraction;
}

std::optional<int64_t> readSeconds(std::string_view text, char decimalPoint)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    uint64_t whole = 0;
    size_t at = 0;
    size_t wholeDigits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++wholeDigits) {
        if (wholeDigits >= 12)
            return std::nullopt; // beyond any date a log can hold
        whole = whole * 10 + uint64_t(text[at] - '0');
    }
    uint64_t micros = 0;
    size_t fractionDigits = 0;
    bool roundUp = false;
    if (at < text.size() && text[at] == decimalPoint) {
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++fractionDigits) {
            if (fractionDigits < 6)
                micros = micros * 10 + uint64_t(text[at] - '0');
            else if (fractionDigits == 6)
                roundUp = text[at] >= '5';
        }
    }
    if (at != text.size() || wholeDigits + fractionDigits == 0)
        return std::nullopt;
    for (size_t i = fractionDigits; i < 6; ++i)
        micros *= 10;
    const int64_t value = int64_t(whole * 1'000'000 + micros + (roundUp ? 1 : 0));
    return negative ? -value : value;
}

} // namespace orvessa
