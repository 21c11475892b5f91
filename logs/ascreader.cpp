#include "logs/readsupport.h"

#include <ctime>

namespace orvessa::logread {

namespace {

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

} // namespace

void readAsc(std::string_view content, LogContent &out, ReadWatch *watch)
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
        const std::optional<uint32_t> id = hexBase ? readHex(idText) : readDecimal(idText);
        if (!id || !checkId(frame, *id, extended)) {
            collect.unreadable(number, "the identifier does not read");
            return;
        }
        frame.dir = f[3] == "Tx" ? Direction::Tx : Direction::Rx;
        frame.remote = f[4] == "r";
        const std::optional<uint32_t> dlc = n > 5 ? readHex(f[5]) : std::nullopt;
        if (frame.remote) {
            frame.dlc = dlc && *dlc <= uint32_t(kMaxDlc) ? uint8_t(*dlc) : 0;
        } else {
            if (!dlc || *dlc > uint32_t(kMaxDlc) || n < 6 + *dlc) {
                collect.unreadable(number, "the length is not 0 to 8 or bytes are missing");
                return;
            }
            frame.dlc = uint8_t(*dlc);
            for (size_t i = 0; i < *dlc; ++i) {
                const std::optional<uint32_t> byte = hexBase ? readHex(f[6 + i]) : readDecimal(f[6 + i]);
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
    }, watch);
}

} // namespace orvessa::logread
