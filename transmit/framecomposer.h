#pragma once

#include "transmit/framefields.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

// The frame letter chosen by the Mode and RTR texts (lenient readings):
// Mode 1 gives 'e'/'E', anything else 't'/'T'; RTR 0 gives the lower case.
char framePrefix(std::string_view mode, std::string_view rtr);

// The line composed from the frame fields, without the carriage return.
// Fails when Mode or RTR is not a number, or a data frame's DLC is not a
// whole number up to 8.
std::optional<std::string> composeFieldLine(const FieldTexts &fields, char prefix);

} // namespace orvessa
