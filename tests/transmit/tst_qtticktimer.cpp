#include "transmit/qtticktimer.h"

#include <QElapsedTimer>
#include <QTest>

using namespace orvessa;

// The program's tick timer on the real clock: it must tick at all, never
// before a tick is due, and re-pace on a new start.
class TstQtTickTimer : public QObject {
    Q_OBJECT
private slots:
    void ticksAreNeverEarly_data();
    void ticksAreNeverEarly();
};

void TstQtTickTimer::ticksAreNeverEarly_data()
{
    QTest::addColumn<int>("interval");
    QTest::addRow("1 ms") << 1;
    QTest::addRow("7 ms") << 7;
}

void TstQtTickTimer::ticksAreNeverEarly()
{
    QFETCH(int, interval);
    QtTickTimer timer;
    QElapsedTimer clock;
    std::vector<qint64> at;
    timer.onTick = [&] { at.push_back(clock.nsecsElapsed()); };
    clock.start();
    timer.start(interval);
    QTRY_VERIFY_WITH_TIMEOUT(at.size() >= 40, 20000);
    timer.stop();
    // The n-th tick belongs to the n-th slot or a later one.
    for (size_t i = 0; i < at.size(); ++i)
        QVERIFY2(at[i] >= qint64(i + 1) * interval * 1'000'000, qPrintable(QString::number(i)));

    at.clear();
    clock.restart();
    timer.start(interval);
    QTRY_VERIFY_WITH_TIMEOUT(!at.empty(), 20000);
    QVERIFY(at.front() >= interval * 1'000'000);
}

QTEST_GUILESS_MAIN(TstQtTickTimer)
#include "tst_qtticktimer.moc"
