/*
 * Turns text into one byte per code point, so a surrogate pair gives one '?'.
 */
#include "transmit/framefields.h"

#include <QList>

namespace orvessa {

std::string toWireBytes(QStringView text)
{
    std::string bytes;
    bytes.reserve(size_t(text.size()));
    for (const uint c : text.toUcs4())
        bytes.push_back(c <= 0xFF ? char(c) : '?');
    return bytes;
}

} // namespace orvessa
