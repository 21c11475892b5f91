#include "bus/busframe.h"

#include "common/lineformat.h"

namespace orvessa {

namespace {

constexpr std::array<int8_t, 256> makeHexValues()
{
    std::array<int8_t, 256> values{};
    for (int c = 0; c < 256; ++c)
        values[size_t(c)] = -1;
    for (int c = '0'; c <= '9'; ++c)
        values[size_t(c)] = int8_t(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        values[size_t(c)] = int8_t(c - 'A' + 10);
        values[size_t(c - 'A' + 'a')] = int8_t(c - 'A' + 10);
    }
    return values;
}
constexpr std::array<int8_t, 256> kHexValues = makeHexValues();

int hexValue(char c) { return kHexValues[uint8_t(c)]; }

} // namespace

std::optional<BusFrame> readBusFrame(std::string_view line)
{
    if (line.empty())
        return std::nullopt;
    const std::optional<FrameKind> kind = frameKind(line[0]);
    if (!kind)
        return std::nullopt;
    BusFrame frame;
    frame.extended = kind->extended;
    frame.remote = kind->remote;
    const size_t digits = idDigits(kind->extended);
    if (line.size() < dlcPos(kind->extended) + 1)
        return std::nullopt;
    uint32_t id = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int v = hexValue(line[kIdPos + i]);
        if (v < 0)
            return std::nullopt;
        id = id << 4 | uint32_t(v);
    }
    if (id > maxId(kind->extended))
        return std::nullopt;
    frame.id = id;
    const char dlc = line[dlcPos(kind->extended)];
    if (dlc < '0' || dlc > '0' + kMaxLengthDigit)
        return std::nullopt;
    frame.dlc = uint8_t(dlc - '0');
    if (frame.remote)
        return frame;
    frame.size = frame.dlc > kMaxDlc ? uint8_t(kMaxDlc) : frame.dlc;
    const size_t first = firstDataPos(kind->extended);
    if (line.size() < first + kByteDigits * frame.size)
        return std::nullopt;
    for (size_t b = 0; b < frame.size; ++b) {
        const int high = hexValue(line[first + 2 * b]);
        const int low = hexValue(line[first + 2 * b + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        frame.data[b] = uint8_t(high << 4 | low);
    }
    return frame;
}

} // namespace orvessa
