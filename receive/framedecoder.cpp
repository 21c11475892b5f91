/*
 * Reads a frame line by position: its first character gives the kind, which sets the identifier's
 * width and where the length digit lies. Fields go straight into a frame that outlives the line.
 */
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
    // normaliseHex, written into the frame's own text. A field cut short by
    // the line's end is the rare case.
    const std::string_view idField = line.substr(kIdPos, idDigits(kind->extended));
    // A field of either full width takes a fixed-length reader; one cut short goes to readHex.
    const std::optional<uint32_t> id = idField.size() == kStandardIdDigits   ? readHexDigits<kStandardIdDigits>(idField.data())
                                       : idField.size() == kExtendedIdDigits ? readHexDigits<kExtendedIdDigits>(idField.data())
                                                                             : readHex(idField);
    if (id) {
        // Eight digits hold any 32-bit identifier. The text is written backwards from the end, so
        // begin marks its first digit.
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
