#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The converter's frame line and the message table it fills, each fact
// stated once. Free of Qt, so the simulator shares it.
namespace orvessa {

// A frame line: a letter, the identifier's hexadecimal digits, one length
// digit, two digits a data byte (data frames only), then a carriage return.
inline constexpr char kStandardDataLetter = 't';
inline constexpr char kStandardRemoteLetter = 'T';
inline constexpr char kExtendedDataLetter = 'e';
inline constexpr char kExtendedRemoteLetter = 'E';
inline constexpr char kLineEnd = '\r';

inline constexpr size_t kStandardIdDigits = 3;
inline constexpr size_t kExtendedIdDigits = 8;
inline constexpr uint32_t kMaxStandardId = 0x7FF;
inline constexpr uint32_t kMaxExtendedId = 0x1FFFFFFF;
inline constexpr size_t kByteDigits = 2;
// A frame carries 0 to 8 data bytes. A received line's length digit may be
// any decimal digit: the table then shows a ninth byte, which the time
// stamp overwrites.
inline constexpr int kMaxDlc = 8;
inline constexpr int kMaxLengthDigit = 9;

// A received line keeps this many bytes; the rest up to its carriage
// return is dropped.
inline constexpr int kMaxLineLength = 4001;

// What a frame line's letter says.
struct FrameKind {
    bool extended;
    bool remote;
};

// The kind of frame a letter names, or nothing for a letter that starts no frame line.
constexpr std::optional<FrameKind> frameKind(char letter)
{
    switch (letter) {
    case kStandardDataLetter: return FrameKind{false, false};
    case kStandardRemoteLetter: return FrameKind{false, true};
    case kExtendedDataLetter: return FrameKind{true, false};
    case kExtendedRemoteLetter: return FrameKind{true, true};
    default: return std::nullopt;
    }
}

constexpr char frameLetter(bool extended, bool remote)
{
    if (extended)
        return remote ? kExtendedRemoteLetter : kExtendedDataLetter;
    return remote ? kStandardRemoteLetter : kStandardDataLetter;
}

constexpr size_t idDigits(bool extended) { return extended ? kExtendedIdDigits : kStandardIdDigits; }
constexpr uint32_t maxId(bool extended) { return extended ? kMaxExtendedId : kMaxStandardId; }

// Where the fields of a line start: the identifier right after the letter.
inline constexpr size_t kIdPos = 1;
constexpr size_t dlcPos(bool extended) { return kIdPos + idDigits(extended); }
constexpr size_t firstDataPos(bool extended) { return dlcPos(extended) + 1; }

// The longest well-formed line, without its carriage return.
inline constexpr size_t kLongestFrameLine = firstDataPos(true) + kByteDigits * kMaxDlc;

// The message table: a fixed grid whose row 0 is the header row. The row
// counter goes up to kGridLastRow and then starts again at row 1.
inline constexpr int kNoCol = 0;
inline constexpr int kModeCol = 1;
inline constexpr int kIdCol = 2;
inline constexpr int kRtrCol = 3;
inline constexpr int kDlcCol = 4;
inline constexpr int kFirstDataCol = 5;
inline constexpr int kStampCol = kFirstDataCol + kMaxDlc;
inline constexpr int kGridCols = kStampCol + 1;
inline constexpr int kGridRows = 4095;
inline constexpr int kGridLastRow = kGridRows - 1;

} // namespace orvessa
