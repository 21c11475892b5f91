/*
 * Tests when ReplaySchedule wants each frame sent. No real time passes: the tests hand in the
 * clock values themselves, first to start(), then to isDue(), sent(), pause() and resume().
 * dueTimesOf() plays a perfectly punctual sender, while the other tests call the steps by hand to
 * be late or to pause.
 */
#include "logs/replayschedule.h"

#include <QTest>

using namespace orvessa;

class TstReplaySchedule : public QObject {
    Q_OBJECT
private slots:
    void dueTimes_data();
    void dueTimes();
    void lateFramesAreSentAndCounted();
    void pauseMovesTheRestOn();
    void loopStartsAgain();
};

namespace {

std::vector<FrameRecord> framesAt(const QList<qint64> &times)
{
    std::vector<FrameRecord> frames;
    for (const qint64 t : times) {
        FrameRecord f;
        f.timeUs = t;
        frames.push_back(f);
    }
    return frames;
}

// Sends every frame the moment it is due and notes when that was.
QList<qint64> dueTimesOf(ReplaySchedule &schedule, int most)
{
    QList<qint64> due;
    // The start is not 0, so due times that ignored it would show once 1000 is taken off again.
    schedule.start(1000);
    // A looping schedule is not done after its last frame, so most ends the loop. dueUs() is
    // dereferenced only while frames remain.
    while (!schedule.done() && due.size() < most) {
        const int64_t at = *schedule.dueUs();
        due << at - 1000;
        schedule.sent(at);
    }
    return due;
}

} // namespace

void TstReplaySchedule::dueTimes_data()
{
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("timed");
    QTest::addColumn<QList<qint64>>("due");
    // Due times are the distances from the first frame divided by the speed: 5010000 lies 10000
    // after it, which makes 1000 at speed 10 and 100000 at 0.1.
    const QList<qint64> times{5000000, 5000100, 5010000, 6000000};
    QTest::addRow("original spacing") << times << 1.0 << true << QList<qint64>{0, 100, 10000, 1000000};
    QTest::addRow("ten times as fast") << times << 10.0 << true << QList<qint64>{0, 10, 1000, 100000};
    QTest::addRow("a tenth as fast") << times << 0.1 << true << QList<qint64>{0, 1000, 100000, 10000000};
    QTest::addRow("faster than 10 is held at 10") << times << 50.0 << true << QList<qint64>{0, 10, 1000, 100000};
    QTest::addRow("as fast as the line takes them") << times << 0.0 << true << QList<qint64>{0, 0, 0, 0};
    // Gaps are added up with negative ones taken as 0: -50, 10 and 140 give 0, 10 and 150.
    // Subtracting the first time would give 100 for the last frame.
    QTest::addRow("times running backwards give no spacing")
        << QList<qint64>{100, 50, 60, 200} << 1.0 << true << QList<qint64>{0, 0, 10, 150};
    QTest::addRow("a file without times at its rate") << QList<qint64>{0, 0, 0} << 1.0 << false
                                                       << QList<qint64>{0, 10000, 20000};
}

void TstReplaySchedule::dueTimes()
{
    QFETCH(QList<qint64>, times);
    QFETCH(double, speed);
    QFETCH(bool, timed);
    QFETCH(QList<qint64>, due);
    const std::vector<FrameRecord> frames = framesAt(times);
    ReplaySchedule schedule(frames, {speed, false, 10000, timed});
    QCOMPARE(dueTimesOf(schedule, 100), due);
    QCOMPARE(schedule.sentCount(), uint64_t(frames.size()));
    QCOMPARE(schedule.lateCount(), 0u);
}

void TstReplaySchedule::lateFramesAreSentAndCounted()
{
    const std::vector<FrameRecord> frames = framesAt({0, 1000, 2000, 3000, 100000});
    ReplaySchedule schedule(frames, {});
    schedule.start(0);
    QVERIFY(schedule.isDue(0));
    schedule.sent(0);
    QVERIFY(!schedule.isDue(999));
    // The line was busy: the next three go out late, one after the other.
    schedule.sent(5000);
    QVERIFY(schedule.isDue(5000));
    schedule.sent(5000);
    schedule.sent(5001);
    QCOMPARE(schedule.lateCount(), 3u);
    // ... and the schedule keeps its times, so the replay catches up.
    QCOMPARE(*schedule.dueUs(), 100000);
    // 500 µs behind its due time, yet not counted as late, while 5001 for a frame due at 3000 was.
    // The limit lies between those two delays.
    schedule.sent(100500);
    QVERIFY(schedule.done());
    QCOMPARE(schedule.sentCount(), 5u);
    QCOMPARE(schedule.lateCount(), 3u);
}

void TstReplaySchedule::pauseMovesTheRestOn()
{
    const std::vector<FrameRecord> frames = framesAt({0, 1000});
    ReplaySchedule schedule(frames, {});
    schedule.start(0);
    schedule.sent(0);
    schedule.pause(500);
    QVERIFY(!schedule.isDue(5000));
    // The pause lasted 5000 µs, so the frame due at 1000 moves to 6000 and is not late when sent
    // then.
    schedule.resume(5500);
    QCOMPARE(*schedule.dueUs(), 6000);
    schedule.sent(6000);
    QCOMPARE(schedule.lateCount(), 0u);
}

void TstReplaySchedule::loopStartsAgain()
{
    const std::vector<FrameRecord> frames = framesAt({0, 300, 600});
    // The mean spacing is 600 / 2 = 300, so the second pass begins at 900 and the third at 1800.
    // The seventh frame sent belongs to that third pass, which pass() calls 2 as it counts from 0.
    ReplaySchedule schedule(frames, {1.0, true, 10000, true});
    // One mean spacing after the last frame, the first comes again.
    QCOMPARE(dueTimesOf(schedule, 7), (QList<qint64>{0, 300, 600, 900, 1200, 1500, 1800}));
    QCOMPARE(schedule.pass(), 2u);
    QVERIFY(!schedule.done());
}

QTEST_GUILESS_MAIN(TstReplaySchedule)
#include "tst_replayschedule.moc"
