#pragma once

#include <cstdint>
#include <cstring>

namespace orvessa {

// Copies n bytes, at most 32, in a few fixed-size moves instead of a call:
// the cells and stamps of every received frame are copied this way.
[[gnu::always_inline]] inline void copySmall(char *to, const char *from, size_t n)
{
    const auto moveTwo = [&](auto word) {
        constexpr size_t size = sizeof word;
        decltype(word) tail;
        std::memcpy(&word, from, size);
        std::memcpy(&tail, from + n - size, size);
        std::memcpy(to, &word, size);
        std::memcpy(to + n - size, &tail, size);
    };
    struct Sixteen {
        uint64_t low, high;
    };
    if (n >= 16)
        moveTwo(Sixteen{});
    else if (n >= 8)
        moveTwo(uint64_t{});
    else if (n >= 4)
        moveTwo(uint32_t{});
    else if (n > 0) {
        // 1 to 3 bytes: the first, the middle and the last cover them all.
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

} // namespace orvessa
