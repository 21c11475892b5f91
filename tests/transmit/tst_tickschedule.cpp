#include "transmit/tickschedule.h"

#include <QTest>

using namespace orvessa;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::vector<int>)

class TstTickSchedule : public QObject {
    Q_OBJECT
private slots:
    void wakes_data();
    void wakes();
    void restartAndStop();
};

// Times in tenths of a millisecond from the start; each wake either runs a
// tick or does not, and a tick moves the next slot as the schedule says.
void TstTickSchedule::wakes_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<std::vector<int>>("wakes");
    QTest::addColumn<std::vector<int>>("ticks");   // 1: the wake ran a tick
    QTest::addColumn<std::vector<int>>("nexts");   // next slot after each wake
    QTest::addColumn<int>("dropped");
    QTest::addRow("on time")
        << 10 << std::vector {10, 20, 30} << std::vector {1, 1, 1} << std::vector {20, 30, 40} << 0;
    QTest::addRow("early wake runs nothing")
        << 10 << std::vector {9, 10} << std::vector {0, 1} << std::vector {10, 20} << 0;
    QTest::addRow("late tick does not shift the next")
        << 10 << std::vector {17, 20, 30} << std::vector {1, 1, 1} << std::vector {20, 30, 40} << 0;
    QTest::addRow("a stall past the next slot owes that one tick")
        << 10 << std::vector {10, 35, 35, 40} << std::vector {1, 1, 1, 1} << std::vector {20, 30, 40, 50} << 0;
    QTest::addRow("a long stall runs two ticks, drops the rest")
        << 10 << std::vector {10, 125, 125, 125, 130} << std::vector {1, 1, 1, 0, 1}
        << std::vector {20, 120, 130, 130, 140} << 9;
    QTest::addRow("second wake within the same slot")
        << 10 << std::vector {12, 15, 20} << std::vector {1, 0, 1} << std::vector {20, 20, 30} << 0;
}

void TstTickSchedule::wakes()
{
    QFETCH(int, interval);
    QFETCH(std::vector<int>, wakes);
    QFETCH(std::vector<int>, ticks);
    QFETCH(std::vector<int>, nexts);
    QFETCH(int, dropped);
    const auto at = [](int tenths) { return TickSchedule::Time(std::chrono::microseconds(100 * tenths)); };
    const TickSchedule::Time origin = 5s; // any origin: only differences count
    TickSchedule schedule;
    schedule.start(origin, at(interval));
    QCOMPARE(schedule.next(), origin + at(interval));
    for (size_t i = 0; i < wakes.size(); ++i) {
        QCOMPARE(schedule.wake(origin + at(wakes[i])), ticks[i] == 1);
        QCOMPARE(schedule.next(), origin + at(nexts[i]));
    }
    QCOMPARE(schedule.dropped(), uint64_t(dropped));
}

void TstTickSchedule::restartAndStop()
{
    TickSchedule schedule;
    QVERIFY(!schedule.isRunning());
    QVERIFY(!schedule.wake(1h));

    schedule.start(0ms, 2ms);
    QVERIFY(schedule.wake(9ms));
    QCOMPARE(schedule.dropped(), uint64_t(2));
    // A new start counts afresh from its own moment.
    schedule.start(9500us, 1ms);
    QCOMPARE(schedule.dropped(), uint64_t(0));
    QCOMPARE(schedule.next(), TickSchedule::Time(10500us));

    schedule.stop();
    QVERIFY(!schedule.isRunning());
    QVERIFY(!schedule.wake(1h));

    // An interval of 0 ms never comes due.
    schedule.start(0ms, 0ms);
    QVERIFY(!schedule.isRunning());
    QVERIFY(!schedule.wake(1h));
}

QTEST_GUILESS_MAIN(TstTickSchedule)
#include "tst_tickschedule.moc"
