#pragma once

#include <string>
#include <string_view>

namespace orvessa {

// The bytes of a file as UTF-8: as they are when they are UTF-8 (without a
// leading byte order mark), else read as Windows-1252, which older editors
// of these files write (a unit "°C" as the byte 0xB0).
struct FileText {
    std::string text;
    bool windows1252 = false;
};

FileText fileTextFromBytes(std::string_view bytes);

bool isUtf8(std::string_view bytes);

} // namespace orvessa
