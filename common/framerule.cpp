/*
 * Converts between a line's text and a frame, in both directions. Reading checks the letter, the
 * identifier and the length digit and leaves with NoFrame at the first fault, before any frame
 * field is filled; a fault in the data gives ShortData instead. Writing caps the length but checks
 * nothing else, and returns a view into the caller's buffer, valid only while that buffer lives
 * unchanged.
 */
#include "common/framerule.h"

#include "common/hex.h"

namespace orvessa {

LineReading readFrameLine(std::string_view line)
{
    LineReading reading;
    if (line.empty())
        return reading;
    const auto kind = frameKind(line.front());
    if (!kind)
        return reading;
    const size_t digits = idDigits(kind->extended);
    if (line.size() < dlcPos(kind->extended) + 1)
        return reading;
    uint32_t id = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int v = kHexDigitValues[uint8_t(line[kIdPos + i])];
        if (v < 0)
            return reading;
        id = id << 4 | uint32_t(v);
    }
    // The digits can spell more than an identifier holds: three reach FFF, while 11 bits end at
    // 7FF.
    if (id > maxId(kind->extended))
        return reading;
    const char dlcChar = line[dlcPos(kind->extended)];
    if (dlcChar < '0' || dlcChar > '0' + kMaxLengthDigit)
        return reading;
    const int lengthDigit = dlcChar - '0';
    const int dlc = lengthDigit > kMaxDlc ? kMaxDlc : lengthDigit;
    LineFrame &frame = reading.frame;
    frame.id = id;
    frame.extended = kind->extended;
    frame.remote = kind->remote;
    frame.dlc = uint8_t(dlc);
    if (!kind->remote) {
        const size_t first = firstDataPos(kind->extended);
        for (int i = 0; i < dlc; ++i) {
            const size_t at = first + size_t(i) * kByteDigits;
            const int byte = at + 1 < line.size() ? readHexPair(line[at], line[at + 1]) : -1;
            if (byte < 0) {
                // A non-digit among the data ends here as well as a line that is too short; the
                // bytes before it stay in the frame.
                reading.verdict = LineVerdict::ShortData;
                return reading;
            }
            frame.data[size_t(i)] = uint8_t(byte);
        }
    }
    // Decided by the digit itself, since dlc is 8 for both 8 and 9.
    reading.verdict = lengthDigit > kMaxDlc ? LineVerdict::NineCut : LineVerdict::Frame;
    return reading;
}

std::string_view writeFrameLine(const LineFrame &frame, std::array<char, kLongestFrameLine> &buffer)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char *out = buffer.data();
    *out++ = frameLetter(frame.extended, frame.remote);
    const size_t digits = idDigits(frame.extended);
    // Highest digit first: identifier 0x123 in three digits is shifted by 8, 4 and 0, giving 1, 2,
    // 3.
    for (size_t i = 0; i < digits; ++i)
        *out++ = kDigits[(frame.id >> (4 * (digits - 1 - i))) & 0xF];
    const int dlc = frame.dlc > kMaxDlc ? kMaxDlc : frame.dlc;
    *out++ = char('0' + dlc);
    if (!frame.remote) {
        for (int i = 0; i < dlc; ++i) {
            *out++ = kDigits[frame.data[size_t(i)] >> 4];
            *out++ = kDigits[frame.data[size_t(i)] & 0xF];
        }
    }
    return {buffer.data(), size_t(out - buffer.data())};
}

} // namespace orvessa
