/*
 * Turns a line the frame rule has already read into the overview's frame, or into nothing when the
 * verdict is no frame; the text form reads the line first and then takes the same path.
 */
#include "bus/busframe.h"

#include "common/framerule.h"

namespace orvessa {

std::optional<BusFrame> readBusFrame(std::string_view line)
{
    return busFrameOf(readFrameLine(line));
}

std::optional<BusFrame> busFrameOf(const LineReading &reading)
{
    if (!isFrame(reading.verdict))
        return std::nullopt;
    const LineFrame &read = reading.frame;
    BusFrame frame;
    frame.id = read.id;
    frame.extended = read.extended;
    frame.remote = read.remote;
    // The overview shows the length digit as it came, 9 included.
    frame.dlc = reading.verdict == LineVerdict::NineCut ? uint8_t(kMaxLengthDigit) : read.dlc;
    // A remote frame keeps its length digit in dlc but carries no bytes: digit 4 gives dlc 4 and
    // size 0.
    frame.size = read.remote ? 0 : read.dlc;
    frame.data = read.data;
    return frame;
}

} // namespace orvessa
