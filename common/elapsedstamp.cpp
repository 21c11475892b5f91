#include "common/elapsedstamp.h"

namespace orvessa {

std::string formatElapsed(int64_t counterNow, int64_t counterStart, int64_t counterFreq,
                          char decimalPoint)
{
    if (counterFreq <= 0)
        return kNoOriginStamp;
    // 128-bit so neither the difference nor the scaling can overflow.
    __int128 elapsed = __int128(counterNow) - counterStart;
    const bool negative = elapsed < 0;
    if (negative)
        elapsed = -elapsed;
    // Rounded to whole microseconds, half away from zero. A stamp is taken
    // twice for every line, so the usual sizes go by 64-bit steps: whole
    // seconds, which scale exactly, and the rest of a second rounded.
    unsigned __int128 whole = 0;
    uint64_t fraction = 0;
    constexpr uint64_t kMicros = 1'000'000;
    const auto freq = uint64_t(counterFreq);
    if (elapsed <= __int128(UINT64_MAX) && freq < UINT64_MAX / (2 * kMicros)) {
        const auto counts = uint64_t(elapsed);
        fraction = (counts % freq * 2 * kMicros / freq + 1) / 2;
        whole = counts / freq + fraction / kMicros;
        fraction %= kMicros;
    } else {
        const __int128 micros = (elapsed * 2 * __int128(kMicros) / counterFreq + 1) / 2;
        whole = static_cast<unsigned __int128>(micros / kMicros);
        fraction = uint64_t(micros % kMicros);
    }

    const bool belowOrigin = negative && (whole != 0 || fraction != 0);
    char text[48];
    char *end = text + sizeof text;
    char *begin = end - 6;
    for (char *p = end; p != begin; fraction /= 10)
        *--p = char('0' + int(fraction % 10));
    *--begin = decimalPoint;
    do {
        *--begin = char('0' + int(whole % 10));
        whole /= 10;
    } while (whole != 0);
    if (belowOrigin)
        *--begin = '-';
    return std::string(begin, size_t(end - begin));
}

std::string ElapsedStamp::take()
{
    int64_t value = 0;
    if (m_clock.read(value))
        m_counterNow = value;
    return formatElapsed(m_counterNow, m_counterStart, m_counterFreq, m_decimalPoint);
}

} // namespace orvessa
