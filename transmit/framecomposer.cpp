/*
 * Builds a frame's line as letter, identifier, DLC and data bytes, where the letter is worked out
 * apart by framePrefix and passed in, so the caller must renew it when Mode or RTR changes.
 */
#include "transmit/framecomposer.h"

#include "common/lineformat.h"
#include "common/numbers.h"

namespace orvessa {

namespace {

// text filled with '0' on the left up to width, or cut to its last width characters.
std::string fitRight(std::string_view text, size_t width)
{
    if (text.size() >= width)
        return std::string(text.substr(text.size() - width));
    return std::string(width - text.size(), '0').append(text);
}

} // namespace

char framePrefix(std::string_view mode, std::string_view rtr)
{
    return frameLetter(lenientReading(mode) == 1, lenientReading(rtr) != 0);
}

std::optional<std::string> composeFieldLine(const FieldTexts &fields, char prefix)
{
    const auto mode = strictReading(fields[kModeField]);
    const auto rtr = strictReading(fields[kRtrField]);
    if (!mode || !rtr)
        return std::nullopt;

    std::string line(1, prefix);
    line += fitRight(fields[kIdField], idDigits(*mode != 0));
    line += fields[kDlcField];
    // A remote frame ends with its DLC text, taken as typed; no data follows.
    if (*rtr != 0)
        return line;

    const auto dlc = strictWholeNumber(fields[kDlcField]);
    if (!dlc || *dlc > kMaxDlc)
        return std::nullopt;
    // DLC 2 appends fields 4 and 5; the upper limit checked above keeps the index inside the
    // array.
    for (int64_t i = 0; i < *dlc; ++i)
        line += fitRight(fields[size_t(kFirstDataField + i)], kByteDigits);
    return line;
}

} // namespace orvessa
