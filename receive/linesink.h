#pragma once

#include <string_view>

namespace orvessa {

// Where the line assembler hands each received line, without its terminator.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void processCanLine(std::string_view lineText) = 0;
};

} // namespace orvessa
