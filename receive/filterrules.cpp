/*
 * Reduces the check boxes to one mode number and judges identifiers by it, and answers key presses
 * and focus changes in the filter boxes.
 */
#include "receive/filterrules.h"

#include "common/hex.h"
#include "common/keys.h"

namespace orvessa {

namespace {

// A failed reading of the box counts as a match.
bool boxMatches(const std::string &boxText, std::string_view idText)
{
    // The comparison is of text, so the box is first brought to the normalised form that idText
    // already has.
    const auto wanted = normaliseHex(boxText);
    return !wanted || *wanted == idText;
}

} // namespace

int filterMode(const FilterSettings &filter)
{
    // Tested first, so allId wins even while identifier boxes are checked.
    if (filter.allId)
        return 1;
    if (filter.idChecked[0] && filter.idChecked[1])
        return 2;
    if (filter.idChecked[0])
        return 3;
    if (filter.idChecked[1])
        return 4;
    return kFilterOff;
}

bool filterAccepts(const FilterSettings &filter, int mode, std::string_view idText)
{
    switch (mode) {
    case 1: return true;
    // One unreadable box is enough here to accept every frame, whatever the other box holds.
    case 2: return boxMatches(filter.idText[0], idText) || boxMatches(filter.idText[1], idText);
    case 3: return boxMatches(filter.idText[0], idText);
    case 4: return boxMatches(filter.idText[1], idText);
    default: return false;
    }
}

KeyVerdict filterIdKeyPress(int keyCode)
{
    // A negative code becomes one above every key, so it is refused.
    const auto code = char32_t(keyCode);
    if (isEditKey(code))
        return {keyCode, false};
    // The key kept is the one hexDigitKey returns, not the code typed; 0 means no digit.
    if (const char32_t digit = hexDigitKey(code))
        return {int(digit), false};
    return {0, true};
}

TextSelection filterIdGotFocus(int textLength)
{
    return {0, textLength};
}

void allIdGotFocus(FilterSettings &filter)
{
    filter.idChecked = {false, false};
}

void idCheckGotFocus(FilterSettings &filter)
{
    filter.allId = false;
}

} // namespace orvessa
