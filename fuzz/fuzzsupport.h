#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace orvessa::fuzz {

// A fuzzer's input read front to back, so a seed file reads like the
// records it holds; past the end every read gives zeros or nothing.
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(reinterpret_cast<const char *>(data), size) {}

    bool atEnd() const { return m_data.empty(); }
    uint8_t byte()
    {
        if (m_data.empty())
            return 0;
        const auto b = uint8_t(m_data.front());
        m_data.remove_prefix(1);
        return b;
    }
    uint16_t word() { return uint16_t(byte() | byte() << 8); }
    // Up to n bytes.
    std::string_view bytes(size_t n)
    {
        const std::string_view out = m_data.substr(0, std::min(n, m_data.size()));
        m_data.remove_prefix(out.size());
        return out;
    }
    // A length byte, then that many bytes (at most maxLength).
    std::string text(size_t maxLength) { return std::string(bytes(byte() % (maxLength + 1))); }

private:
    std::string_view m_data;
};

// An invariant that does not hold: says which, then aborts so the fuzzer
// keeps the input.
[[noreturn]] inline void failed(const char *condition, const char *file, int line, std::string_view detail)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n  %.*s\n", file, line, condition, int(detail.size()),
                 detail.data());
    std::abort();
}

// Bytes as C escapes, for the failure report.
inline std::string printable(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto b = uint8_t(c);
        if (b >= 32 && b < 127 && b != '\\') {
            out.push_back(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", b);
            out += esc;
        }
    }
    return out;
}

} // namespace orvessa::fuzz

#define FUZZ_CHECK(condition, detail)                                                                  \
    do {                                                                                               \
        if (!(condition))                                                                              \
            ::orvessa::fuzz::failed(#condition, __FILE__, __LINE__, (detail));                         \
    } while (false)
