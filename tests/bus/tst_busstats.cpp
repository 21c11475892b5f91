/*
 * Feeds lines with made-up times to BusStats and checks the rows, rates and totals it builds; two
 * more tests cover the line load formula and the column envelope used for plots. Times are passed
 * in rather than read from a clock, so results do not depend on how fast the machine is. Most
 * tables give times in milliseconds, which feed() turns into the nanoseconds BusStats takes. The
 * tests with a _data method run once per table row, each time with a fresh BusStats where they use
 * one.
 */
#include "bus/busstats.h"
#include "bus/columnenvelope.h"
#include "bus/lineload.h"

#include <QTest>

using namespace orvessa;

namespace {

constexpr int64_t kMs = 1'000'000;

// A time in ms, or a break of the line (a pause, a loss, a closing) before the next frame.
constexpr int64_t kBreak = -1;

// Sends the same line at each listed time, so all frames land in one row. Real times in the tables
// start at 0, which leaves -1 free to mean a break.
void feed(BusStats &stats, const char *line, const QList<qint64> &timesMs)
{
    for (const qint64 t : timesMs) {
        if (t == kBreak)
            stats.breakLine();
        else
            stats.lineReceived(line, t * kMs);
    }
}

} // namespace

class TstBusStats : public QObject {
    Q_OBJECT
private slots:
    void intervals_data();
    void intervals();
    void rateOverASlidingSecond_data();
    void rateOverASlidingSecond();
    void changedBytes_data();
    void changedBytes();
    void silence_data();
    void silence();
    void rowsPerDirectionKindAndIdentifier();
    void rowCapCountsTheRestInOneRow();
    void totals();
    void restartForgetsEverything();
    void lineLoad_data();
    void lineLoad();
    void envelopeKeepsEveryColumnsExtremes();
};

void TstBusStats::intervals_data()
{
    QTest::addColumn<QList<qint64>>("timesMs");
    QTest::addColumn<int>("intervals");
    QTest::addColumn<double>("periodMs");
    QTest::addColumn<double>("minMs");
    QTest::addColumn<double>("maxMs");
    QTest::addColumn<double>("jitterMs");
    QTest::addRow("one frame has no period") << QList<qint64>{5} << 0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::addRow("steady 10 ms") << QList<qint64>{0, 10, 20, 30, 40} << 4 << 10.0 << 10.0 << 10.0 << 0.0;
    // Intervals 8, 12, 8, 12: mean 10, population deviation 2.
    QTest::addRow("alternating 8 and 12 ms") << QList<qint64>{0, 8, 20, 28, 40} << 4 << 10.0 << 8.0 << 12.0 << 2.0;
    // Intervals 1, 2, 3, 4, 5: mean 3, variance 2.
    QTest::addRow("growing gaps") << QList<qint64>{0, 1, 3, 6, 10, 15} << 5 << 3.0 << 1.0 << 5.0 << std::sqrt(2.0);
    // The gap of 4980 ms across the break is not an interval. What remains is 10 and 10 before it
    // and 10 after it, so three.
    QTest::addRow("a pause is left out") << QList<qint64>{0, 10, 20, kBreak, 5000, 5010} << 3 << 10.0 << 10.0 << 10.0 << 0.0;
    // A second break changes nothing: one interval of 100 ms is left on either side.
    QTest::addRow("two breaks in a row") << QList<qint64>{0, 100, kBreak, kBreak, 900, 1000} << 2 << 100.0 << 100.0 << 100.0 << 0.0;
    QTest::addRow("a break before the first frame") << QList<qint64>{kBreak, 0, 50, 100} << 2 << 50.0 << 50.0 << 50.0 << 0.0;
    // Seconds apart with microseconds of jitter: the deviation keeps its digits.
    QTest::addRow("tiny jitter on a long period")
        << QList<qint64>{1000000, 1001000, 1002000, 1003000} << 3 << 1000.0 << 1000.0 << 1000.0 << 0.0;
}

void TstBusStats::intervals()
{
    QFETCH(QList<qint64>, timesMs);
    QFETCH(int, intervals);
    QFETCH(double, periodMs);
    QFETCH(double, minMs);
    QFETCH(double, maxMs);
    QFETCH(double, jitterMs);
    BusStats stats;
    feed(stats, "t1A01FF", timesMs);
    QCOMPARE(stats.rowCount(), size_t(1));
    const IntervalStats &s = stats.row(0).intervals;
    QCOMPARE(int(s.count()), intervals);
    // Without an interval there is no mean, minimum or maximum to compare.
    if (intervals == 0)
        return;
    QCOMPARE(s.meanNs() / 1e6, periodMs);
    QCOMPARE(double(s.minNs()) / 1e6, minMs);
    QCOMPARE(double(s.maxNs()) / 1e6, maxMs);
    // The expected deviation can be 0, where QCOMPARE's relative tolerance for doubles allows no
    // error at all, so a fixed limit of 1e-9 ms is used. Seventeen digits in the message are
    // enough to show the exact double.
    QVERIFY2(std::abs(s.stdDevNs() / 1e6 - jitterMs) < 1e-9, qPrintable(QString::number(s.stdDevNs() / 1e6, 'g', 17)));
}

void TstBusStats::rateOverASlidingSecond_data()
{
    QTest::addColumn<QList<qint64>>("timesMs");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<int>("rate");
    // 300 frames from 0 to 2990 ms. At 2999 ms the last second holds those from 2000 to 2990,
    // which is 100.
    QList<qint64> every10ms;
    for (qint64 t = 0; t < 3000; t += 10)
        every10ms << t;
    QTest::addRow("100 a second, steady") << every10ms << qint64(2999) << 100;
    QTest::addRow("nothing yet") << QList<qint64>{} << qint64(0) << 0;
    QTest::addRow("all within the second") << QList<qint64>{100, 200, 300} << qint64(900) << 3;
    // The window reaches back to 999 ms, so the frames at 0 and 10 are gone and those at 1500 and
    // 1600 count.
    QTest::addRow("older than a second drop out") << QList<qint64>{0, 10, 1500, 1600} << qint64(1999) << 2;
    // No frame arrives after 20 ms, so the rate has to fall through the time of the question
    // alone.
    QTest::addRow("silent for long") << QList<qint64>{0, 10, 20} << qint64(60000) << 0;
    // A list of 1000 entries that are all 500: frames with the same time must each be counted.
    QTest::addRow("a burst") << QList<qint64>(1000, 500) << qint64(500) << 1000;
}

void TstBusStats::rateOverASlidingSecond()
{
    QFETCH(QList<qint64>, timesMs);
    QFETCH(qint64, nowMs);
    QFETCH(int, rate);
    BusStats stats;
    feed(stats, "t1000", timesMs);
    // An empty list of times creates no row, so row(0) must not be asked for.
    const uint64_t rowRate = stats.rowCount() ? stats.row(0).rate.inLastSecond(nowMs * kMs) : 0;
    QCOMPARE(int(rowRate), rate);
    // With one identifier on the bus, the total rate equals the row's.
    QCOMPARE(int(stats.totals().frameRate.inLastSecond(nowMs * kMs)), rate);
}

void TstBusStats::changedBytes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("changed"); // per byte of the last frame: x changed at the last frame, . not
    QTest::addRow("first frame marks nothing") << QStringList{"t1003112233"} << "...";
    QTest::addRow("same data marks nothing") << QStringList{"t1003112233", "t1003112233"} << "...";
    QTest::addRow("one byte changed") << QStringList{"t1003112233", "t1003112234"} << "..x";
    QTest::addRow("all changed") << QStringList{"t1002AABB", "t1002BBAA"} << "xx";
    // Byte 0 is 11 in both frames, and bytes 1 and 2 have no earlier value to differ from.
    QTest::addRow("a longer frame's new bytes are no change") << QStringList{"t10011", "t100311FFEE"} << "...";
    // An o stands for a byte that changed one frame before the last. Frames come at 10, 20 and 30
    // ms; the byte goes from 00 to 01 at 20 and must keep that time when 01 repeats at 30.
    QTest::addRow("a change then the same again stays marked at its time")
        << QStringList{"t100100", "t100101", "t100101"} << "o";
}

void TstBusStats::changedBytes()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, changed);
    BusStats stats;
    int64_t t = 0;
    // t moves on before each call, so after the loop it is the time of the last frame, which the
    // marks are measured against.
    for (const QString &line : lines)
        stats.lineReceived(line.toStdString(), t += 10 * kMs);
    const BusRow &row = stats.row(0);
    QCOMPARE(int(row.size), int(changed.size()));
    for (int b = 0; b < changed.size(); ++b) {
        const QChar mark = changed.at(b);
        const int64_t at = row.changedNs[size_t(b)];
        if (mark == QLatin1Char('x'))
            QCOMPARE(at, t);
        else if (mark == QLatin1Char('o'))
            QCOMPARE(at, t - 10 * kMs);
        else
            QCOMPARE(at, kNever);
    }
}

// The rows fit a limit that is the longer of one second and twice the mean period, counted from
// the last frame. A 10 ms row last seen at 20 is silent by 1021; a 2000 ms row last seen at 4000
// has until 8000. A single frame has no period, so the second applies.
void TstBusStats::silence_data()
{
    QTest::addColumn<QList<qint64>>("timesMs");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<bool>("silent");
    QTest::addRow("fast row within a second") << QList<qint64>{0, 10, 20} << qint64(900) << false;
    QTest::addRow("fast row after a second") << QList<qint64>{0, 10, 20} << qint64(1021) << true;
    QTest::addRow("slow row within twice its period") << QList<qint64>{0, 2000, 4000} << qint64(7900) << false;
    QTest::addRow("slow row after twice its period") << QList<qint64>{0, 2000, 4000} << qint64(8001) << true;
    QTest::addRow("a single frame, after a second") << QList<qint64>{0} << qint64(1001) << true;
}

void TstBusStats::silence()
{
    QFETCH(QList<qint64>, timesMs);
    QFETCH(qint64, nowMs);
    QFETCH(bool, silent);
    BusStats stats;
    feed(stats, "t1230", timesMs);
    QCOMPARE(stats.row(0).silent(nowMs * kMs), silent);
}

void TstBusStats::rowsPerDirectionKindAndIdentifier()
{
    BusStats stats;
    // Six lines but five rows, as t123 comes twice. The same number 123 makes four rows here,
    // because standard, extended, data and remote are kept apart.
    for (const char *line : {"t1231AA", "T1231", "e000001231AA", "E000001231", "t1231BB", "t1241AA"})
        stats.lineReceived(line, 0);
    // The same line sent instead of received gets a row of its own, the sixth.
    stats.lineSent("t1231AA", 0);
    stats.lineSent("not a frame", 0);
    QCOMPARE(stats.rowCount(), size_t(6));
    QCOMPARE(stats.row(0).count, uint64_t(2));
    QCOMPARE(stats.row(0).data[0], uint8_t(0xBB));
    QVERIFY(stats.row(1).remote && !stats.row(1).extended);
    QVERIFY(stats.row(2).extended && !stats.row(2).remote);
    QVERIFY(stats.row(3).extended && stats.row(3).remote);
    QCOMPARE(stats.row(4).id, 0x124u);
    QVERIFY(stats.row(5).sent);
    QCOMPARE(stats.row(5).id, 0x123u);
    QCOMPARE(stats.totals().sentFrames, uint64_t(1));
    // Sent bytes include one for each line's end, and text that is no frame counts too: 7 + 1 for
    // the frame and 11 + 1 for "not a frame".
    QCOMPARE(stats.totals().sentBytes, uint64_t(8 + 12));
}

void TstBusStats::rowCapCountsTheRestInOneRow()
{
    BusStats stats(3);
    // Identifiers 0, 1 and 2 fill the three rows; the seven from 3 to 9 go to the shared row.
    for (uint32_t id = 0; id < 10; ++id) {
        char line[16];
        std::snprintf(line, sizeof line, "e%08X0", unsigned(id));
        stats.lineReceived(line, id * kMs);
    }
    stats.lineReceived("e000000010", 20 * kMs); // a row that has its place still counts there
    QCOMPARE(stats.rowCount(), size_t(3));
    QCOMPARE(stats.row(1).count, uint64_t(2));
    QCOMPARE(stats.otherRow().count, uint64_t(7));
    QVERIFY(stats.otherRow().other);
    QCOMPARE(stats.totals().frames, uint64_t(11));

    // A flood of random identifiers does not grow the table past its cap.
    BusStats flood(1000);
    uint32_t x = 1;
    for (int i = 0; i < 100000; ++i) {
        // A fixed generator that wraps at 32 bits, so each run sees the same identifiers. Its low
        // 29 bits repeat only after 2^29 steps, which makes all 100000 identifiers different.
        x = x * 1103515245u + 12345u;
        char line[16];
        std::snprintf(line, sizeof line, "e%08X0", unsigned(x & 0x1FFFFFFF));
        flood.lineReceived(line, i);
    }
    QCOMPARE(flood.rowCount(), size_t(1000));
    // Exact because no identifier repeats: each of the 1000 rows holds one frame, and the other
    // 99000 are in the shared row.
    QCOMPARE(flood.otherRow().count + 1000, uint64_t(100000));
}

void TstBusStats::totals()
{
    BusStats stats;
    stats.bytesReceived(100);
    // Four frames, one of each kind, and three lines that are none: a word, an empty line and an
    // identifier cut short.
    for (const char *line : {"t1231AA", "T1230", "e000001231AA", "E000001230", "hello", "", "t12"})
        stats.lineReceived(line, 500 * kMs);
    stats.sendRefused();
    stats.sendRefused();
    const BusTotals &t = stats.totals();
    QCOMPARE(t.frames, uint64_t(4));
    QCOMPARE(t.standard, uint64_t(2));
    QCOMPARE(t.extended, uint64_t(2));
    QCOMPARE(t.remote, uint64_t(2));
    QCOMPARE(t.noFrames, uint64_t(3));
    // Bytes come from bytesReceived alone; the seven lines add nothing to the 100.
    QCOMPARE(t.bytes, uint64_t(100));
    QCOMPARE(t.byteRate.inLastSecond(600 * kMs), uint64_t(100));
    QCOMPARE(t.refused, uint64_t(2));
}

void TstBusStats::restartForgetsEverything()
{
    BusStats stats;
    stats.lineReceived("t1231AA", 0);
    stats.lineSent("t1231AA", 0);
    const uint64_t restarts = stats.restarts();
    stats.restart();
    QCOMPARE(stats.rowCount(), size_t(0));
    QCOMPARE(stats.totals().frames, uint64_t(0));
    QCOMPARE(stats.totals().sentFrames, uint64_t(0));
    // The restart counter is the one number that survives a restart, and it goes up by one.
    QCOMPARE(stats.restarts(), restarts + 1);
    stats.lineReceived("t1231AA", 10 * kMs);
    // The frame from before the restart must not serve as the start of an interval, or the 10 ms
    // since then would show up here.
    QCOMPARE(stats.row(0).intervals.count(), uint64_t(0));
}

// A byte costs one start bit, the data bits, a parity bit if there is one, and the stop bits. So
// 115200 with parity is divided by 11, and 9600,O,5,1.5 by 1 + 5 + 1 + 1.5 = 8.5.
void TstBusStats::lineLoad_data()
{
    QTest::addColumn<double>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<bool>("parity");
    QTest::addColumn<double>("stopBits");
    QTest::addColumn<double>("bytesPerSecond");
    QTest::addRow("921600,N,8,1") << 921600.0 << 8 << false << 1.0 << 92160.0;
    QTest::addRow("115200,E,8,1") << 115200.0 << 8 << true << 1.0 << 10472.727272727272;
    QTest::addRow("9600,N,7,2") << 9600.0 << 7 << false << 2.0 << 960.0;
    QTest::addRow("9600,O,5,1.5") << 9600.0 << 5 << true << 1.5 << 1129.4117647058824;
}

void TstBusStats::lineLoad()
{
    QFETCH(double, baud);
    QFETCH(int, dataBits);
    QFETCH(bool, parity);
    QFETCH(double, stopBits);
    QFETCH(double, bytesPerSecond);
    QCOMPARE(lineBytesPerSecond(baud, dataBits, parity, stopBits), bytesPerSecond);
}

void TstBusStats::envelopeKeepsEveryColumnsExtremes()
{
    std::vector<double> xs, ys;
    for (int i = 0; i < 1'000'000; ++i) {
        xs.push_back(i);
        // One spike up and one down in a sawtooth from 0 to 9. At 1000 points a column they fall
        // into columns 123 and 654, and thinning by picking points or averaging would lose them.
        ys.push_back(i == 123456 ? 1000.0 : i == 654321 ? -1000.0 : double(i % 10));
    }
    const ColumnEnvelope e = envelopeOf(xs, ys, 0, 1'000'000, 1000);
    QCOMPARE(e.low.size(), size_t(1000));
    QCOMPARE(e.high[123], 1000.0);
    QCOMPARE(e.low[654], -1000.0);
    QCOMPARE(e.low[0], 0.0);
    QCOMPARE(e.high[0], 9.0);
    QVERIFY(std::all_of(e.filled.begin(), e.filled.end(), [](bool f) { return f; }));
    // Split evenly, the last column runs from 500089.1 to 500099. The one 9 in it sits on the
    // upper limit itself, so the end of the range has to be included.
    const ColumnEnvelope part = envelopeOf(xs, ys, 500'000, 500'099, 10);
    QCOMPARE(part.low.size(), size_t(10));
    QCOMPARE(part.high[9], 9.0);
}

QTEST_GUILESS_MAIN(TstBusStats)
#include "tst_busstats.moc"
