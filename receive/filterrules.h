#pragma once

#include "receive/receiveoptions.h"

#include <string_view>

namespace orvessa {

// No filter box is checked: lines are not looked at.
inline constexpr int kFilterOff = 0;

// FilterMode from the check boxes, tested in this order: 1 all identifiers,
// 2 both boxes, 3 box 0, 4 box 1; kFilterOff when none is checked.
int filterMode(const FilterSettings &filter);

// The verdict for a decoded identifier (normalised hexadecimal, possibly
// empty). A box whose text is no hexadecimal number lets every frame through.
bool filterAccepts(const FilterSettings &filter, int mode, std::string_view idText);

// KeyPress of CANIdTxt(k): the code to keep (0 discards the key) and whether to beep.
struct KeyVerdict {
    int code;
    bool beep;
};
KeyVerdict filterIdKeyPress(int keyCode);

// GotFocus of CANIdTxt(k): the selection that covers the whole text.
struct TextSelection {
    int start;
    int length;
};
TextSelection filterIdGotFocus(int textLength);

// GotFocus of chkAllId: both identifier boxes are unchecked.
void allIdGotFocus(FilterSettings &filter);

// GotFocus of chkCANIdTxt(k), either index: chkAllId is unchecked.
void idCheckGotFocus(FilterSettings &filter);

} // namespace orvessa
