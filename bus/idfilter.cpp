#include "bus/idfilter.h"

#include "common/lineformat.h"

namespace orvessa {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

Result<uint32_t> readId(std::string_view text)
{
    text = trimmed(text);
    if (text.empty())
        return Failure<std::string>{"an identifier is missing"};
    if (text.size() > kExtendedIdDigits)
        return Failure<std::string>{"\"" + std::string(text) + "\" has more than 8 digits"};
    uint32_t id = 0;
    for (const char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        if (v < 0)
            return Failure<std::string>{"\"" + std::string(text) + "\" is no hexadecimal identifier"};
        id = id << 4 | uint32_t(v);
    }
    if (id > kMaxExtendedId)
        return Failure<std::string>{"\"" + std::string(text) + "\" is above 1FFFFFFF, the highest identifier"};
    return id;
}

} // namespace

Result<IdFilter> IdFilter::read(std::string_view text)
{
    IdFilter filter;
    if (trimmed(text).empty())
        return filter;
    size_t at = 0;
    while (true) {
        const size_t comma = text.find(',', at);
        const std::string_view part = trimmed(text.substr(at, comma == std::string_view::npos ? comma : comma - at));
        if (part.empty())
            return Failure<std::string>{"an identifier is missing between commas"};
        const size_t dash = part.find('-');
        const Result<uint32_t> first = readId(part.substr(0, dash));
        if (!first.ok())
            return Failure<std::string>{first.error()};
        uint32_t last = first.value();
        if (dash != std::string_view::npos) {
            const Result<uint32_t> end = readId(part.substr(dash + 1));
            if (!end.ok())
                return Failure<std::string>{end.error() + " (in the range \"" + std::string(part) + "\")"};
            last = end.value();
            if (last < first.value())
                return Failure<std::string>{"the range \"" + std::string(part) + "\" ends below where it starts"};
        }
        filter.m_ranges.push_back({first.value(), last});
        if (comma == std::string_view::npos)
            break;
        at = comma + 1;
    }
    return filter;
}

} // namespace orvessa
