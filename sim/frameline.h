#pragma once

#include "common/lineformat.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvessa::sim {

// One CAN frame as the converter carries it.
struct CanFrame {
    bool extended = false;
    bool remote = false;
    uint32_t id = 0;
    uint8_t dlc = 0;
    std::array<uint8_t, kMaxDlc> data {};

    char letter() const { return frameLetter(extended, remote); }
    bool operator==(const CanFrame &other) const;
};

// The frame's line without its carriage return: the letter, 3 or 8
// upper-case identifier digits, the DLC digit and, for data frames only,
// two digits per data byte. The identifier is masked to its width and the
// DLC capped at 8, so the line is always well formed.
std::string formatFrameLine(const CanFrame &frame);

// Recognises a line (without its carriage return) in exactly that form;
// hexadecimal digits may be of either case. Lines with an identifier out
// of range, a DLC above 8, missing or extra characters are no frame.
std::optional<CanFrame> parseFrameLine(std::string_view line);

// Cuts a byte stream into lines at each carriage return. A line longer than
// any frame line is discarded up to its end, so memory stays bounded
// whatever arrives.
class LineSplitter {
public:
    static constexpr size_t kMaxLine = 64;

    // Feeds bytes; calls onLine(std::string_view) for every complete line.
    template <typename OnLine>
    void feed(std::string_view bytes, OnLine &&onLine)
    {
        for (const char c : bytes) {
            if (c == '\r') {
                if (!m_overlong)
                    onLine(std::string_view(m_line));
                m_line.clear();
                m_overlong = false;
            } else if (m_line.size() < kMaxLine) {
                m_line.push_back(c);
            } else {
                m_overlong = true;
            }
        }
    }

private:
    std::string m_line;
    bool m_overlong = false;
};

} // namespace orvessa::sim
