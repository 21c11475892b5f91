#pragma once

namespace orvessa {

// How bytes and cells are shown: the "Dec" / "Hex" option buttons.
enum class DisplayBase { Dec, Hex };

} // namespace orvessa
