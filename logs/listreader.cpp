#include "logs/readsupport.h"

#include "common/elapsedstamp.h"

namespace orvessa::logread {

namespace {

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

} // namespace

void readList(std::string_view content, ListOrder order, LogContent &out, ReadWatch *watch)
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
        // The lines were cut already; what is left is counted in lines.
        if ((k & 0xFFF) == 0 && calledOff(watch, size_t(double(content.size()) * double(k) / double(count))))
            return;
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

} // namespace orvessa::logread

namespace orvessa {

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

} // namespace orvessa
