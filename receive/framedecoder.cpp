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
    // normaliseHex, written into the frame's own text.
    if (const auto id = readHex(line.substr(kIdPos, idDigits(kind->extended)))) {
        char digits[8];
        char *const end = digits + sizeof digits;
        const char *const begin = writeHex(*id, end);
        frame.idText.assign(begin, size_t(end - begin));
    }
    const size_t at = dlcPos(kind->extended);
    if (at < line.size() && line[at] >= '0' && line[at] <= '0' + kMaxLengthDigit)
        frame.dlc = int16_t(line[at] - '0');
    return true;
}

} // namespace orvessa
