#include "logs/readsupport.h"

namespace orvessa::logread {

namespace {

// "123#11223344", "12345678#R", "123#R8", "123#11.22.33".
std::optional<std::string> readCandumpFrame(std::string_view text, FrameRecord &frame)
{
    const size_t hash = text.find('#');
    if (hash == std::string_view::npos)
        return "no '#' between identifier and data";
    const std::string_view idText = text.substr(0, hash);
    const std::optional<uint32_t> id = readHex(idText);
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

} // namespace

void readCandump(std::string_view content, LogContent &out, ReadWatch *watch)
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
    }, watch);
}

} // namespace orvessa::logread
