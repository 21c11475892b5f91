#include "tests/support/faketicktimer.h"
#include "transmit/periodicsender.h"

#include <QTest>

using namespace orvessa;

Q_DECLARE_METATYPE(std::optional<IntervalProblem>)

class TstPeriodicSender : public QObject {
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
    void startStopAndCount();
    void unusableTextRefusesStart();
    void intervalChangeRepaces();
    void zeroIntervalStaysOnWithoutTicks();
};

void TstPeriodicSender::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ms");
    QTest::addColumn<std::optional<IntervalProblem>>("problem");
    const std::optional<IntervalProblem> ok;
    QTest::addRow("500") << "500" << 500 << ok;
    QTest::addRow("zero") << "0" << 0 << ok;
    QTest::addRow("largest") << "32767" << 32767 << ok;
    QTest::addRow("blanks around") << " 20 " << 20 << ok;
    QTest::addRow("fraction rounds half to even") << "2.5" << 2 << ok;
    QTest::addRow("exponent") << "1e3" << 1000 << ok;
    QTest::addRow("small negative fraction rounds to 0") << "-0.4" << 0 << ok;
    QTest::addRow("empty") << "" << 0 << std::optional(IntervalProblem::Empty);
    QTest::addRow("only blanks") << "   " << 0 << std::optional(IntervalProblem::Empty);
    QTest::addRow("letters") << "5x" << 0 << std::optional(IntervalProblem::NotANumber);
    QTest::addRow("lone sign") << "-" << 0 << std::optional(IntervalProblem::NotANumber);
    QTest::addRow("negative") << "-1" << 0 << std::optional(IntervalProblem::Negative);
    QTest::addRow("huge negative") << "-1e99" << 0 << std::optional(IntervalProblem::Negative);
    QTest::addRow("above 32767") << "32768" << 0 << std::optional(IntervalProblem::TooLarge);
    QTest::addRow("huge") << "9e99" << 0 << std::optional(IntervalProblem::TooLarge);
}

void TstPeriodicSender::reading()
{
    QFETCH(QString, text);
    QFETCH(int, ms);
    QFETCH(std::optional<IntervalProblem>, problem);
    const IntervalReading reading = readInterval(text.toStdString());
    QCOMPARE(reading.problem, problem);
    QCOMPARE(reading.ms, ms);
    if (problem)
        QVERIFY(!intervalProblemText(*problem).empty());
}

void TstPeriodicSender::startStopAndCount()
{
    FakeTickTimer timer;
    PeriodicSender periodic(timer);
    QVERIFY(periodic.start("250").ok());
    QVERIFY(periodic.isOn());
    QVERIFY(timer.running);
    QCOMPARE(timer.interval, 250);
    QCOMPARE(periodic.countTick(), std::string("1"));
    QCOMPARE(periodic.countTick(), std::string("2"));
    periodic.stop();
    QVERIFY(!periodic.isOn());
    QVERIFY(!timer.running);
    QCOMPARE(periodic.sendCount(), 2.0);

    QVERIFY(periodic.start("250").ok());
    QCOMPARE(periodic.sendCount(), 0.0);
    QCOMPARE(periodic.countTick(), std::string("1"));

    periodic.reset();
    QVERIFY(!periodic.isOn());
    QVERIFY(!timer.running);
    QCOMPARE(periodic.interval(), PeriodicSender::kStartInterval);
    QCOMPARE(periodic.sendCount(), 0.0);
}

void TstPeriodicSender::unusableTextRefusesStart()
{
    FakeTickTimer timer;
    PeriodicSender periodic(timer);
    periodic.countTick();
    const auto started = periodic.start("abc");
    QVERIFY(!started.ok());
    QCOMPARE(started.error(), IntervalProblem::NotANumber);
    QVERIFY(!periodic.isOn());
    QVERIFY(!timer.running);
    QCOMPARE(periodic.interval(), 500);
    QCOMPARE(periodic.sendCount(), 1.0);
}

void TstPeriodicSender::intervalChangeRepaces()
{
    FakeTickTimer timer;
    PeriodicSender periodic(timer);
    periodic.intervalTextChanged("100");
    QCOMPARE(periodic.interval(), 100);
    QVERIFY(!timer.running);

    QVERIFY(periodic.start("100").ok());
    const int starts = timer.starts;
    for (const char *editing : {"", "1", "10", "100x", "-5", "99999"}) {
        periodic.intervalTextChanged(editing);
        if (QByteArray(editing) == "1" || QByteArray(editing) == "10")
            QCOMPARE(timer.interval, periodic.interval());
    }
    QCOMPARE(periodic.interval(), 10);
    QCOMPARE(timer.starts, starts + 2);
    QVERIFY(timer.running);

    periodic.intervalTextChanged("10");
    QCOMPARE(timer.starts, starts + 2);
}

void TstPeriodicSender::zeroIntervalStaysOnWithoutTicks()
{
    FakeTickTimer timer;
    PeriodicSender periodic(timer);
    QVERIFY(periodic.start("0").ok());
    QVERIFY(periodic.isOn());
    QVERIFY(!timer.running);

    periodic.intervalTextChanged("50");
    QVERIFY(timer.running);
    QCOMPARE(timer.interval, 50);
    periodic.intervalTextChanged("0");
    QVERIFY(periodic.isOn());
    QVERIFY(!timer.running);

    periodic.stop();
    QVERIFY(!periodic.isOn());
}

QTEST_GUILESS_MAIN(TstPeriodicSender)
#include "tst_periodicsender.moc"
