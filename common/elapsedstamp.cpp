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
    const __int128 micros = (elapsed * 2'000'000 / counterFreq + 1) / 2;
    const __int128 whole = micros / 1'000'000;
    const int fraction = int(micros % 1'000'000);

    std::string digits;
    __int128 w = whole;
    do {
        digits.insert(digits.begin(), char('0' + int(w % 10)));
        w /= 10;
    } while (w != 0);

    std::string out;
    if (negative && micros != 0)
        out.push_back('-');
    out += digits;
    out.push_back(decimalPoint);
    char frac[7];
    for (int i = 5, f = fraction; i >= 0; --i, f /= 10)
        frac[i] = char('0' + f % 10);
    out.append(frac, 6);
    return out;
}

std::string ElapsedStamp::take()
{
    int64_t value = 0;
    if (m_clock.read(value))
        m_counterNow = value;
    return formatElapsed(m_counterNow, m_counterStart, m_counterFreq, m_decimalPoint);
}

} // namespace orvessa
