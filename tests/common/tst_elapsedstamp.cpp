/*
 * Checks the elapsed time text in two ways: against fixed examples, and against wideElapsed, a
 * plain 128-bit calculation of the same rule. Random counters first go through formatElapsed
 * directly. Then long runs of readings go through one ElapsedStamp, whose reuse of its last text
 * depends on the readings before, so the runs mix tiny steps with jumps, failed reads and changes
 * of origin or frequency. The random generators have fixed seeds, so a failure comes back with the
 * same numbers on the next run.
 */
#include "common/elapsedstamp.h"
#include "tests/support/testclock.h"

#include <QRandomGenerator64>
#include <QTest>

#include <limits>
#include <string>

using namespace orvessa;

namespace {

// The stamp by 128-bit arithmetic alone, the plain form of the rule: the
// formatter's 64-bit steps and the stamp's reuse of its last text must
// agree with it everywhere.
std::string wideElapsed(int64_t now, int64_t start, int64_t freq, char decimalPoint)
{
    if (freq <= 0)
        return kNoOriginStamp;
    // Widened before subtracting, because two 64-bit counters can lie up to 2^64 - 1 apart, which
    // a signed 64-bit difference cannot hold.
    __int128 elapsed = __int128(now) - start;
    const bool negative = elapsed < 0;
    if (negative)
        elapsed = -elapsed;
    // Counts half microseconds, rounded down, then rounds these half up. At 10,000,000 counts a
    // second, 5 counts give 1 half and (1 + 1) / 2 = 1 microsecond, while 4 counts give 0 halves
    // and 0 microseconds.
    const __int128 micros = (elapsed * 2'000'000 / freq + 1) / 2;
    auto whole = static_cast<unsigned __int128>(micros / 1'000'000);
    std::string fraction = std::to_string(int(micros % 1'000'000));
    std::string text = decimalPoint + std::string(6 - fraction.size(), '0') + fraction;
    // Digits are put in front from the lowest up. The loop runs at least once, so times below a
    // second still get their leading 0.
    do {
        text.insert(text.begin(), char('0' + int(whole % 10)));
        whole /= 10;
    } while (whole != 0);
    // The sign depends on the rounded value, so a reading just behind the origin gives 0.000000
    // without a minus.
    return (negative && micros != 0 ? "-" : "") + text;
}

// Readings stay within this, so that steps on from them cannot overflow.
constexpr int64_t kReadingsWithin = int64_t(1) << 62;

// Frequencies where the arithmetic changes course, and ordinary ones.
int64_t pickFrequency(QRandomGenerator64 &random)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    static const int64_t kNotable[] = {1, 2, 3, 7, 1000, 999'999, 1'000'000, 1'000'001, 2'000'001, 999'999'937,
                                       1'000'000'000, 4'294'967'296, 9'223'372'036'854 - 1, 9'223'372'036'854,
                                       9'223'372'036'855, 9'223'367'425'170, 9'223'367'425'171, 1'000'000'000'000'000'000, kMax};
    if (random.bounded(2))
        return kNotable[random.bounded(int(std::size(kNotable)))];
    // The shift is at least 1, which keeps the value within a positive int64_t, and its random
    // size makes small frequencies as likely as huge ones. A shift can leave 0, which is raised to
    // 1 because 0 means no origin.
    return std::max<int64_t>(1, int64_t(random.generate() >> (1 + random.bounded(63))));
}

int64_t anyCount(QRandomGenerator64 &random)
{
    return int64_t(random.generate() >> random.bounded(64)) * (random.bounded(2) ? 1 : -1);
}

} // namespace

class TstElapsedStamp : public QObject {
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void formatAgreesWithWideArithmetic();
    void takeAgreesWithFormat_data();
    void takeAgreesWithFormat();
    void failedReadKeepsCounterNow();
};

void TstElapsedStamp::format_data()
{
    QTest::addColumn<qlonglong>("now");
    QTest::addColumn<qlonglong>("start");
    QTest::addColumn<qlonglong>("freq");
    QTest::addColumn<QString>("decimalPoint");
    QTest::addColumn<QString>("text");
    QTest::addRow("at the origin") << 100LL << 100LL << 1000LL << "." << "0.000000";
    QTest::addRow("one and a half seconds") << 2500LL << 1000LL << 1000LL << "." << "1.500000";
    QTest::addRow("system comma") << 2500LL << 1000LL << 1000LL << "," << "1,500000";
    QTest::addRow("rounds half up") << 5LL << 0LL << 10'000'000LL << "." << "0.000001";
    QTest::addRow("rounds down below half") << 4LL << 0LL << 10'000'000LL << "." << "0.000000";
    // Multiplying this count by a million first would not fit in 64 bits, so the row fails if
    // whole seconds are not split off or the arithmetic widened.
    QTest::addRow("large values do not overflow")
        << 9'000'000'000'000'000'000LL << 0LL << 1'000'000'000LL << "." << "9000000000.000000";
    // The count is 1,999,999.5 microseconds. Rounding the fraction by itself would give 1,000,000,
    // seven digits, instead of raising the seconds to 2.
    QTest::addRow("rounding carries into the next second")
        << 1'999'999'500LL << 0LL << 1'000'000'000LL << "." << "2.000000";
    // The span is 2^64 - 1 counts, beyond a signed 64-bit integer.
    QTest::addRow("widest span, one count a second")
        << std::numeric_limits<qlonglong>::max() << std::numeric_limits<qlonglong>::min() << 1LL << "."
        << "18446744073709551615.000000";
    QTest::addRow("a frequency too fine for 64-bit steps")
        << 3'000'000'000'000'000'001LL << 1LL << 1'000'000'000'000'000'000LL << "." << "3.000000";
    QTest::addRow("counter behind origin") << 0LL << 1500LL << 1000LL << "." << "-1.500000";
    QTest::addRow("behind origin by less than half a microsecond")
        << 0LL << 4LL << 10'000'000LL << "." << "0.000000";
    QTest::addRow("no origin yet") << 12345LL << 0LL << 0LL << "." << "n/a";
}

void TstElapsedStamp::format()
{
    QFETCH(qlonglong, now);
    QFETCH(qlonglong, start);
    QFETCH(qlonglong, freq);
    QFETCH(QString, decimalPoint);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(formatElapsed(now, start, freq, decimalPoint.at(0).toLatin1())), text);
}

// Random counters, and counters right at the turn of a microsecond.
void TstElapsedStamp::formatAgreesWithWideArithmetic()
{
    QRandomGenerator64 random(20250101);
    for (int i = 0; i < 400'000; ++i) {
        const int64_t freq = pickFrequency(random);
        const int64_t start = anyCount(random);
        int64_t now = anyCount(random);
        if (i % 2) {
            // A count that rounds half up to the next microsecond, or next to it.
            const __int128 micros = random.bounded(4'000'000'000ULL);
            // The smallest count that rounds to micros + 1, the division being rounded up. For
            // micros 0 at 10,000,000 counts a second it is 11,999,999 / 2,000,000 = 5; the random
            // -1, 0 or +1 below then tests 4, 5 or 6.
            const __int128 turn = ((2 * micros + 1) * freq + 1'999'999) / 2'000'000;
            // A start near either end of the range can push the sum out of int64_t. It is clamped
            // while still 128 bits wide, and the clamped count is compared like the others.
            now = int64_t(std::clamp<__int128>(start + turn + int(random.bounded(3)) - 1,
                                               std::numeric_limits<int64_t>::min(),
                                               std::numeric_limits<int64_t>::max()));
        }
        const std::string text = formatElapsed(now, start, freq, ',');
        if (text != wideElapsed(now, start, freq, ','))
            QFAIL(qPrintable(QString("now %1 start %2 freq %3: %4 instead of %5")
                                 .arg(now).arg(start).arg(freq)
                                 .arg(QString::fromStdString(text), QString::fromStdString(wideElapsed(now, start, freq, ',')))));
    }
}

void TstElapsedStamp::takeAgreesWithFormat_data()
{
    QTest::addColumn<qlonglong>("freq"); // 0: a random one per run
    QTest::addColumn<qlonglong>("maxStep");
    // Readings back, jumps, mirror readings across the origin, failed readings, new origins.
    QTest::addColumn<bool>("upsets");
    QTest::addRow("nanoseconds, a few readings a microsecond") << 1'000'000'000LL << 400LL << false;
    QTest::addRow("nanoseconds, count by count") << 1'000'000'000LL << 1LL << false;
    QTest::addRow("an odd frequency") << 999'999'937LL << 900LL << false;
    QTest::addRow("three counts a second") << 3LL << 1LL << false;
    QTest::addRow("a count a second") << 1LL << 2LL << false;
    QTest::addRow("the last frequency with 64-bit spans") << 9'223'367'425'170LL << 20'000'000LL << false;
    QTest::addRow("a frequency past the 64-bit spans") << 9'223'367'425'171LL << 20'000'000LL << false;
    QTest::addRow("nanoseconds with upsets") << 1'000'000'000LL << 3000LL << true;
    QTest::addRow("any frequency with upsets") << 0LL << 0LL << true;
}

// The stamp forms its text anew only when the reading leaves the span that
// gives the last one; every text must still be the reading's own.
void TstElapsedStamp::takeAgreesWithFormat()
{
    QFETCH(qlonglong, freq);
    QFETCH(qlonglong, maxStep);
    QFETCH(bool, upsets);
    // The seed comes from the row's own values, so a row gets the same readings whether it runs
    // alone or with the others.
    QRandomGenerator64 random(uint64_t(freq) * 31 + uint64_t(maxStep));
    for (int run = 0; run < 40; ++run) {
        TestClock clock;
        ElapsedStamp stamp(clock, '.');
        const int64_t runFreq = freq ? freq : pickFrequency(random);
        // Without a fixed step, readings are at most about 3.3 microseconds apart, close enough
        // for neighbours to share a text often. At 1,000,000,000 counts a second this is 1 + 3333
        // = 3334 counts.
        const int64_t step = maxStep ? maxStep : 1 + runFreq / 300'000;
        // Halving keeps the first reading within 2^62 either way, which leaves room for all the
        // steps of a run.
        clock.now = anyCount(random) / 2;
        // Some runs start behind the origin and cross it.
        const int64_t near = int64_t(random.bounded(1'000'000));
        stamp.setCounterStart(run % 4 == 0 ? anyCount(random) : run % 4 == 1 ? clock.now + near : clock.now - near);
        stamp.setCounterFreq(runFreq);
        for (int i = 0; i < 5000; ++i) {
            // Zero is among the steps, so a reading may repeat. Step and ok are set anew each
            // round, so an upset to either lasts for one reading.
            clock.step = int64_t(random.bounded(quint64(step) + 1));
            clock.ok = true;
            if (upsets) {
                // Six of the 48 values upset the run, about one reading in eight. The undisturbed
                // stretches between them let the stamp settle into reusing its text before the
                // next upset.
                switch (random.bounded(48)) {
                case 0: clock.step = -clock.step; break;
                case 1:
                    clock.now = anyCount(random) / 2;
                    clock.step = 0;
                    break;
                case 2: clock.ok = false; break;
                case 3: stamp.setCounterStart(clock.now - int64_t(random.bounded(quint64(runFreq) >> 1))); break;
                // One time in eight the frequency becomes 0, and the expected text is then the one
                // for no origin until a later change sets a frequency again.
                case 4: stamp.setCounterFreq(random.bounded(8) ? pickFrequency(random) : 0); break;
                case 5:
                    // Mirrors the reading to the same distance on the other side of the origin.
                    // The digits stay the same and only the sign changes, which a reuse that
                    // looked at the distance alone would miss.
                    clock.now = int64_t(std::clamp<__int128>(2 * __int128(stamp.counterStart()) - clock.now,
                                                             -kReadingsWithin, kReadingsWithin));
                    clock.step = 0;
                    break;
                default: break;
                }
            }
            const std::string text(stamp.take());
            // Built after take from the counters the stamp itself holds, so after a failed read
            // the expected text is still that of the last good reading.
            const std::string expected =
                wideElapsed(stamp.counterNow(), stamp.counterStart(), stamp.counterFreq(), '.');
            if (text != expected)
                QFAIL(qPrintable(QString("now %1 start %2 freq %3: %4 instead of %5")
                                     .arg(stamp.counterNow()).arg(stamp.counterStart()).arg(stamp.counterFreq())
                                     .arg(QString::fromStdString(text), QString::fromStdString(expected))));
        }
    }
}

void TstElapsedStamp::failedReadKeepsCounterNow()
{
    TestClock clock;
    ElapsedStamp stamp(clock, '.');
    stamp.setCounterFreq(1000);
    clock.now = 3000;
    QCOMPARE(std::string(stamp.take()), std::string("3.000000"));
    clock.now = 9000;
    clock.ok = false;
    // Had the failed reading been used, the text would be 9.000000.
    QCOMPARE(std::string(stamp.take()), std::string("3.000000"));
    QCOMPARE(stamp.counterNow(), int64_t(3000));
}

QTEST_GUILESS_MAIN(TstElapsedStamp)
#include "tst_elapsedstamp.moc"
