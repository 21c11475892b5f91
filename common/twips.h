#pragma once

#include <cmath>

namespace orvessa {

constexpr double kTwipsPerInch = 1440.0;

// Layout sizes are given in twips; at 96 logical DPI 15 twips make a pixel.
inline int twipsToPixels(int twips, double logicalDpi = 96.0)
{
    return int(std::lround(twips * logicalDpi / kTwipsPerInch));
}

} // namespace orvessa
