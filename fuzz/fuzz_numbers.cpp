// The number readings: lenient and strict decimal, whole numbers, the
// hexadecimal readings, and the interval text of periodic sending, also
// while the timer runs.
//
// Input: the text to read; its first byte also picks the interval running before.
#include "common/blanks.h"
#include "common/hex.h"
#include "common/numbers.h"
#include "fuzz/fuzzsupport.h"
#include "transmit/periodicsender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace orvessa;
using orvessa::fuzz::printable;

namespace {

// Keeps no time of its own: it records what PeriodicSender asks for, and checkInterval plays the
// expiry by calling onTick. After stop the last interval stays, so it means something only while
// running is true.
class Timer final : public TickTimer {
public:
    bool running = false;
    int interval = -1;
    void start(int ms) override
    {
        running = true;
        interval = ms;
    }
    void stop() override { running = false; }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// [+-] (digits [. digits*] | . digits) [(e|E) [+-] digits], and nothing else.
bool isDecimalNumber(std::string_view s)
{
    size_t i = 0;
    // Moves the shared position past a run of digits and returns the run's length; 0 means no
    // digit stood there.
    const auto digits = [&] {
        const size_t start = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "+" end with 0 and fail.
    size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    // Once the e is taken an exponent digit must follow: "1e5" passes, "1e" and "1e+" do not.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == s.size();
}

void checkDecimal(const std::string &text)
{
    const auto detail = [&]() -> std::string {
        return "\"" + printable(text) + "\"";
    };
    const double lenient = lenientReading(text);
    FUZZ_CHECK(std::isfinite(lenient), detail());
    const auto strict = strictReading(text);
    // Checked one way only: what the strict reading accepts must fit the grammar, but a fitting
    // text that it refuses is not reported.
    FUZZ_CHECK(!strict || isDecimalNumber(trimBlanks(text)), detail() + " read strictly");
    if (!strict) {
        FUZZ_CHECK(!strictWholeNumber(text), detail());
        return;
    }
    FUZZ_CHECK(std::isfinite(*strict), detail());
    FUZZ_CHECK(lenient == *strict, detail() + ": lenient and strict readings differ");
    FUZZ_CHECK(strictReading("  " + text + " ") == strict, detail() + " with blanks around");
    // Each ending spoils any number before it. ".5." has two points because a lone "." after "1"
    // would still be a number, and tab and newline must not be trimmed as blanks are.
    for (const char *garbage : {"x", ",", ".5.", "e", "\t", "\n", "+"})
        FUZZ_CHECK(!strictReading(text + garbage), detail() + " followed by " + printable(garbage));
    if (const auto whole = strictWholeNumber(text)) {
        const double gap = std::fabs(double(*whole) - *strict);
        FUZZ_CHECK(gap <= 0.5, detail() + " rounds to " + std::to_string(*whole));
        // So 2.5 must give 2 and 3.5 must give 4. An odd negative leaves -1 as remainder, which
        // fails here too.
        if (gap == 0.5)
            FUZZ_CHECK(*whole % 2 == 0, detail() + ": a half goes to the even neighbour");
    } else {
        // The bound lies a little under 2^63, about 9.223e18, so between the two either outcome is
        // accepted.
        FUZZ_CHECK(std::fabs(*strict) >= 9.2e18, detail() + " has no whole number");
    }
}

void checkHex(const std::string &text)
{
    const auto detail = [&]() -> std::string {
        return "\"" + printable(text) + "\"";
    };
    // Leniently, the leading hexadecimal digits count, and a value past 64
    // bits reads as the largest one.
    unsigned __int128 leading = 0;
    // 2^64 marks "too large". Capping after every digit keeps the product within 128 bits, and a
    // capped value stays capped: sixteen F give UINT64_MAX itself, a seventeenth reaches the mark.
    const unsigned __int128 pastLargest = static_cast<unsigned __int128>(UINT64_MAX) + 1;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'             ? c - 'a' + 10
            : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                               : -1;
        if (digit < 0)
            break;
        leading = std::min(leading * 16 + unsigned(digit), pastLargest);
    }
    // The mark needs its own case, as casting 2^64 to 64 bits would give 0.
    FUZZ_CHECK(lenientHexReading(text) == (leading == pastLargest ? UINT64_MAX : uint64_t(leading)),
               detail() + " read leniently as hexadecimal");

    const auto value = readHex(text);
    const bool digitsOnly = !text.empty() && text.size() <= 8
        && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    FUZZ_CHECK(value.has_value() == digitsOnly, detail());
    if (!value)
        return;
    FUZZ_CHECK(lenientHexReading(text) == *value, detail());
    const std::string normalised = toHex(*value);
    // "007" and "7" have the same value, so both must normalise to one text, and normalising again
    // must change nothing.
    FUZZ_CHECK(normaliseHex(text) == normalised && normaliseHex(normalised) == normalised, detail());
    FUZZ_CHECK(normalised.size() == 1 || normalised.front() != '0', detail());
}

void checkInterval(const std::string &text, uint8_t before)
{
    const auto detail = [&]() -> std::string {
        return "\"" + printable(text) + "\"";
    };
    const IntervalReading reading = readInterval(text);
    const auto whole = strictWholeNumber(text);
    const bool usable = whole && *whole >= 0 && *whole <= PeriodicSender::kMaxInterval;
    FUZZ_CHECK(!reading.problem == usable, detail());
    if (usable)
        FUZZ_CHECK(reading.ms == *whole, detail());

    Timer timer;
    Timer settleTimer;
    PeriodicSender periodic(timer, settleTimer);
    // Ranges from 1 to 25501 and is never 0, so the pace timer runs before the text changes.
    const int running = 1 + before * 100;
    FUZZ_CHECK(periodic.start(std::to_string(running)).ok(), "start");
    periodic.intervalTextChanged(text);
    FUZZ_CHECK(periodic.interval() == running && settleTimer.running, detail() + " before it settles");
    // The new text takes effect only at this tick, which must also stop the settle timer, since
    // Timer never stops by itself.
    settleTimer.onTick();
    FUZZ_CHECK(!settleTimer.running, detail() + " settled");
    const int now = reading.problem ? running : reading.ms;
    FUZZ_CHECK(periodic.isOn() && periodic.interval() == now, detail() + " while running");
    // With interval 0 sending stays on though the pace timer is stopped.
    FUZZ_CHECK(now == 0 ? !timer.running : timer.running && timer.interval == now, detail() + " timer pace");

    const bool started = periodic.start(text).ok();
    FUZZ_CHECK(started == !reading.problem, detail() + " at Start");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built with the size because the input has no terminator and may hold zero bytes.
    const std::string text(reinterpret_cast<const char *>(data), size);
    checkDecimal(text);
    checkHex(text);
    checkInterval(text, size > 0 ? uint8_t(data[0]) : 0);
    return 0;
}
