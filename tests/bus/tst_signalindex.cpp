/*
 * Builds signal indexes over frames made from text lines and compares them with values worked out
 * independently. frameOf() turns a line into a frame, sourceOf() hands a vector of frames to the
 * index, and built() joins the two steps. The large random test takes its expectations from
 * plainScan(), the small table-driven one from values written by hand. Both also read the index's
 * CSV back through csvValues(). The last test drives SignalIndexJob, whose callback shares its
 * results with the test under a mutex.
 */
#include "bus/signalindex.h"
#include "common/framerule.h"
#include "dbc/dbcdatabase.h"
#include "dbc/signalcodec.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <mutex>
#include <random>

using namespace orvessa;

// QTest table columns need a metatype, and the expected values are fetched as this type.
Q_DECLARE_METATYPE(std::vector<double>)

// The index of signals over a whole capture, against a plain scan of the
// frames: the least and greatest value of every slice, the points of a
// deep zoom and the values at a time; the decoding rules a live trace
// follows; building on a thread that a new build or the end replaces.
class TstSignalIndex : public QObject {
    Q_OBJECT
private slots:
    void slicesAndZoomsMatchAPlainScan();
    void decodesAsALiveTrace_data();
    void decodesAsALiveTrace();
    void emptyCaptureGivesNothing();
    void aNewBuildReplacesTheRunningOne();
};

namespace {

// A multiplexed message and a plain one.
const char kDbc[] = "BO_ 256 Mux: 4 ECU\n"
                    " SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" X\n"
                    " SG_ Speed m1 : 8|8@1+ (1,0) [0|100] \"km/h\" X\n"
                    " SG_ Volts m2 : 8|16@1- (0.5,0) [0|0] \"V\" X\n"
                    " SG_ Gear : 24|8@1+ (1,0) [0|3] \"\" X\n"
                    "BO_ 512 Plain: 2 ECU\n"
                    " SG_ Temp : 0|8@1+ (1,-40) [-40|100] \"degC\" X\n";

// Makes a frame from its text line, so the tests use the same line reader as the program. A remote
// frame names a length but carries no data, hence size 0 whatever its dlc; a line with a bad
// verdict is kept as a frame that is not whole.
IndexFrame frameOf(int64_t us, bool sent, std::string_view line)
{
    const LineReading read = readFrameLine(line);
    IndexFrame f;
    f.timeUs = us;
    f.id = read.frame.id;
    f.extended = read.frame.extended;
    f.remote = read.frame.remote;
    f.sent = sent;
    f.whole = isFrame(read.verdict);
    f.size = read.frame.remote ? 0 : read.frame.dlc;
    f.data = read.frame.data;
    return f;
}

IndexSource sourceOf(std::shared_ptr<const std::vector<IndexFrame>> frames)
{
    // The lambda shares ownership of the frames, because the index reads them again for deep
    // zooms, long after the build. Reading can begin at any frame, and a take that answers false
    // ends it early with the same status as reaching the end.
    return {frames->size(), [frames](uint64_t first, const IndexSource::Take &take) -> Status {
                for (uint64_t k = first; k < frames->size(); ++k)
                    if (!take((*frames)[k]))
                        break;
                return {};
            }};
}

IndexedSignal signalOf(const DbcDatabase &db, uint32_t id, const char *name, bool sent = false)
{
    // The message must exist in the database: the result of find() is dereferenced without a
    // check.
    const DbcMessage &m = *db.find(id, false);
    return {sent, m, uint16_t(m.signalIndex(name))};
}

std::shared_ptr<const SignalIndex> built(const std::vector<IndexFrame> &frames, std::vector<IndexedSignal> wanted)
{
    // The frames are copied into a shared vector, so the index does not depend on how long the
    // caller's vector lives. A failed build aborts the program, as QVERIFY can't be used in a
    // function that returns a value.
    auto result = SignalIndex::build(sourceOf(std::make_shared<std::vector<IndexFrame>>(frames)), std::move(wanted));
    if (!result.ok())
        qFatal("%s", result.error().c_str());
    return result.value();
}

struct Point {
    int64_t us;
    double value;
};

// Every point of each signal, by decoding each frame on its own.
std::vector<std::vector<Point>> plainScan(const std::vector<IndexFrame> &frames, const std::vector<IndexedSignal> &wanted)
{
    std::vector<std::vector<Point>> points(wanted.size());
    SignalDecoder decoder;
    std::vector<SignalReading> readings;
    int64_t time = frames.empty() ? 0 : frames.front().timeUs;
    const int64_t last = frames.empty() ? 0 : std::max(frames.back().timeUs, time);
    for (const IndexFrame &f : frames) {
        // Time never runs backwards and never passes the last frame's time. Frames at 10, 30, 20
        // and 25 are placed at 10, 25, 25 and 25: 30 is cut to the last time, 20 is raised to the
        // time before it. This comes before the filter below, so frames of other messages move the
        // time too.
        time = std::min(std::max(time, f.timeUs), last);
        for (size_t s = 0; s < wanted.size(); ++s) {
            const DbcMessage &m = wanted[s].message;
            if (!f.whole || f.remote || f.id != m.id || f.sent != wanted[s].sent)
                continue;
            // The real size goes in with the data, so a signal beyond a short frame's end comes
            // back as not present, as does one its multiplexor doesn't select.
            decoder.decode(m, f.data.data(), f.size, readings);
            for (const SignalReading &r : readings)
                if (r.signal == wanted[s].signal && r.present)
                    points[s].push_back({time, r.value});
        }
    }
    return points;
}

// The value column of a CSV's rows.
std::vector<double> csvValues(const SignalIndex &index)
{
    std::string csv;
    const Status written = index.writeCsv([&](std::string_view piece) {
        csv += piece;
        return true;
    });
    if (!written.ok())
        qFatal("%s", written.error().c_str());
    std::vector<double> values;
    const QStringList rows = QString::fromStdString(csv).split("\r\n", Qt::SkipEmptyParts);
    // Row 0 is the heading. Splitting at plain commas is enough here, since no message or signal
    // name in kDbc holds one and the value is field 5, counted from zero.
    for (qsizetype r = 1; r < rows.size(); ++r)
        values.push_back(rows[r].split(',')[5].toDouble());
    return values;
}

} // namespace

// A few thousand frames of both messages in both directions, with short
// frames, remote frames, cut lines and a clock set back: every slice holds
// what a scan puts in it, and a deep zoom draws exactly the frames' points.
void TstSignalIndex::slicesAndZoomsMatchAPlainScan()
{
    DbcDatabase db;
    db.addBytes(kDbc, "test.dbc");
    const std::vector<IndexedSignal> wanted{signalOf(db, 512, "Temp"), signalOf(db, 256, "Speed"),
                                            signalOf(db, 256, "Volts", true), signalOf(db, 256, "Gear")};
    // The fixed seed makes a failure repeatable from run to run.
    std::mt19937 random(7);
    std::vector<IndexFrame> frames;
    int64_t us = 1'700'000'000'000'000;
    for (int i = 0; i < 20000; ++i) {
        us += int64_t(random() % 3000);
        if (i == 9000)
            us -= 50'000; // the clock set back
        const unsigned pick = random() % 8;
        // Only pick 7 is sent, and it always makes a full four-byte message. Volts is wanted in
        // the sent direction, so its points come from those frames alone, and only where the
        // multiplexor byte is 2.
        const bool sent = pick == 7;
        QString line;
        if (pick <= 2)
            line = QString::asprintf("t2002%02X00", unsigned(random() % 256));
        else if (pick == 3)
            line = QString::asprintf("t1003%02X%02X%02X", 1 + unsigned(random() % 2), unsigned(random() % 256),
                                     unsigned(random() % 256)); // no Gear in 3 bytes
        else if (pick == 4)
            line = i % 2 ? QString("r1004") : QString("t20020"); // remote, or no data
        else if (pick == 5)
            line = "t1004010203"; // data shorter than its length
        else
            line = QString::asprintf("t1004%02X%02X%02X%02X", 1 + unsigned(random() % 2), unsigned(random() % 256),
                                     unsigned(random() % 256), unsigned(random() % 4));
        frames.push_back(frameOf(us, sent, line.toStdString()));
    }
    const auto index = built(frames, wanted);
    const auto scan = plainScan(frames, wanted);
    QCOMPARE(index->frames(), uint64_t(frames.size()));
    QVERIFY(index->sliceCount() > 1000);
    for (size_t s = 0; s < wanted.size(); ++s) {
        QVERIFY(!scan[s].empty());
        QCOMPARE(index->points(s), uint64_t(scan[s].size()));
        // A slice without a point stays empty, and the index must then report no range rather than
        // zeros.
        std::vector<std::optional<std::pair<double, double>>> slices(index->sliceCount());
        for (const Point &p : scan[s]) {
            // Whole-number division finds the slice: with slices of 10,000 us, a point 25,000 us
            // after the start would fall in slice 2. The times from plainScan() never precede the
            // first frame, so the number can't be negative.
            auto &slice = slices[size_t((p.us - index->firstUs()) / index->sliceUs())];
            slice = slice ? std::make_pair(std::min(slice->first, p.value), std::max(slice->second, p.value))
                          : std::make_pair(p.value, p.value);
        }
        for (size_t k = 0; k < slices.size(); ++k)
            QVERIFY2(index->sliceRange(s, k) == slices[k], qPrintable(QString("signal %1 slice %2").arg(s).arg(k)));
    }

    // Deep zooms, the clock's step back among them: the points in the range
    // and one beyond each edge, as they were.
    for (const double from : {0.3, 13.47, 14.0, 29.9}) {
        // Frames come about 1.5 ms apart, so 0.2 s holds some 130 of them, far fewer than the 1000
        // columns asked for. The clock goes back near 13.5 s, inside the second window.
        const double to = from + 0.2;
        const Result<std::vector<IndexLine>> lines = index->lines(from, to, 1000);
        QVERIFY(lines.ok());
        for (size_t s = 0; s < wanted.size(); ++s) {
            std::vector<double> seconds, values;
            const auto &p = scan[s];
            for (size_t i = 0; i < p.size(); ++i) {
                const double t = double(p[i].us - index->firstUs()) / 1e6;
                const bool inside = t >= from && t <= to;
                // The neighbour decides which outer point belongs. For a window from 0.3 to 0.5
                // and points at 0.28, 0.29, 0.31 and 0.52, the point at 0.29 is kept because the
                // next one is inside, 0.28 is not, and 0.52 is kept because the one before it is
                // inside. In a window without points both neighbours still qualify.
                const bool before = !inside && i + 1 < p.size() && double(p[i + 1].us - index->firstUs()) / 1e6 >= from && t < from;
                const bool after = !inside && i > 0 && double(p[i - 1].us - index->firstUs()) / 1e6 <= to && t > to;
                if (inside || before || after) {
                    seconds.push_back(t);
                    values.push_back(p[i].value);
                }
            }
            QCOMPARE(lines.value()[s].seconds, seconds);
            QCOMPARE(lines.value()[s].values, values);
        }
        // The cursor: each signal's latest value at or before a time.
        const Result<std::vector<std::optional<double>>> at = index->valuesAt(from);
        QVERIFY(at.ok());
        for (size_t s = 0; s < wanted.size(); ++s) {
            std::optional<double> latest;
            // The scan's times never decrease, so the last point that passes is the latest.
            // Rounding matters, as a product such as 13.47 * 1e6 may fall just short of the whole
            // microsecond.
            for (const Point &p : scan[s])
                if (p.us <= index->firstUs() + int64_t(std::llround(from * 1e6)))
                    latest = p.value;
            QCOMPARE(at.value()[s], latest);
        }
    }

    // The whole span in 100 columns: each column's extremes are those of its slices.
    const Result<std::vector<IndexLine>> whole = index->lines(0, index->seconds(), 100);
    QVERIFY(whole.ok());
    const IndexLine &temp = whole.value()[0];
    // Two values for each of the 100 columns, its least and its greatest. A column spans about 0.3
    // s, enough for many Temp frames, so none is empty.
    QCOMPARE(temp.values.size(), size_t(200));
    double low = temp.values[0], high = temp.values[0];
    for (const double v : temp.values) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Temp is the raw byte less 40, so bytes 0 and 255 give -40 and 215. The DBC's declared
    // maximum of 100 does not clip the value.
    QCOMPARE(low, -40.0);
    QCOMPARE(high, 215.0);
    // The CSV holds every point, in time order.
    std::vector<double> every;
    for (const Point &p : scan[0])
        every.push_back(p.value);
    // Indexed alone, because the value column would otherwise mix several signals.
    const auto values = csvValues(*built(frames, {wanted[0]}));
    QCOMPARE(values, every);
}

void TstSignalIndex::decodesAsALiveTrace_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QStringList>("lines"); // each "R line" or "T line"
    QTest::addColumn<std::vector<double>>("values");
    // The first data byte is the multiplexor: 01 selects Speed in the first and third frames,
    // where 0x32 and 0x33 are 50 and 51. The second frame holds the same 0x32 under 02 and must
    // give nothing.
    QTest::addRow("a multiplexed signal only where its multiplexor selects it")
        << "Speed" << false << QStringList{"R t100401320003", "R t100402320003", "R t100401330003"}
        << std::vector<double>{50, 51};
    // Bytes 00 FF are 0xFF00 with the low byte first, which is -256 as a signed number and -128
    // after the factor 0.5.
    QTest::addRow("the other multiplexed signal, signed and scaled")
        << "Volts" << false << QStringList{"R t1004010A0003", "R t10040200FF03"} << std::vector<double>{-128};
    // Gear is the fourth byte, so the frame of three bytes skips it and leaves no zero in its
    // place.
    QTest::addRow("a signal beyond the frame's length has no value")
        << "Gear" << false << QStringList{"R t100401320003", "R t1003013200", "R t100401320002"}
        << std::vector<double>{3, 2};
    // Of the sent lines, r2002 is remote and t200232 has one byte where its length says two. The
    // others give 0x32 - 40 = 10 and 0x33 - 40 = 11.
    QTest::addRow("frames of the other direction, remote and cut lines are left out")
        << "Temp" << true << QStringList{"R t2002FF00", "T t2002320A", "T r2002", "T t200232", "T t2002330A"}
        << std::vector<double>{10, 11};
}

void TstSignalIndex::decodesAsALiveTrace()
{
    QFETCH(QString, signal);
    QFETCH(bool, sent);
    QFETCH(QStringList, lines);
    QFETCH(std::vector<double>, values);
    DbcDatabase db;
    db.addBytes(kDbc, "test.dbc");
    const uint32_t id = signal == "Temp" ? 512 : 256;
    std::vector<IndexFrame> frames;
    // The first letter is the direction and the frame's text starts after the blank. Frames are 1
    // ms apart, so the zoom from 0 to 1 s below covers them all.
    for (qsizetype i = 0; i < lines.size(); ++i)
        frames.push_back(frameOf(1000 * i, lines[i].startsWith('T'), lines[i].mid(2).toStdString()));
    const auto index = built(frames, {signalOf(db, id, qPrintable(signal), sent)});
    QCOMPARE(csvValues(*index), values);
    QCOMPARE(index->points(0), uint64_t(values.size()));
    // Read again for a deep zoom, the same points.
    const Result<std::vector<IndexLine>> zoomed = index->lines(0, 1, 1920);
    QVERIFY(zoomed.ok());
    QCOMPARE(zoomed.value()[0].values, values);
}

void TstSignalIndex::emptyCaptureGivesNothing()
{
    DbcDatabase db;
    db.addBytes(kDbc, "test.dbc");
    const auto index = built({}, {signalOf(db, 512, "Temp")});
    QCOMPARE(index->frames(), uint64_t(0));
    QCOMPARE(index->sliceCount(), size_t(0));
    const auto lines = index->lines(0, 10, 1920);
    QVERIFY(lines.ok());
    // There is still a line for the signal, only without points, so callers can index the result
    // by signal.
    QVERIFY(lines.value()[0].seconds.empty());
    QVERIFY(!index->valuesAt(1).value()[0]);
    QVERIFY(csvValues(*index).empty());
    QVERIFY(QString::fromStdString(signalIndexNotice(*index)).startsWith("Signal index: 1 signal over 0 frames built in "));
}

// A build that never ends by itself, replaced by one that does: only the
// second is told, and the end of the job waits for its thread.
void TstSignalIndex::aNewBuildReplacesTheRunningOne()
{
    DbcDatabase db;
    db.addBytes(kDbc, "test.dbc");
    const IndexSource endless{uint64_t(1) << 50, [](uint64_t first, const IndexSource::Take &take) -> Status {
                                  // Nothing but a take that answers false ends this loop, so the
                                  // job can stop the build only by refusing a frame.
                                  for (uint64_t k = first;; ++k)
                                      if (!take(frameOf(int64_t(k), false, "t2002320A")))
                                          return {};
                              }};
    std::vector<IndexFrame> few;
    for (int i = 0; i < 3000; ++i)
        few.push_back(frameOf(1000 * i, false, "t2002320A"));
    std::mutex lock;
    std::vector<uint64_t> told;
    std::shared_ptr<const SignalIndex> index;
    {
        SignalIndexJob job;
        job.onBuilt = [&](uint64_t build, const Result<std::shared_ptr<const SignalIndex>> &result) {
            const std::lock_guard<std::mutex> hold(lock);
            told.push_back(build);
            index = result.ok() ? result.value() : nullptr;
        };
        job.start(endless, {signalOf(db, 512, "Temp")});
        // Waits until the first build is well under way, so that the next start really replaces a
        // running one.
        QTRY_VERIFY(job.framesRead() > 10000);
        QVERIFY(job.running());
        const uint64_t second = job.start(sourceOf(std::make_shared<std::vector<IndexFrame>>(few)),
                                          {signalOf(db, 512, "Temp")});
        QTRY_VERIFY(!job.running());
        // Declared after the job, so the lock is released before the job's destructor waits for
        // its thread. The other way round, a callback waiting for the lock could block that wait
        // for ever.
        const std::lock_guard<std::mutex> hold(lock);
        QCOMPARE(told, std::vector<uint64_t>{second});
        job.start(endless, {signalOf(db, 512, "Temp")});
    }
    // The third build was cut off by the end of the job and must not have been told. With the job
    // gone, the results can be read without the lock.
    QCOMPARE(told.size(), size_t(1));
    QVERIFY(index);
    QCOMPARE(index->points(0), uint64_t(3000));
    QVERIFY(QRegularExpression("^Signal index: 1 signal over 3,000 frames built in \\d+ ms$")
                .match(QString::fromStdString(signalIndexNotice(*index)))
                .hasMatch());
}

QTEST_GUILESS_MAIN(TstSignalIndex)
#include "tst_signalindex.moc"
