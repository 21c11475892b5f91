#include "receive/framedecoder.h"

#include "common/hex.h"

namespace orvessa {

namespace {

constexpr size_t kStandardIdDigits = 3;
constexpr size_t kExtendedIdDigits = 8;

} // namespace

bool decodeFrameLine(std::string_view line, DecodedFrame &frame)
{
    if (line.empty())
        return false;
    switch (line.front()) {
    case 't': frame.frameFormat = 0; frame.rtrFlag = 0; break;
    case 'T': frame.frameFormat = 0; frame.rtrFlag = 1; break;
    case 'e': frame.frameFormat = 1; frame.rtrFlag = 0; break;
    case 'E': frame.frameFormat = 1; frame.rtrFlag = 1; break;
    default: return false;
    }
    const size_t idDigits = frame.frameFormat == 0 ? kStandardIdDigits : kExtendedIdDigits;
    if (auto id = normaliseHex(line.substr(1, idDigits)))
        frame.idText = std::move(*id);
    const size_t dlcPos = 1 + idDigits;
    if (dlcPos < line.size() && line[dlcPos] >= '0' && line[dlcPos] <= '9')
        frame.dlc = int16_t(line[dlcPos] - '0');
    return true;
}

} // namespace orvessa
