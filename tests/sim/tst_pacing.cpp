/*
 * Tests the two clocks of the simulator: WirePacer, which limits bytes to what a baud rate can
 * carry, and RateSchedule, which says when the next frame is due. Both take the time as an
 * argument, so the tests pass in made-up moments counted from t0 and neither sleep nor depend on
 * the speed of the machine.
 */
#include "sim/pacing.h"

#include <QTest>

#include <limits>

using namespace orvessa::sim;
using namespace std::chrono_literals;

class TstPacing : public QObject {
    Q_OBJECT
private slots:
    void bytesCarried_data();
    void bytesCarried();
    void idleWireGivesNoCredit();
    void unpacedWireTakesEverything();
    void rateKeepsItsAverageThroughJitter();
    void rateStartsAfreshAfterAStall();
    void rateZeroAndMax();
};

namespace {
// An hour past the clock's zero, so that t0 cannot be mistaken for a default time point.
const SimClock::time_point t0 = SimClock::time_point {} + 1h;
}

void TstPacing::bytesCarried_data()
{
    QTest::addColumn<uint>("baud");
    QTest::addColumn<qint64>("elapsedNs");
    QTest::addColumn<qint64>("bytes");
    QTest::addRow("nothing at the start") << 9600u << qint64(0) << qint64(0);
    // A byte takes 10 bits on the wire, at 9600 baud 1,041,666.7 ns. This row stays just short of
    // that and the next one just passes it.
    QTest::addRow("9600 baud: not yet one byte at 1.04 ms") << 9600u << qint64(1'041'000) << qint64(0);
    QTest::addRow("9600 baud: one byte after its 10 bits") << 9600u << qint64(1'041'667) << qint64(1);
    QTest::addRow("9600 baud: 960 bytes a second") << 9600u << qint64(1'000'000'000) << qint64(960);
    QTest::addRow("921600 baud: 92160 bytes a second") << 921600u << qint64(1'000'000'000) << qint64(92160);
    // 115200 / 10 is 11520 bytes a second, or 11.52 in a millisecond; the unfinished byte does not
    // count.
    QTest::addRow("115200 baud: 11 bytes in a millisecond") << 115200u << qint64(1'000'000) << qint64(11);
}

void TstPacing::bytesCarried()
{
    QFETCH(uint, baud);
    QFETCH(qint64, elapsedNs);
    QFETCH(qint64, bytes);
    WirePacer pacer(baud);
    pacer.wake(t0);
    QCOMPARE(qint64(pacer.allowance(t0 + std::chrono::nanoseconds(elapsedNs))), bytes);
}

void TstPacing::idleWireGivesNoCredit()
{
    WirePacer pacer(9600);
    pacer.wake(t0);
    QCOMPARE(pacer.allowance(t0 + 1s), size_t(960));
    // Asking for the allowance uses nothing up; only take() does, which is why the same moment
    // then yields 0.
    pacer.take(960);
    QCOMPARE(pacer.allowance(t0 + 1s), size_t(0));
    // Data arriving while the wire is still busy queues behind it.
    pacer.wake(t0 + 500ms);
    QCOMPARE(pacer.allowance(t0 + 1s), size_t(0));
    // The 960 bytes keep the wire busy until t0 + 1s, so the next byte is complete one byte time
    // after that. The wake at 500 ms must not move this.
    QCOMPARE(pacer.nextByteAt(), t0 + 1s + 1'041'667ns);
    // After the wire stood idle, the next data starts from the wake.
    pacer.wake(t0 + 5s);
    // The four idle seconds must not turn into a burst of saved-up bytes.
    QCOMPARE(pacer.allowance(t0 + 5s), size_t(0));
    QCOMPARE(pacer.allowance(t0 + 5s + 1'041'667ns), size_t(1));
}

void TstPacing::unpacedWireTakesEverything()
{
    WirePacer pacer(0);
    QVERIFY(!pacer.paced());
    pacer.wake(t0);
    QCOMPARE(pacer.allowance(t0), std::numeric_limits<size_t>::max());
}

void TstPacing::rateKeepsItsAverageThroughJitter()
{
    RateSchedule schedule(100);
    schedule.start(t0);
    for (int k = 0; k < 50; ++k) {
        const auto due = schedule.due();
        QVERIFY(due);
        // Lateness must not add up: frame 1 goes out at t0 + 17ms, yet frame 2 stays due at t0 +
        // 20ms.
        QCOMPARE(*due, t0 + k * 10ms);
        schedule.advance(*due + (k % 2 ? 7ms : 1ms));
    }
}

void TstPacing::rateStartsAfreshAfterAStall()
{
    RateSchedule schedule(100);
    schedule.start(t0);
    schedule.advance(t0);
    // Late by exactly kMaxLag still counts as jitter, so the next frame keeps its place at t0 +
    // 20ms. The longer stall below starts a new count from the moment of sending, without making
    // up the frames missed in between.
    schedule.advance(t0 + 10ms + RateSchedule::kMaxLag);
    QCOMPARE(*schedule.due(), t0 + 20ms);
    schedule.advance(t0 + 2s);
    QCOMPARE(*schedule.due(), t0 + 2s + 10ms);
}

void TstPacing::rateZeroAndMax()
{
    RateSchedule none(0);
    none.start(t0);
    // At rate 0 nothing is ever due, which due() reports as an empty optional.
    QVERIFY(!none.due());

    RateSchedule max(std::numeric_limits<double>::infinity());
    max.start(t0);
    for (int k = 0; k < 3; ++k) {
        // Without a limit, a frame must be due by the time it is asked for, however far the clock
        // has moved on.
        QVERIFY(*max.due() <= t0 + k * 1s);
        max.advance(t0 + k * 1s);
    }
}

QTEST_GUILESS_MAIN(TstPacing)
#include "tst_pacing.moc"
