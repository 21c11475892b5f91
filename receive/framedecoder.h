#pragma once

#include "common/decodedframe.h"

#include <string_view>

namespace orvessa {

// Decodes a trimmed line that starts with t, T, e or E into frame: format,
// remote flag, identifier and length digit. A field the line cannot give
// keeps its earlier value. Returns false, changing nothing, for any other
// line. The data bytes are left to the grid, which reads them from the line.
bool decodeFrameLine(std::string_view line, DecodedFrame &frame);

} // namespace orvessa
