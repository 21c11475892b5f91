#include "common/elapsedstamp.h"
#include "tests/support/testclock.h"

#include <QTest>

#include <limits>

using namespace orvessa;

class TstElapsedStamp : public QObject {
    Q_OBJECT
private slots:
    void format_data();
    void format();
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
    QTest::addRow("large values do not overflow")
        << 9'000'000'000'000'000'000LL << 0LL << 1'000'000'000LL << "." << "9000000000.000000";
    QTest::addRow("rounding carries into the next second")
        << 1'999'999'500LL << 0LL << 1'000'000'000LL << "." << "2.000000";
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

void TstElapsedStamp::failedReadKeepsCounterNow()
{
    TestClock clock;
    ElapsedStamp stamp(clock, '.');
    stamp.setCounterFreq(1000);
    clock.now = 3000;
    QCOMPARE(QString::fromStdString(stamp.take()), QString("3.000000"));
    clock.now = 9000;
    clock.ok = false;
    QCOMPARE(QString::fromStdString(stamp.take()), QString("3.000000"));
    QCOMPARE(stamp.counterNow(), int64_t(3000));
}

QTEST_GUILESS_MAIN(TstElapsedStamp)
#include "tst_elapsedstamp.moc"
