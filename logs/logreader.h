#pragma once

#include "logs/framerecord.h"
#include "logs/logformat.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

// Which end of a saved List2 file holds its oldest line.
enum class ListOrder : uint8_t {
    ByStamps,    // bottom first when its stamps fall from top to bottom, else top first
    TopFirst,
    BottomFirst, // saved with "Insert Data On Top"
};

struct UnreadableLine {
    uint64_t number = 0; // from 1
    std::string reason;
};

// The frames of a log file, oldest first, and what could not be read.
struct LogContent {
    static constexpr size_t kMostReported = 100;

    std::optional<LogFormat> format;
    std::vector<FrameRecord> frames;
    // False for a saved List2 file without stamps: every time is 0.
    bool timed = true;
    bool readBottomUp = false;
    uint64_t noFrameLines = 0; // lines of a List2 file that were no frames
    uint64_t nineCut = 0;      // length digit 9, read as 8 bytes
    // The first kMostReported unreadable lines; all of them are counted.
    std::vector<UnreadableLine> unreadable;
    uint64_t unreadableCount = 0;
    // Not empty when no frame at all could be read, saying why.
    std::string error;
};

// Lets a reading on another thread tell how far it has come and be called
// off: a long log takes seconds to read.
struct ReadWatch {
    std::atomic<uint64_t> bytesRead{0};
    std::atomic<bool> cancelled{false};
};

// The error of a reading that was called off.
inline constexpr std::string_view kReadCalledOff = "the reading was called off";

// The format a file's first line shows, or nothing for plain text.
std::optional<LogFormat> detectFormat(std::string_view content);

// Reads a candump log (the direction after each frame optional, received
// when missing), an ASC trace, a CSV of frames as this program writes them,
// or a saved List2 file. Lines that cannot be read are skipped and named.
// With a watch, the bytes read so far are told there now and then, and a
// reading called off there ends with no frames and kReadCalledOff.
LogContent readLog(std::string_view content, ListOrder order = ListOrder::ByStamps, ReadWatch *watch = nullptr);

// The entries of a saved list, or of any text cut into lines at CR LF, CR
// or LF: a line in double quotes is an entry of a saved list when its
// closing quote ends the line, and the text between the quotes is the
// entry, line feeds inside it included.
std::vector<std::string_view> splitListLines(std::string_view content);

} // namespace orvessa
