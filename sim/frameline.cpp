#include "sim/frameline.h"

#include "common/hex.h"

#include <algorithm>

namespace orvessa::sim {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

std::optional<uint32_t> readHexField(std::string_view digits)
{
    uint32_t value = 0;
    for (const char c : digits) {
        const int v = hexDigitValue(c);
        if (v < 0)
            return std::nullopt;
        value = value * 16 + uint32_t(v);
    }
    return value;
}

void appendHex(std::string &out, uint32_t value, int width)
{
    for (int shift = (width - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(kDigits[(value >> shift) & 0xF]);
}

} // namespace

bool CanFrame::operator==(const CanFrame &other) const
{
    if (extended != other.extended || remote != other.remote || id != other.id || dlc != other.dlc)
        return false;
    return remote || std::equal(data.begin(), data.begin() + dlc, other.data.begin());
}

std::string formatFrameLine(const CanFrame &frame)
{
    const uint8_t dlc = std::min(frame.dlc, kMaxDlc);
    std::string line;
    line.reserve(1 + 8 + 1 + 2 * kMaxDlc);
    line.push_back(frame.letter());
    if (frame.extended)
        appendHex(line, frame.id & kMaxExtendedId, 8);
    else
        appendHex(line, frame.id & kMaxStandardId, 3);
    line.push_back(char('0' + dlc));
    if (!frame.remote) {
        for (int i = 0; i < dlc; ++i)
            appendHex(line, frame.data[size_t(i)], 2);
    }
    return line;
}

std::optional<CanFrame> parseFrameLine(std::string_view line)
{
    if (line.empty())
        return std::nullopt;
    CanFrame frame;
    switch (line.front()) {
    case 't': break;
    case 'T': frame.remote = true; break;
    case 'e': frame.extended = true; break;
    case 'E': frame.extended = frame.remote = true; break;
    default: return std::nullopt;
    }
    const size_t idWidth = frame.extended ? 8 : 3;
    if (line.size() < 1 + idWidth + 1)
        return std::nullopt;
    const auto id = readHexField(line.substr(1, idWidth));
    if (!id || *id > (frame.extended ? kMaxExtendedId : kMaxStandardId))
        return std::nullopt;
    frame.id = *id;
    const char dlc = line[1 + idWidth];
    if (dlc < '0' || dlc > char('0' + kMaxDlc))
        return std::nullopt;
    frame.dlc = uint8_t(dlc - '0');
    const std::string_view rest = line.substr(2 + idWidth);
    if (rest.size() != (frame.remote ? 0u : 2u * frame.dlc))
        return std::nullopt;
    for (size_t i = 0; i < rest.size() / 2; ++i) {
        const auto byte = readHexField(rest.substr(2 * i, 2));
        if (!byte)
            return std::nullopt;
        frame.data[i] = uint8_t(*byte);
    }
    return frame;
}

} // namespace orvessa::sim
