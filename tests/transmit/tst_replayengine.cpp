/*
 * Drives the replay engine in two ways. Four tests step it by hand against a fake port and a clock
 * they set themselves, so the expected times are exact: start() sends what is due at once, a later
 * step() what has come due since. The last test never calls step(): it lets the event loop run the
 * engine over a pseudo-terminal and compares the bytes that arrive with the lines expected.
 */
#include "serial/serialportcomm.h"
#include "sim/ptypair.h"
#include "tests/support/fakecommcontrol.h"
#include "tests/support/testclock.h"
#include "transmit/replayengine.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

using namespace orvessa;
using namespace std::chrono_literals;

// The spy stores the signal's argument in a QVariant, and value<End>() can read it back only for a
// declared metatype.
Q_DECLARE_METATYPE(orvessa::ReplayEngine::End)

class TstReplayEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<ReplayEngine::End>(); }
    void sendsEachFrameAtItsTime();
    void waitsForRoomAndCountsLate();
    void pauseHoldsAndStopEnds();
    void aClosedPortEndsIt();
    void everyFrameReachesTheWire_data();
    void everyFrameReachesTheWire();
};

namespace {

FrameRecord frameAt(int64_t ms, uint32_t id, Direction dir = Direction::Rx)
{
    FrameRecord f;
    // Log times start at 5 s, not 0, so the tests pass only if the engine counts from the first
    // frame: frameAt(100) carries 5,100,000 us yet is due at clock 100.
    f.timeUs = 5'000'000 + ms * 1000;
    f.id = id;
    f.dlc = 1;
    f.data[0] = uint8_t(id);
    f.dir = dir;
    return f;
}

// The clock counts milliseconds; the test moves it.
struct Rig {
    // The engine is built on comm and clock, and the spy on the engine, so this order of members
    // must stay.
    FakeCommControl comm;
    TestClock clock;
    ReplayEngine engine{comm, clock};
    QSignalSpy ended{&engine, &ReplayEngine::ended};

    Rig() { comm.open(); }
    void at(int64_t ms)
    {
        clock.now = ms;
        engine.step();
    }
};

} // namespace

void TstReplayEngine::sendsEachFrameAtItsTime()
{
    Rig rig;
    // The third frame is a Tx frame, and its 50 ms lies before the 100 ms of the one ahead of it.
    rig.engine.start({frameAt(0, 0x100), frameAt(100, 0x101), frameAt(50, 0x102, Direction::Tx), frameAt(250, 0x103)},
                     {}, false);
    QCOMPARE(rig.comm.written, (std::vector<std::string>{"t100100\r"}));
    rig.at(99);
    QCOMPARE(rig.comm.written.size(), 1u);
    rig.at(100);
    QCOMPARE(rig.comm.written.back(), "t101101\r");
    QCOMPARE(rig.ended.count(), 0);
    rig.at(250);
    QCOMPARE(rig.comm.written.back(), "t103103\r");
    QCOMPARE(rig.comm.written.size(), 3u); // the sent frame stays out
    QCOMPARE(rig.ended.count(), 1);
    QCOMPARE(rig.ended.first().first().value<ReplayEngine::End>(), ReplayEngine::End::Done);
    QCOMPARE(rig.engine.sent(), 3u);
    QCOMPARE(rig.engine.late(), 0u);
}

void TstReplayEngine::waitsForRoomAndCountsLate()
{
    Rig rig;
    rig.engine.start({frameAt(0, 1), frameAt(10, 2), frameAt(20, 3), frameAt(1000, 4)}, {}, true);
    // The line turns busy only after start() has sent the frame due at 0.
    rig.comm.lineBusy = true;
    rig.at(10);
    rig.at(400);
    QCOMPARE(rig.comm.written.size(), 1u);
    QCOMPARE(rig.engine.waits(), 2u);
    rig.comm.lineBusy = false;
    // The frames due at 10 and 20 go out 490 and 480 ms late.
    rig.at(500);
    // Both waiting frames go now, in their order, and count late; the last
    // keeps its time.
    QCOMPARE(rig.comm.written, (std::vector<std::string>{"t001101\r", "t002102\r", "t003103\r"}));
    QCOMPARE(rig.engine.late(), 2u);
    rig.at(1000);
    QCOMPARE(rig.comm.written.size(), 4u);
    QCOMPARE(rig.engine.late(), 2u);
}

void TstReplayEngine::pauseHoldsAndStopEnds()
{
    Rig rig;
    rig.engine.start({frameAt(0, 1), frameAt(100, 2), frameAt(200, 3)}, {}, true);
    rig.clock.now = 50;
    rig.engine.pause();
    rig.at(1000);
    QCOMPARE(rig.comm.written.size(), 1u);
    rig.clock.now = 1000;
    // The pause came at 50, with 50 ms left to the second frame. Resuming at 1000 makes it due at
    // 1050, and since the whole schedule moves, it does not count as late.
    rig.engine.resume();
    rig.at(1049);
    QCOMPARE(rig.comm.written.size(), 1u);
    rig.at(1050);
    QCOMPARE(rig.comm.written.size(), 2u);
    QCOMPARE(rig.engine.late(), 0u);
    rig.engine.stop();
    QCOMPARE(rig.ended.count(), 1);
    QCOMPARE(rig.ended.first().first().value<ReplayEngine::End>(), ReplayEngine::End::Stopped);
    rig.at(5000);
    QCOMPARE(rig.comm.written.size(), 2u);
    QCOMPARE(rig.engine.sent(), 2u);
    QVERIFY(!rig.engine.running());
}

void TstReplayEngine::aClosedPortEndsIt()
{
    Rig rig;
    rig.engine.start({frameAt(0, 1), frameAt(100, 2)}, {}, true);
    rig.comm.close();
    rig.at(100);
    QCOMPARE(rig.ended.count(), 1);
    QCOMPARE(rig.ended.first().first().value<ReplayEngine::End>(), ReplayEngine::End::PortClosed);
}

void TstReplayEngine::everyFrameReachesTheWire_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("mustWait");
    QTest::addRow("as fast as a 921600-baud line takes them") << "921600,N,8,1" << 5000 << false;
    QTest::addRow("a 19200-baud line makes them wait") << "19200,N,8,1" << 120 << true;
}

void TstReplayEngine::everyFrameReachesTheWire()
{
    QFETCH(QString, settings);
    QFETCH(int, frames);
    QFETCH(bool, mustWait);
    sim::PtyPair pty;
    QVERIFY(pty.isValid());
    PortDevices ports({{1, pty.slavePath()}});
    SerialPortComm comm(ports);
    comm.setCommPort(1);
    QVERIFY(comm.setSettings(settings.toStdString()).ok());
    QVERIFY(comm.open().ok());
    SteadyCounterClock clock;
    ReplayEngine engine(comm, clock);
    QSignalSpy ended(&engine, &ReplayEngine::ended);

    std::vector<FrameRecord> log;
    std::string want;
    for (int i = 0; i < frames; ++i) {
        FrameRecord f = frameAt(i, uint32_t(i) & 0x7FF);
        f.extended = i % 3 == 0;
        f.remote = i % 5 == 0;
        // The largest extended identifier is 4999 * 4099 = 20,490,901, well inside 29 bits.
        f.id = f.extended ? uint32_t(i) * 4099 : uint32_t(i) & 0x7FF;
        f.dlc = uint8_t(i % 9);
        for (int b = 0; b < 8; ++b)
            f.data[size_t(b)] = f.remote ? 0 : uint8_t(i + b);
        log.push_back(f);
        std::array<char, kLongestFrameLine> buffer;
        // The expected text comes from the program's own line writer, so this test checks loss,
        // order and repetition; the literal lines in the tests above pin the format.
        want += std::string(writeFrameLine(f, buffer)) + '\r';
    }
    engine.start(log, {0, false, 0, true}, false);
    std::string wire;
    const QDeadlineTimer deadline(30000);
    while (wire.size() < want.size() && !deadline.hasExpired()) {
        // Waiting runs the event loop, which the engine needs to go on. The inner loop then
        // empties the terminal, so that unread bytes do not hold up the sender.
        QTest::qWait(5);
        while (pty.readSome(wire, 0ms) > 0) {
        }
    }
    QCOMPARE(wire.size(), want.size());
    QVERIFY(wire == want);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(engine.sent(), uint64_t(frames));
    // Only the slow line is sure to make frames wait; on the fast one either outcome passes.
    if (mustWait)
        QVERIFY(engine.waits() > 0);
}

QTEST_GUILESS_MAIN(TstReplayEngine)
#include "tst_replayengine.moc"
