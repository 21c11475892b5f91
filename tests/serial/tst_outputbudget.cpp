/*
 * Checks how many bytes may wait for a serial line before further output is refused. OutputBudget
 * derives a byte rate and a bound from the line settings, then estimates the backlog from what was
 * handed over and the time since. Time is passed in as nanoseconds, so the tests choose each
 * moment and need not wait.
 */
#include "serial/outputbudget.h"

#include <QTest>

using namespace orvessa;

namespace {

constexpr int64_t kMs = 1'000'000; // nanoseconds

// Takes the value without checking, so the text must be one that readLineSettings accepts.
LineSettings settings(const char *text)
{
    return readLineSettings(text).value();
}

} // namespace

class TstOutputBudget : public QObject {
    Q_OBJECT
private slots:
    void boundFollowsTheLine_data();
    void boundFollowsTheLine();
    void admission_data();
    void admission();
    void backlogDrainsAtTheLineRate();
};

// A byte costs a start bit, its data bits, a parity bit if used and the stop bits. 8N1 is 10 bits:
// 921600 / 10 = 92160 bytes a second, and a quarter of that is 23040. With E,8,2 it is 12 bits,
// with N,5,1.5 it is 7.5. At 300 baud a quarter second is 7.5 bytes, so the floor of 64 applies.
void TstOutputBudget::boundFollowsTheLine_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<double>("bytesPerSecond");
    QTest::addColumn<int>("bound");
    QTest::addRow("921600 baud 8N1: a quarter second") << "921600,N,8,1" << 92160.0 << 23040;
    QTest::addRow("9600 baud 8N1") << "9600,N,8,1" << 960.0 << 240;
    QTest::addRow("parity and two stop bits cost two more bits") << "9600,E,8,2" << 800.0 << 200;
    QTest::addRow("1.5 stop bits and 5 data bits") << "7500,N,5,1.5" << 1000.0 << 250;
    QTest::addRow("300 baud: the floor of two frames") << "300,N,8,1" << 30.0 << 64;
}

void TstOutputBudget::boundFollowsTheLine()
{
    QFETCH(QString, settings);
    QFETCH(double, bytesPerSecond);
    QFETCH(int, bound);
    // The fetched variable hides the helper of the same name; the leading :: reaches the function.
    const OutputBudget budget(::settings(settings.toLatin1().constData()));
    QCOMPARE(budget.bytesPerSecond(), bytesPerSecond);
    QCOMPARE(budget.bound(), size_t(bound));
}

void TstOutputBudget::admission_data()
{
    // At 9600 baud 8N1 (960 bytes a second, bound 240), bytes handed over at
    // 0 ms, asked at the given moment for a text, with the driver's count.
    QTest::addColumn<int>("handed");
    QTest::addColumn<int>("atMs");
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("driverCount");
    QTest::addColumn<bool>("admits");
    QTest::addRow("idle line takes a text") << 0 << 0 << 27 << 0 << true;
    QTest::addRow("idle line takes a text past the bound") << 0 << 0 << 30001 << 0 << true;
    // 200 + 40 just reaches the bound of 240 and is admitted; 41 would pass it.
    QTest::addRow("text fits beside the backlog") << 200 << 0 << 40 << 0 << true;
    QTest::addRow("text would pass the bound") << 200 << 0 << 41 << 0 << false;
    QTest::addRow("busy line refuses a long text") << 1 << 0 << 30001 << 0 << false;
    // In 50 ms the line carries 960 * 0.05 = 48 bytes, leaving 192 of 240 and room for exactly 48.
    QTest::addRow("after 50 ms 48 bytes were carried") << 240 << 50 << 48 << 0 << true;
    QTest::addRow("but not 49") << 240 << 50 << 49 << 0 << false;
    // 100 bytes take a little over 104 ms, so at 105 ms the line is idle and takes a text of any
    // length.
    QTest::addRow("a long text once the line is idle") << 100 << 105 << 30001 << 0 << true;
    // 230 + 27 = 257 passes the bound, although the budget itself has recorded nothing.
    QTest::addRow("driver still holding more than the backlog") << 0 << 0 << 27 << 230 << false;
    QTest::addRow("driver count within the bound") << 0 << 0 << 27 << 213 << true;
}

void TstOutputBudget::admission()
{
    QFETCH(int, handed);
    QFETCH(int, atMs);
    QFETCH(int, text);
    QFETCH(int, driverCount);
    QFETCH(bool, admits);
    OutputBudget budget(settings("9600,N,8,1"));
    // A start other than zero shows that only time differences count.
    const int64_t start = 5'000 * kMs;
    if (handed > 0)
        budget.handedOver(size_t(handed), start);
    QCOMPARE(budget.admits(size_t(text), size_t(driverCount), start + atMs * kMs), admits);
}

void TstOutputBudget::backlogDrainsAtTheLineRate()
{
    OutputBudget budget(settings("9600,N,8,1"));
    budget.handedOver(96, 0);
    // 96 bytes take 100 ms at 960 bytes a second. The second batch waits for the first, so the
    // line is busy until 200 ms.
    budget.handedOver(96, 0); // joins the end of the first: 200 ms in all
    QCOMPARE(budget.backlog(0), size_t(192));
    QCOMPARE(budget.backlog(100 * kMs), size_t(96));
    QCOMPARE(budget.backlog(200 * kMs), size_t(0));
    QCOMPARE(budget.lineTimeMs(192), int64_t(200));

    // A line idle since 200 ms starts afresh when handed more at 1 s.
    budget.handedOver(96, 1000 * kMs);
    // Had the new bytes been added to the old end at 200 ms, they would count as sent by now and
    // the backlog would be 0.
    QCOMPARE(budget.backlog(1000 * kMs), size_t(96));
    QCOMPARE(budget.backlog(1100 * kMs), size_t(0));

    budget.handedOver(96, 2000 * kMs);
    // Without the reset, 96 bytes would still be waiting at this same moment.
    budget.reset();
    QCOMPARE(budget.backlog(2000 * kMs), size_t(0));
}

QTEST_GUILESS_MAIN(TstOutputBudget)
#include "tst_outputbudget.moc"
