#include "logs/logreader.h"

#include "logs/logwriter.h"
#include "logs/readsupport.h"

namespace orvessa {

using namespace logread;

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

LogContent readLog(std::string_view content, ListOrder order, ReadWatch *watch)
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
    case LogFormat::Candump: readCandump(content, out, watch); break;
    case LogFormat::Asc: readAsc(content, out, watch); break;
    case LogFormat::Csv: readCsv(content, out, watch); break;
    case LogFormat::Lines: readList(content, order, out, watch); break;
    }
    if (calledOff(watch, content.size())) {
        out.frames = {};
        out.error = std::string(kReadCalledOff);
        return out;
    }
    if (out.frames.empty())
        out.error = out.unreadableCount > 0 ? "none of its lines could be read as a frame" : "it holds no frames";
    return out;
}

} // namespace orvessa
