#include "common/elapsedstamp.h"

#include "common/decimal.h"

#include <cstring>

namespace orvessa {

namespace {

constexpr uint64_t kMicros = 1'000'000;
// Counts a second below which the seconds go by 64-bit steps.
constexpr uint64_t kMaxStepFreq = UINT64_MAX / (2 * kMicros);
// ... and below which the counts that round to the same microsecond are
// found by 64-bit steps too.
constexpr uint64_t kMaxSpanFreq = (UINT64_MAX - 2 * kMicros) / (2 * kMicros + 1);

using StampText = std::array<char, kMaxStampLength>;

// "whole<point>fraction" written to end at text's end; fraction is below a million.
char *writeSeconds(bool belowOrigin, uint64_t whole, uint32_t fraction, char decimalPoint, StampText &text)
{
    char *begin = text.data() + text.size();
    begin = writeDigitPair(fraction % 100, begin);
    fraction /= 100;
    begin = writeDigitPair(fraction % 100, begin);
    begin = writeDigitPair(fraction / 100, begin);
    *--begin = decimalPoint;
    begin = writeDecimal(whole, begin);
    if (belowOrigin)
        *--begin = '-';
    return begin;
}

// The counter values from..until that give the same text as `now`, where known.
struct SameText {
    int64_t from = 1;
    int64_t until = 0;
};

// The stamp of `now` written to end at text's end; returns where it starts.
// Rounded to whole microseconds, half away from zero.
char *writeElapsed(int64_t now, int64_t start, int64_t freq, char decimalPoint, StampText &text, SameText *same)
{
    if (freq <= 0) {
        const size_t size = std::strlen(kNoOriginStamp);
        char *begin = text.data() + text.size() - size;
        std::memcpy(begin, kNoOriginStamp, size);
        if (same)
            *same = {INT64_MIN, INT64_MAX};
        return begin;
    }
    // 128-bit so neither the difference nor the scaling can overflow. The
    // difference of two 64-bit values always fits 64 bits unsigned.
    __int128 elapsed = __int128(now) - start;
    const bool negative = elapsed < 0;
    if (negative)
        elapsed = -elapsed;
    const auto counts = uint64_t(elapsed);
    const auto f = uint64_t(freq);
    uint64_t whole = 0;
    uint32_t fraction = 0;
    if (f < kMaxStepFreq) {
        // Whole seconds scale exactly; the rest of a second is rounded.
        const uint64_t seconds = counts / f;
        const uint64_t rest = counts % f;
        const uint64_t micros = (rest * 2 * kMicros / f + 1) / 2;
        whole = seconds + micros / kMicros;
        fraction = uint32_t(micros % kMicros);
        // counts round to seconds*1e6 + micros while
        //   (2*micros - 1) * f <= 2e6 * rest < (2*micros + 1) * f,
        // so the same text holds from the first such rest to the last.
        // Below a whole second the span is cut at the second's start, and
        // behind the origin, where rounding turns the other way, none is
        // kept.
        if (same && !negative && f <= kMaxSpanFreq) {
            const uint64_t firstRest = micros == 0 ? 0 : ((2 * micros - 1) * f + 2 * kMicros - 1) / (2 * kMicros);
            const uint64_t endRest = ((2 * micros + 1) * f + 2 * kMicros - 1) / (2 * kMicros);
            const __int128 secondStart = __int128(start) + __int128(seconds * f);
            const __int128 from = secondStart + firstRest;
            const __int128 until = secondStart + endRest - 1;
            same->from = int64_t(std::max<__int128>(from, INT64_MIN));
            same->until = int64_t(std::min<__int128>(until, INT64_MAX));
        }
    } else {
        const __int128 micros = (elapsed * 2 * __int128(kMicros) / freq + 1) / 2;
        whole = uint64_t(micros / kMicros);
        fraction = uint32_t(micros % kMicros);
    }
    const bool belowOrigin = negative && (whole != 0 || fraction != 0);
    return writeSeconds(belowOrigin, whole, fraction, decimalPoint, text);
}

} // namespace

std::string formatElapsed(int64_t counterNow, int64_t counterStart, int64_t counterFreq, char decimalPoint)
{
    StampText text;
    const char *begin = writeElapsed(counterNow, counterStart, counterFreq, decimalPoint, text, nullptr);
    return std::string(begin, size_t(text.data() + text.size() - begin));
}

// A stamp is taken for every line, so readings within the microsecond of the
// last text take that text again.
std::string_view ElapsedStamp::take()
{
    if (const Result<int64_t> reading = m_clock.read(); reading.ok())
        m_counterNow = reading.value();
    if (m_counterNow < m_sameFrom || m_counterNow > m_sameUntil) {
        SameText same;
        const char *begin = writeElapsed(m_counterNow, m_counterStart, m_counterFreq, m_decimalPoint, m_text, &same);
        m_textBegin = uint8_t(begin - m_text.data());
        m_sameFrom = same.from;
        m_sameUntil = same.until;
    }
    return text();
}

} // namespace orvessa
