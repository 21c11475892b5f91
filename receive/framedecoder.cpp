#include "receive/framedecoder.h"

#include "common/hex.h"
#include "common/lineformat.h"

namespace orvessa {

bool decodeFrameLine(std::string_view line, DecodedFrame &frame)
{
    if (line.empty())
        return false;
    const auto kind = frameKind(line.front());
    if (!kind)
        return false;
    frame.frameFormat = kind->extended ? 1 : 0;
    frame.rtrFlag = kind->remote ? 1 : 0;
    if (auto id = normaliseHex(line.substr(kIdPos, idDigits(kind->extended))))
        frame.idText = std::move(*id);
    const size_t at = dlcPos(kind->extended);
    if (at < line.size() && line[at] >= '0' && line[at] <= '0' + kMaxLengthDigit)
        frame.dlc = int16_t(line[at] - '0');
    return true;
}

} // namespace orvessa
