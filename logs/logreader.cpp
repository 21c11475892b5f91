#include "logs/logreader.h"

#include "common/elapsedstamp.h"
#include "common/hex.h"
#include "logs/logwriter.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace orvessa {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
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

// Up to max fields separated by blanks; the rest of the line stays in the last.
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

std::optional<uint32_t> readHexNumber(std::string_view text)
{
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    return readHex(text);
}

std::optional<uint32_t> readDecimal(std::string_view text)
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

// Lines cut at LF, CR LF or CR, each with its number.
template <typename OnLine>
void forEachLine(std::string_view content, OnLine &&onLine)
{
    uint64_t number = 0;
    for (size_t at = 0; at < content.size();) {
        const size_t end = std::min(content.find_first_of("\r\n", at), content.size());
        onLine(++number, content.substr(at, end - at));
        at = end;
        if (at < content.size())
            at += content[at] == '\r' && at + 1 < content.size() && content[at + 1] == '\n' ? 2 : 1;
    }
}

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

bool checkId(FrameRecord &frame, uint32_t id, bool extended)
{
    if (id > maxId(extended))
        return false;
    frame.id = id;
    frame.extended = extended;
    return true;
}

// "123#11223344", "12345678#R", "123#R8", "123#11.22.33".
std::optional<std::string> readCandumpFrame(std::string_view text, FrameRecord &frame)
{
    const size_t hash = text.find('#');
    if (hash == std::string_view::npos)
        return "no '#' between identifier and data";
    const std::string_view idText = text.substr(0, hash);
    const std::optional<uint32_t> id = readHexNumber(idText);
    if (!id || (idText.size() != kStandardIdDigits && idText.size() != kExtendedIdDigits))
        return "the identifier is not 3 or 8 hexadecimal digits";
    const bool extended = idText.size() == kExtendedIdDigits;
    if (!checkId(frame, *id, extended))
        return extended && *id > kMaxExtendedId && *id <= 0x3FFFFFFF ? "an error frame" : "the identifier is out of range";
    std::string_view data = text.substr(hash + 1);
    if (!data.empty() && data.front() == '#')
        return "a CAN FD frame, which the converter does not carry";
    if (!data.empty() && (data.front() == 'R' || data.front() == 'r')) {
        frame.remote = true;
        data.remove_prefix(1);
        if (data.empty())
            return std::nullopt;
        if (data.size() == 1 && data[0] >= '0' && data[0] <= '0' + kMaxDlc) {
            frame.dlc = uint8_t(data[0] - '0');
            return std::nullopt;
        }
        return "the remote frame's length is not 0 to 8";
    }
    int n = 0;
    for (size_t at = 0; at < data.size();) {
        if (data[at] == '.') {
            ++at;
            continue;
        }
        if (n == kMaxDlc)
            return "more than 8 data bytes";
        const int byte = at + 1 < data.size() ? readHexPair(data[at], data[at + 1]) : -1;
        if (byte < 0)
            return "the data are not pairs of hexadecimal digits";
        frame.data[size_t(n++)] = uint8_t(byte);
        at += 2;
    }
    frame.dlc = uint8_t(n);
    return std::nullopt;
}

void readCandump(std::string_view content, LogContent &out)
{
    Collector collect(out);
    forEachLine(content, [&](uint64_t number, std::string_view raw) {
        const std::string_view line = trimmed(raw);
        if (line.empty())
            return;
        std::array<std::string_view, 5> f;
        const size_t n = splitFields(line, f);
        if (n < 3 || n > 4 || f[0].size() < 3 || f[0].front() != '(' || f[0].back() != ')') {
            collect.unreadable(number, "not (time) interface frame [R|T]");
            return;
        }
        FrameRecord frame;
        const std::optional<int64_t> time = readSeconds(f[0].substr(1, f[0].size() - 2));
        if (!time) {
            collect.unreadable(number, "the time does not read");
            return;
        }
        frame.timeUs = *time;
        if (auto why = readCandumpFrame(f[2], frame)) {
            collect.unreadable(number, *why);
            return;
        }
        if (n == 4) {
            if (f[3] == "T")
                frame.dir = Direction::Tx;
            else if (f[3] != "R") {
                collect.unreadable(number, "the direction is not R or T");
                return;
            }
        }
        out.frames.push_back(frame);
    });
}

// "Wed Dec 30 21:41:49.123 2026", with "am"/"pm" after the time or without
// milliseconds too; the local time it names.
std::optional<int64_t> readAscDate(std::string_view text)
{
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    std::array<std::string_view, 7> f;
    const size_t n = splitFields(text, f);
    if (n < 5)
        return std::nullopt;
    int month = -1;
    for (int m = 0; m < 12; ++m)
        if (startsWithNoCase(f[1], kMonths[m]))
            month = m;
    const std::string_view clock = f[3];
    std::string_view half;
    std::string_view year = f[4];
    if (n >= 6 && (startsWithNoCase(f[4], "am") || startsWithNoCase(f[4], "pm"))) {
        half = f[4];
        year = f[5];
    }
    const auto day = readDecimal(f[2]);
    const auto y = readDecimal(year);
    if (month < 0 || !day || !y || clock.size() < 8 || clock[2] != ':' || clock[5] != ':')
        return std::nullopt;
    const auto h = readDecimal(clock.substr(0, 2));
    const auto mi = readDecimal(clock.substr(3, 2));
    const std::optional<int64_t> s = readSeconds(clock.substr(6));
    if (!h || !mi || !s || *h > 23 || *mi > 59 || *y < 1970 || *y > 9999 || *day < 1 || *day > 31)
        return std::nullopt;
    std::tm local{};
    local.tm_year = int(*y) - 1900;
    local.tm_mon = month;
    local.tm_mday = int(*day);
    local.tm_hour = int(*h % 12 + (startsWithNoCase(half, "pm") ? 12 : half.empty() ? *h / 12 * 12 : 0));
    local.tm_min = int(*mi);
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == std::time_t(-1))
        return std::nullopt;
    return int64_t(seconds) * 1'000'000 + *s;
}

void readAsc(std::string_view content, LogContent &out)
{
    Collector collect(out);
    int64_t origin = 0;
    bool hexBase = true;
    bool relative = false;
    int64_t previous = 0;
    forEachLine(content, [&](uint64_t number, std::string_view raw) {
        const std::string_view line = trimmed(raw);
        if (line.empty() || startsWith(line, "//") || startsWithNoCase(line, "begin triggerblock")
            || startsWithNoCase(line, "end triggerblock") || startsWithNoCase(line, "no internal events")
            || startsWithNoCase(line, "internal events"))
            return;
        if (startsWithNoCase(line, "date ")) {
            origin = readAscDate(line.substr(5)).value_or(0);
            return;
        }
        if (startsWithNoCase(line, "base ")) {
            std::array<std::string_view, 4> f;
            const size_t n = splitFields(line, f);
            hexBase = n < 2 || !startsWithNoCase(f[1], "dec");
            relative = n >= 4 && startsWithNoCase(f[3], "relative");
            return;
        }
        std::array<std::string_view, 15> f;
        const size_t n = splitFields(line, f);
        const std::optional<int64_t> t = n > 0 ? readSeconds(f[0]) : std::nullopt;
        if (!t) {
            collect.unreadable(number, "no time at the line's start");
            return;
        }
        if (n >= 3 && (startsWithNoCase(f[2], "start of") || startsWithNoCase(f[1], "start")))
            return;
        if (n >= 2 && startsWithNoCase(f[1], "CANFD")) {
            collect.unreadable(number, "a CAN FD frame, which the converter does not carry");
            return;
        }
        if (n >= 3 && startsWithNoCase(f[2], "ErrorFrame")) {
            collect.unreadable(number, "an error frame");
            return;
        }
        if (n < 5 || !readDecimal(f[1]) || (f[3] != "Rx" && f[3] != "Tx") || (f[4] != "d" && f[4] != "r")) {
            collect.unreadable(number, "not <time> <channel> <id> Rx|Tx d|r <dlc> <bytes>");
            return;
        }
        FrameRecord frame;
        std::string_view idText = f[2];
        const bool extended = !idText.empty() && (idText.back() == 'x' || idText.back() == 'X');
        if (extended)
            idText.remove_suffix(1);
        const std::optional<uint32_t> id = hexBase ? readHexNumber(idText) : readDecimal(idText);
        if (!id || !checkId(frame, *id, extended)) {
            collect.unreadable(number, "the identifier does not read");
            return;
        }
        frame.dir = f[3] == "Tx" ? Direction::Tx : Direction::Rx;
        frame.remote = f[4] == "r";
        const std::optional<uint32_t> dlc = n > 5 ? readHexNumber(f[5]) : std::nullopt;
        if (frame.remote) {
            frame.dlc = dlc && *dlc <= uint32_t(kMaxDlc) ? uint8_t(*dlc) : 0;
        } else {
            if (!dlc || *dlc > uint32_t(kMaxDlc) || n < 6 + *dlc) {
                collect.unreadable(number, "the length is not 0 to 8 or bytes are missing");
                return;
            }
            frame.dlc = uint8_t(*dlc);
            for (size_t i = 0; i < *dlc; ++i) {
                const std::optional<uint32_t> byte = hexBase ? readHexNumber(f[6 + i]) : readDecimal(f[6 + i]);
                if (!byte || *byte > 0xFF) {
                    collect.unreadable(number, "a data byte does not read");
                    return;
                }
                frame.data[i] = uint8_t(*byte);
            }
        }
        previous = relative ? previous + *t : *t;
        frame.timeUs = origin + previous;
        out.frames.push_back(frame);
    });
}

constexpr size_t kMostCsvFields = 16;
using CsvFields = std::array<std::string_view, kMostCsvFields>;

// The fields of one CSV row, blanks around them dropped; quoted fields may
// hold commas and doubled quotes, and are unquoted into scratch. More
// fields than kMostCsvFields count, but only those are kept.
size_t csvFields(std::string_view row, CsvFields &fields, std::string &scratch)
{
    scratch.clear();
    scratch.reserve(row.size()); // the views into it stay valid
    size_t n = 0;
    size_t at = 0;
    for (;;) {
        std::string_view field;
        while (at < row.size() && (row[at] == ' ' || row[at] == '\t'))
            ++at;
        if (at < row.size() && row[at] == '"') {
            const size_t begin = scratch.size();
            for (++at; at < row.size(); ++at) {
                if (row[at] == '"' && at + 1 < row.size() && row[at + 1] == '"')
                    scratch += row[++at];
                else if (row[at] == '"')
                    break;
                else
                    scratch += row[at];
            }
            field = std::string_view(scratch).substr(begin);
            at = std::min(row.find(',', at), row.size());
        } else {
            const size_t end = std::min(row.find(',', at), row.size());
            field = trimmed(row.substr(at, end - at));
            at = end;
        }
        if (n < kMostCsvFields)
            fields[n] = field;
        ++n;
        if (at >= row.size())
            return n;
        ++at; // the comma
    }
}

std::optional<bool> readFlag(std::string_view text)
{
    if (text == "0")
        return false;
    if (text == "1")
        return true;
    return std::nullopt;
}

void readCsv(std::string_view content, LogContent &out)
{
    Collector collect(out);
    CsvFields f;
    std::string scratch;
    forEachLine(content, [&](uint64_t number, std::string_view raw) {
        if (number == 1 || trimmed(raw).empty())
            return;
        const size_t fieldCount = std::min(csvFields(raw, f, scratch), kMostCsvFields);
        if (fieldCount < 6) {
            collect.unreadable(number, "fewer than 6 fields");
            return;
        }
        FrameRecord frame;
        const std::optional<int64_t> time = readSeconds(f[0]);
        std::string_view idText = f[2];
        if (startsWithNoCase(idText, "0x"))
            idText.remove_prefix(2);
        const std::optional<uint32_t> id = readHexNumber(idText);
        const std::optional<bool> ext = readFlag(f[3]);
        const std::optional<bool> rtr = readFlag(f[4]);
        const std::optional<uint32_t> dlc = readDecimal(f[5]);
        if (!time || (f[1] != "Rx" && f[1] != "Tx") || !id || !ext || !rtr || !dlc || *dlc > uint32_t(kMaxDlc)
            || !checkId(frame, *id, *ext)) {
            collect.unreadable(number, "a field does not read");
            return;
        }
        frame.timeUs = *time;
        frame.dir = f[1] == "Tx" ? Direction::Tx : Direction::Rx;
        frame.remote = *rtr;
        frame.dlc = uint8_t(*dlc);
        if (!frame.remote) {
            if (fieldCount < 6 + *dlc) {
                collect.unreadable(number, "data bytes are missing");
                return;
            }
            for (size_t i = 0; i < *dlc; ++i) {
                const std::string_view b = f[6 + i];
                const int byte = b.size() == 2 ? readHexPair(b[0], b[1]) : -1;
                if (byte < 0) {
                    collect.unreadable(number, "a data byte is not two hexadecimal digits");
                    return;
                }
                frame.data[i] = uint8_t(byte);
            }
        }
        out.frames.push_back(frame);
    });
}

struct ListEntry {
    std::string_view line;
    std::optional<int64_t> stamp;
};

// A List2 entry: the line, and the stamp the list put after it when it had one.
ListEntry splitStamp(std::string_view entry)
{
    const size_t gap = entry.rfind("   ");
    if (gap == std::string_view::npos)
        return {entry, std::nullopt};
    const std::string_view stamp = entry.substr(gap + 3);
    if (stamp == kNoOriginStamp)
        return {entry.substr(0, gap), std::nullopt};
    std::optional<int64_t> seconds = readSeconds(stamp, '.');
    if (!seconds)
        seconds = readSeconds(stamp, ',');
    if (!seconds)
        return {entry, std::nullopt};
    return {entry.substr(0, gap), seconds};
}

void readList(std::string_view content, ListOrder order, LogContent &out)
{
    const std::vector<std::string_view> lines = splitListLines(content);
    std::vector<ListEntry> entries;
    entries.reserve(lines.size());
    uint64_t rising = 0;
    uint64_t falling = 0;
    std::optional<int64_t> last;
    for (const std::string_view line : lines) {
        entries.push_back(splitStamp(line));
        if (const auto stamp = entries.back().stamp) {
            if (last && *stamp > *last)
                ++rising;
            else if (last && *stamp < *last)
                ++falling;
            last = stamp;
        }
    }
    out.readBottomUp = order == ListOrder::BottomFirst || (order == ListOrder::ByStamps && falling > rising);
    out.timed = last.has_value();
    // Stamps start again at each opening of the port: a step back is taken
    // as no time at all between the two lines.
    int64_t time = 0;
    std::optional<int64_t> previous;
    const size_t count = entries.size();
    for (size_t k = 0; k < count; ++k) {
        const size_t i = out.readBottomUp ? count - 1 - k : k;
        const ListEntry &entry = entries[i];
        if (entry.stamp) {
            if (previous && *entry.stamp > *previous)
                time += *entry.stamp - *previous;
            else if (!previous)
                time = *entry.stamp;
            previous = entry.stamp;
        }
        const LineReading reading = readFrameLine(entry.line);
        if (!isFrame(reading.verdict)) {
            ++out.noFrameLines;
            continue;
        }
        if (reading.verdict == LineVerdict::NineCut)
            ++out.nineCut;
        FrameRecord frame;
        static_cast<LineFrame &>(frame) = reading.frame;
        frame.timeUs = out.timed ? time : 0;
        out.frames.push_back(frame);
    }
}

} // namespace

std::vector<std::string_view> splitListLines(std::string_view content)
{
    std::vector<std::string_view> lines;
    const auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    for (size_t pos = 0; pos < content.size();) {
        size_t close = std::string_view::npos;
        if (content[pos] == '"') {
            for (size_t i = pos + 1; i < content.size(); ++i) {
                if (content[i] == '"' && (i + 1 == content.size() || isLineEnd(content[i + 1]))) {
                    close = i;
                    break;
                }
                if (content[i] == '\r')
                    break;
            }
        }
        size_t end;
        if (close != std::string_view::npos) {
            lines.push_back(content.substr(pos + 1, close - pos - 1));
            end = close + 1;
        } else {
            end = std::min(content.find_first_of("\r\n", pos), content.size());
            lines.push_back(content.substr(pos, end - pos));
        }
        pos = end;
        if (pos < content.size())
            pos += content[pos] == '\r' && pos + 1 < content.size() && content[pos + 1] == '\n' ? 2 : 1;
    }
    return lines;
}

std::optional<LogFormat> detectFormat(std::string_view content)
{
    if (startsWith(content, "\xEF\xBB\xBF"))
        content.remove_prefix(3);
    std::string_view first;
    forEachLine(content.substr(0, 64 * 1024), [&](uint64_t, std::string_view line) {
        if (first.empty())
            first = trimmed(line);
    });
    if (first.empty())
        return std::nullopt;
    if (first.front() == '(')
        return LogFormat::Candump;
    if (startsWith(first, LogWriter::kCsvHeader.substr(0, 11)))
        return LogFormat::Csv;
    if (first.front() == '"')
        return LogFormat::Lines;
    if (startsWithNoCase(first, "date ") || startsWithNoCase(first, "base ") || startsWith(first, "//")
        || startsWithNoCase(first, "no internal events") || startsWithNoCase(first, "begin triggerblock"))
        return LogFormat::Asc;
    return std::nullopt;
}

LogContent readLog(std::string_view content, ListOrder order)
{
    LogContent out;
    if (startsWith(content, "\xEF\xBB\xBF"))
        content.remove_prefix(3);
    out.format = detectFormat(content);
    if (!out.format) {
        out.error = "it is none of the formats read here (candump log, ASC, CSV, saved List2)";
        return out;
    }
    switch (*out.format) {
    case LogFormat::Candump: readCandump(content, out); break;
    case LogFormat::Asc: readAsc(content, out); break;
    case LogFormat::Csv: readCsv(content, out); break;
    case LogFormat::Lines: readList(content, order, out); break;
    }
    if (out.frames.empty())
        out.error = out.unreadableCount > 0 ? "none of its lines could be read as a frame" : "it holds no frames";
    return out;
}

} // namespace orvessa
