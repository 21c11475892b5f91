/*
 * Filters what is typed into the frame fields and tidies a field's text once it is left. Typed
 * text passes through filterTyped, which puts each character to filterKey, while normaliseOnLeave
 * picks a rule by field index. Nothing is changed in place: the caller gets back a LeaveChange to
 * apply. The padding rules need ZeroPad::fill to have run, since unfilled entries add no zeros.
 */
#include "transmit/fieldrules.h"

#include "common/hex.h"
#include "common/keys.h"
#include "common/lineformat.h"
#include "common/numbers.h"

#include <QList>

namespace orvessa {

namespace {

bool inRange(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

LeaveChange leaveIdField(const FieldTexts &fields, const ZeroPad &zeroPad)
{
    std::string id = fields[kIdField];
    const double mode = lenientReading(fields[kModeField]);
    // Any other Mode leaves the identifier as typed, neither capped nor padded.
    if (mode == 0 || mode == 1) {
        const bool extended = mode == 1;
        if (lenientHexReading(id) > maxId(extended))
            id = toHex(maxId(extended));
        id = zeroPad.apply(id, idDigits(extended));
    }
    return {kIdField, id, std::nullopt};
}

LeaveChange leaveModeField(const FieldTexts &fields, const ZeroPad &zeroPad)
{
    const std::string &id = fields[kIdField];
    if (lenientReading(fields[kModeField]) == 1)
        return {kIdField, zeroPad.apply(id, kExtendedIdDigits), int(kExtendedIdDigits)};
    // An identifier too long for the standard width keeps its rightmost, lowest digits.
    const std::string_view tail = id.size() > kStandardIdDigits
        ? std::string_view(id).substr(id.size() - kStandardIdDigits)
        : std::string_view(id);
    return {kIdField, zeroPad.apply(tail, kStandardIdDigits), int(kStandardIdDigits)};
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
    // The gap picks the entry: "A" at width 3 takes entry 2 and gives "00A". The gap must stay
    // within the array.
    return m_entries[width - text.size()] + std::string(text);
}

char32_t filterKey(int index, char32_t code)
{
    if (isEditKey(code))
        return code;
    switch (index) {
    case kModeField:
    case kRtrField:
        return inRange(code, U'0', U'1') ? code : 0;
    case kDlcField:
        return inRange(code, U'0', U'0' + kMaxDlc) ? code : 0;
    default:
        return hexDigitKey(code);
    }
}

TypedText filterTyped(int index, const QString &typed)
{
    TypedText result;
    // Going by code points keeps a surrogate pair together, so it is judged as one character.
    // Typing "102" into Mode yields "10" with refused set.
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
        return {index, zeroPad.apply(fields[size_t(index)], kByteDigits), std::nullopt};
    // An index outside the fields gives field -1 and no text.
    return {};
}

} // namespace orvessa
