/*
 * Converts between CanFrame values and the text lines that carry them on the wire. Both directions
 * take positions and widths from the same helpers, so they agree on the layout. Formatting masks
 * or caps values that don't fit, while parsing refuses a line at the first mismatch.
 */
#include "sim/frameline.h"

#include "common/hex.h"

#include <algorithm>

namespace orvessa::sim {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Takes the most significant digit first: "1A" gives 1, then 1 * 16 + 10 = 26. More than eight
// digits would overflow the result.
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

// Pads with zeros to the width: 0x1A at width 3 shifts by 8, 4 and 0 and gives "01A".
void appendHex(std::string &out, uint32_t value, size_t width)
{
    for (int shift = int(width - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(kDigits[(value >> shift) & 0xF]);
}

} // namespace

bool CanFrame::operator==(const CanFrame &other) const
{
    if (extended != other.extended || remote != other.remote || id != other.id || dlc != other.dlc)
        return false;
    // Data bytes beyond the DLC don't count, nor does any data of a remote frame.
    return remote || std::equal(data.begin(), data.begin() + dlc, other.data.begin());
}

std::string formatFrameLine(const CanFrame &frame)
{
    const uint8_t dlc = std::min(frame.dlc, uint8_t(kMaxDlc));
    std::string line;
    line.reserve(kLongestFrameLine);
    line.push_back(frame.letter());
    appendHex(line, frame.id & maxId(frame.extended), idDigits(frame.extended));
    line.push_back(char('0' + dlc));
    if (!frame.remote) {
        for (int i = 0; i < dlc; ++i)
            appendHex(line, frame.data[size_t(i)], kByteDigits);
    }
    return line;
}

std::optional<CanFrame> parseFrameLine(std::string_view line)
{
    if (line.empty())
        return std::nullopt;
    const auto kind = frameKind(line.front());
    if (!kind)
        return std::nullopt;
    CanFrame frame;
    frame.extended = kind->extended;
    frame.remote = kind->remote;
    // Ensures that the identifier and DLC positions exist before they are read below.
    if (line.size() < firstDataPos(frame.extended))
        return std::nullopt;
    const auto id = readHexField(line.substr(kIdPos, idDigits(frame.extended)));
    if (!id || *id > maxId(frame.extended))
        return std::nullopt;
    frame.id = *id;
    const char dlc = line[dlcPos(frame.extended)];
    if (dlc < '0' || dlc > char('0' + kMaxDlc))
        return std::nullopt;
    frame.dlc = uint8_t(dlc - '0');
    const std::string_view rest = line.substr(firstDataPos(frame.extended));
    // A data frame with DLC 2 needs exactly four more characters; a remote frame needs none,
    // whatever its DLC.
    if (rest.size() != (frame.remote ? 0u : kByteDigits * frame.dlc))
        return std::nullopt;
    for (size_t i = 0; i < rest.size() / kByteDigits; ++i) {
        const auto byte = readHexField(rest.substr(kByteDigits * i, kByteDigits));
        if (!byte)
            return std::nullopt;
        frame.data[i] = uint8_t(*byte);
    }
    return frame;
}

} // namespace orvessa::sim
