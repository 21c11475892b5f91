// The log readers and the frame rule.
//
// Input: a first byte that picks the order a saved list is read in, then
// the file's bytes.
#include "common/framerule.h"
#include "fuzz/fuzzsupport.h"
#include "logs/logreader.h"
#include "logs/logwriter.h"
#include "tests/support/logframes.h"

#include <algorithm>

using namespace orvessa;
using orvessa::fuzz::printable;

namespace {

bool inRange(const FrameRecord &f)
{
    return f.dlc <= kMaxDlc && f.id <= maxId(f.extended) && (!f.remote || f.data == std::array<uint8_t, 8>{});
}

// What the lines format keeps of a frame: no time, no direction.
FrameRecord asLine(FrameRecord f)
{
    f.timeUs = 0;
    f.dir = Direction::Rx;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    orvessa::fuzz::FuzzInput input(data, size);
    const auto order = ListOrder(input.byte() % 3);
    const std::string_view file = input.bytes(size);

    const LogContent content = readLog(file, order);
    FUZZ_CHECK(content.frames.empty() == !content.error.empty(), printable(file));
    FUZZ_CHECK(content.unreadable.size() == std::min<uint64_t>(content.unreadableCount, LogContent::kMostReported),
               printable(file));
    for (size_t i = 1; i < content.unreadable.size(); ++i)
        FUZZ_CHECK(content.unreadable[i - 1].number < content.unreadable[i].number, printable(file));
    for (const FrameRecord &frame : content.frames)
        FUZZ_CHECK(inRange(frame), printable(file));

    // Every frame read is written and read back as it was: the candump log
    // and the CSV to the microsecond, the ASC from its first frame, the
    // lines without times.
    if (!content.frames.empty() && content.frames.size() <= 200) {
        for (const LogFormat format : {LogFormat::Candump, LogFormat::Csv, LogFormat::Asc, LogFormat::Lines}) {
            const LogContent again = readLog(testlogs::writtenLog(format, content.frames));
            FUZZ_CHECK(again.unreadableCount == 0 && again.frames.size() == content.frames.size(), printable(file));
            for (size_t i = 0; i < content.frames.size(); ++i) {
                FrameRecord want = content.frames[i];
                FrameRecord got = again.frames[i];
                if (format == LogFormat::Asc) {
                    want.timeUs -= content.frames.front().timeUs;
                    got.timeUs -= again.frames.front().timeUs;
                } else if (format == LogFormat::Lines) {
                    want = asLine(want);
                    got = asLine(got);
                }
                FUZZ_CHECK(got == want, printable(file));
            }
        }
    }

    // The frame rule on each line: what it reads as a frame it writes as a
    // line that reads the same.
    for (const std::string_view line : splitListLines(file.substr(0, 4096))) {
        const LineReading reading = readFrameLine(line);
        if (!isFrame(reading.verdict))
            continue;
        std::array<char, kLongestFrameLine> buffer;
        const LineReading again = readFrameLine(writeFrameLine(reading.frame, buffer));
        FUZZ_CHECK(again.verdict == LineVerdict::Frame && again.frame == reading.frame, printable(line));
    }
    return 0;
}
