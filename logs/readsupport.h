#pragma once

#include "common/hex.h"
#include "logs/logreader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the readers of the log formats share: cutting lines and fields,
// reading numbers, and naming the lines they cannot read.
namespace orvessa::logread {

inline constexpr std::string_view kBlanks = " \t";

inline std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

inline bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

inline bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    }
    return true;
}

// Up to N fields separated by blanks; those after the N-th are not looked at.
template <size_t N>
size_t splitFields(std::string_view line, std::array<std::string_view, N> &fields)
{
    size_t n = 0;
    size_t at = 0;
    while (n < N) {
        at = line.find_first_not_of(kBlanks, at);
        if (at == std::string_view::npos)
            break;
        const size_t end = std::min(line.find_first_of(kBlanks, at), line.size());
        fields[n++] = line.substr(at, end - at);
        at = end;
    }
    return n;
}

inline std::optional<uint32_t> readDecimal(std::string_view text)
{
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return uint32_t(value);
}

// Whether a reading was called off; tells the watch how far it came.
inline bool calledOff(ReadWatch *watch, size_t bytesRead)
{
    if (!watch)
        return false;
    watch->bytesRead.store(bytesRead, std::memory_order_relaxed);
    return watch->cancelled.load(std::memory_order_relaxed);
}

// Lines cut at LF, CR LF or CR, each with its number; with a watch, looked
// at every few thousand lines, the lines end early once it is called off.
template <typename OnLine>
void forEachLine(std::string_view content, OnLine &&onLine, ReadWatch *watch = nullptr)
{
    uint64_t number = 0;
    for (size_t at = 0; at < content.size();) {
        if ((number & 0xFFF) == 0 && calledOff(watch, at))
            return;
        const size_t end = std::min(content.find_first_of("\r\n", at), content.size());
        onLine(++number, content.substr(at, end - at));
        at = end;
        if (at < content.size())
            at += content[at] == '\r' && at + 1 < content.size() && content[at + 1] == '\n' ? 2 : 1;
    }
}

// Counts the lines that cannot be read and keeps the first of them.
class Collector {
public:
    explicit Collector(LogContent &content) : m_content(content) {}

    void unreadable(uint64_t number, std::string reason)
    {
        ++m_content.unreadableCount;
        if (m_content.unreadable.size() < LogContent::kMostReported)
            m_content.unreadable.push_back({number, std::move(reason)});
    }

private:
    LogContent &m_content;
};

inline bool checkId(FrameRecord &frame, uint32_t id, bool extended)
{
    if (id > maxId(extended))
        return false;
    frame.id = id;
    frame.extended = extended;
    return true;
}

// The readers of the formats, each appending to out.
void readCandump(std::string_view content, LogContent &out, ReadWatch *watch);
void readAsc(std::string_view content, LogContent &out, ReadWatch *watch);
void readCsv(std::string_view content, LogContent &out, ReadWatch *watch);
void readList(std::string_view content, ListOrder order, LogContent &out, ReadWatch *watch);

} // namespace orvessa::logread
