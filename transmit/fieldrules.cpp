#include "transmit/fieldrules.h"

#include "common/hex.h"
#include "common/numbers.h"

#include <QList>

namespace orvessa {

namespace {

constexpr uint64_t kStandardIdLimit = 0x7FF;
constexpr uint64_t kExtendedIdLimit = 0x1FFFFFFF;
constexpr size_t kStandardIdWidth = 3;
constexpr size_t kExtendedIdWidth = 8;

constexpr char32_t kBackspace = 8;
constexpr char32_t kEnter = 13;

bool inRange(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

LeaveChange leaveIdField(const FieldTexts &fields, const ZeroPad &zeroPad)
{
    std::string id = fields[kIdField];
    const double mode = lenientReading(fields[kModeField]);
    if (mode == 0) {
        if (lenientHexReading(id) > kStandardIdLimit)
            id = toHex(uint32_t(kStandardIdLimit));
        id = zeroPad.apply(id, kStandardIdWidth);
    } else if (mode == 1) {
        if (lenientHexReading(id) > kExtendedIdLimit)
            id = toHex(uint32_t(kExtendedIdLimit));
        id = zeroPad.apply(id, kExtendedIdWidth);
    }
    return {kIdField, id, std::nullopt};
}

LeaveChange leaveModeField(const FieldTexts &fields, const ZeroPad &zeroPad)
{
    const std::string &id = fields[kIdField];
    if (lenientReading(fields[kModeField]) == 1)
        return {kIdField, zeroPad.apply(id, kExtendedIdWidth), int(kExtendedIdWidth)};
    const std::string_view tail = id.size() > kStandardIdWidth
        ? std::string_view(id).substr(id.size() - kStandardIdWidth)
        : std::string_view(id);
    return {kIdField, zeroPad.apply(tail, kStandardIdWidth), int(kStandardIdWidth)};
}

} // namespace

void ZeroPad::fill()
{
    for (size_t k = 0; k + 1 < m_entries.size(); ++k)
        m_entries[k] = std::string(k, '0');
    m_entries.back().clear();
}

std::string ZeroPad::apply(std::string_view text, size_t width) const
{
    if (text.size() >= width)
        return std::string(text);
    return m_entries[width - text.size()] + std::string(text);
}

char32_t filterKey(int index, char32_t code)
{
    if (code == kBackspace || code == kEnter)
        return code;
    switch (index) {
    case kModeField:
    case kRtrField:
        return inRange(code, U'0', U'1') ? code : 0;
    case kDlcField:
        return inRange(code, U'0', U'8') ? code : 0;
    default:
        if (inRange(code, U'a', U'f'))
            return code - U'a' + U'A';
        return inRange(code, U'0', U'9') || inRange(code, U'A', U'F') ? code : 0;
    }
}

TypedText filterTyped(int index, const QString &typed)
{
    TypedText result;
    for (const uint code : typed.toUcs4()) {
        const char32_t passed = filterKey(index, code);
        if (passed == 0)
            result.refused = true;
        else
            result.text.append(QString::fromUcs4(&passed, 1));
    }
    return result;
}

LeaveChange normaliseOnLeave(int index, const FieldTexts &fields, const ZeroPad &zeroPad)
{
    if (index == kIdField)
        return leaveIdField(fields, zeroPad);
    if (index == kModeField)
        return leaveModeField(fields, zeroPad);
    if (index == kRtrField || index == kDlcField)
        return {index, fields[size_t(index)].empty() ? "0" : fields[size_t(index)], std::nullopt};
    if (index >= kFirstDataField && index < kFieldCount)
        return {index, zeroPad.apply(fields[size_t(index)], 2), std::nullopt};
    return {};
}

} // namespace orvessa
