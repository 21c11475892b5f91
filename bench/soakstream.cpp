/*
 * Builds a replay text of good and bad lines and remembers for each whether it counts as a frame.
 * The constructor does all the work: it draws a kind of line, forms it, classifies it and appends
 * it with a carriage return until the size is reached. Later counts are answered from the recorded
 * flags alone.
 */
#include "bench/soakstream.h"

#include <algorithm>

namespace orvessa::soak {

namespace {

constexpr std::string_view kLetters = "tTeE";

} // namespace

bool startsWithFrameLetter(std::string_view line)
{
    const size_t first = line.find_first_not_of(' ');
    return first != std::string_view::npos && kLetters.find(line[first]) != std::string_view::npos;
}

SoakStream::SoakStream(size_t bytes, uint32_t seed) : m_random(seed), m_frames(seed)
{
    while (m_text.size() < bytes) {
        // Out of 100 draws about 70 are frames, 10 malformed, 18 short garbage and 1 overlong
        // garbage; the last, 99, leaves the line empty.
        const uint32_t pick = m_random() % 100;
        std::string line;
        if (pick < 70) {
            line = frame();
        } else if (pick < 80) {
            line = malformedFrame();
        } else if (pick < 98) {
            line = garbage(m_random() % 80);
        } else if (pick < 99) {
            line = garbage(4001 + m_random() % 2000);
        }
        // Judged from the finished text, not the kind drawn: a malformed frame keeps its letter
        // and counts, as does garbage that happens to begin with blanks and then a letter.
        const bool isFrame = startsWithFrameLetter(line);
        m_garbage += isFrame ? 0 : 1;
        m_frameLine.push_back(isFrame);
        m_text += line;
        m_text += '\r';
    }
}

size_t SoakStream::frameLinesIn(size_t n) const
{
    const auto end = m_frameLine.begin() + ptrdiff_t(std::min(n, m_frameLine.size()));
    return size_t(std::count(m_frameLine.begin(), end, true));
}

std::string SoakStream::frame()
{
    std::string line = *m_frames.nextLine();
    // Starts after the frame letter, whose case must stay as it is.
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] >= 'A' && line[i] <= 'F' && m_random() % 2)
            line[i] = char(line[i] - 'A' + 'a');
    }
    return line;
}

// A frame letter with too little, a character that is no digit, or blanks around.
std::string SoakStream::malformedFrame()
{
    std::string line = frame();
    switch (m_random() % 3) {
    case 0:
        line.resize(1 + m_random() % line.size());
        break;
    case 1:
        line[1 + m_random() % (line.size() - 1)] = 'G';
        break;
    default:
        line = "  " + line + " ";
        break;
    }
    return line;
}

std::string SoakStream::garbage(size_t length)
{
    std::string line;
    while (line.size() < length) {
        const char c = char(m_random() % 256);
        // No line end inside; a leading quote would make a replay file read it as a saved entry.
        if (c == '\r' || c == '\n' || (line.empty() && (c == '"' || kLetters.find(c) != std::string_view::npos)))
            continue;
        line.push_back(c);
    }
    return line;
}

} // namespace orvessa::soak
