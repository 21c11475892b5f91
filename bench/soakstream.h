#pragma once

#include "sim/traffic.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::soak {

// A converter's stream gone bad now and then: mostly the simulator's random
// frames of all four kinds, their digits in either case, with malformed
// frame lines, garbage (bytes 0 to 255 but the line
// ends), empty lines and lines longer than the line buffer mixed in.
class SoakStream {
public:
    // Lines of at least bytes bytes in all, carriage returns included.
    SoakStream(size_t bytes, uint32_t seed);

    // One line per carriage return, as a replay file.
    const std::string &text() const { return m_text; }
    size_t lines() const { return m_frameLine.size(); }
    size_t garbageLines() const { return m_garbage; }
    // The lines among the first n that start with a frame letter, blanks
    // aside: the lines the program decodes and counts.
    size_t frameLinesIn(size_t n) const;

private:
    std::string frame();
    std::string malformedFrame();
    std::string garbage(size_t length);

    std::mt19937 m_random;
    sim::RandomTraffic m_frames;
    std::string m_text;
    std::vector<bool> m_frameLine;
    size_t m_garbage = 0;
};

bool startsWithFrameLetter(std::string_view line);

} // namespace orvessa::soak
