#include "logs/readsupport.h"

namespace orvessa::logread {

namespace {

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

} // namespace

void readCsv(std::string_view content, LogContent &out, ReadWatch *watch)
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
        const std::optional<uint32_t> id = readHex(idText);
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
    }, watch);
}

} // namespace orvessa::logread
