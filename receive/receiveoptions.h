#pragma once

#include "common/displaybase.h"

#include <array>
#include <string>

namespace orvessa {

// The list check boxes and the display base, kept up to date by the window.
struct ReceiveOptions {
    bool list1View = false;   // Check1
    bool list2View = false;   // Check2
    bool timeStamp = false;   // chkTimeStamp
    bool insertOnTop = false; // chkInsertDataOnTop
    bool fixData = false;     // chkFixData
    DisplayBase base = DisplayBase::Dec;
};

// The identifier filter boxes, kept up to date by the window.
struct FilterSettings {
    bool allId = true;                               // chkAllId
    std::array<bool, 2> idChecked{false, false};     // chkCANIdTxt(0), chkCANIdTxt(1)
    std::array<std::string, 2> idText{"000", "000"}; // CANIdTxt(0), CANIdTxt(1), as Latin-1 bytes
};

} // namespace orvessa
