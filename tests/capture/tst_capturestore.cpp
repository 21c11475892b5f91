#include "capture/capturerecording.h"
#include "capture/framecapture.h"
#include "tests/support/logframes.h"
#include "tests/support/testclock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvessa;

// The capture on disk: what goes in comes out the same and in order, over
// many blocks; a full space stops it as it stops a list; times are absolute.
class TstCaptureStore : public QObject {
    Q_OBJECT
private slots:
    void framesComeBackInOrderOverBlocks();
    void fullSpaceStopsAndOnlyClearResumes_data();
    void fullSpaceStopsAndOnlyClearResumes();
    void linesBecomeFramesWithAbsoluteTimes_data();
    void linesBecomeFramesWithAbsoluteTimes();
    void recordingOnAFullDiskKeepsWhatWasWritten();
};

namespace {

std::vector<CapturedFrame> readAll(const CaptureSnapshot &snapshot)
{
    std::vector<CapturedFrame> frames;
    const Status read = snapshot.forEach([&](const CapturedFrame &f) {
        frames.push_back(f);
        return true;
    });
    if (!read.ok())
        qWarning("%s", read.error().c_str());
    return frames;
}

} // namespace

void TstCaptureStore::framesComeBackInOrderOverBlocks()
{
    QTemporaryDir dir;
    const SpillSpace space(dir.path(), SpillLimits{.blockBytes = 512});
    CaptureStore store(space);
    std::vector<CapturedFrame> in;
    const std::vector<FrameRecord> mixed = testlogs::mixedCapture();
    for (int i = 0; i < 3000; ++i) {
        CapturedFrame c{mixed[size_t(i) % mixed.size()], i % 7 == 0 ? LineVerdict::NineCut : LineVerdict::Frame};
        c.frame.timeUs += i;
        in.push_back(c);
        store.add(c);
    }
    QCOMPARE(store.count(), uint64_t(3000));
    // Thousands of frames in blocks of 512 bytes: most of them are on disk.
    QVERIFY(space.usedBytes() > 3000 * CaptureStore::kRecordBytes / 2);
    const CaptureSnapshot taken = store.snapshot();
    store.clear();
    QCOMPARE(store.count(), uint64_t(0));
    // The snapshot stays whole after the clear, and frees the space after it goes.
    const std::vector<CapturedFrame> out = readAll(taken);
    QCOMPARE(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        QVERIFY2(out[i].frame == in[i].frame && out[i].verdict == in[i].verdict, qPrintable(QString::number(i)));
    }
    // Read from any record on: the first of a block, one inside it, one in
    // the block being filled, the last, and one past the end.
    for (const uint64_t first : {uint64_t(0), uint64_t(17), uint64_t(18), uint64_t(1234), uint64_t(2999), uint64_t(3000)}) {
        std::vector<CapturedFrame> tail;
        QVERIFY(taken.forEachFrom(first, [&](const CapturedFrame &f) {
                          tail.push_back(f);
                          return tail.size() < 40;
                      }).ok());
        QCOMPARE(tail.size(), std::min<size_t>(40, in.size() - first));
        for (size_t i = 0; i < tail.size(); ++i)
            QVERIFY2(tail[i].frame == in[first + i].frame, qPrintable(QString("%1+%2").arg(first).arg(i)));
    }
}

void TstCaptureStore::fullSpaceStopsAndOnlyClearResumes_data()
{
    QTest::addColumn<QString>("roomBack");
    QTest::addRow("the disk freed") << "disk";
    QTest::addRow("a list cleared") << "other cleared";
}

// The capture shares its space with the lists: a full space stops it,
// keeping its first frames, and only its own clear starts it again, so an
// export never has frames missing in the middle.
void TstCaptureStore::fullSpaceStopsAndOnlyClearResumes()
{
    QFETCH(QString, roomBack);
    QTemporaryDir dir;
    uint64_t diskFree = 1 << 20;
    const SpillSpace space(dir.path(), SpillLimits{.quotaBytes = 4096, .blockBytes = 512, .freeBytes = [&](const QString &) {
                                                        return std::optional<uint64_t>(diskFree);
                                                    }});
    ItemArena other(space);
    for (int i = 0; i < 40; ++i) {
        QVERIFY(other.makeRoom(40).ok());
        other.append(std::string(40, 'o'));
    }
    CaptureStore store(space);
    std::vector<std::string> stops;
    int resumes = 0;
    store.onStoppedGrowing = [&](const std::string &why) { stops.push_back(why); };
    store.onGrewAgain = [&] { ++resumes; };
    if (roomBack == "disk")
        diskFree = 0;
    const auto add = [&](int from, int n) {
        for (int i = from; i < from + n; ++i)
            store.add({testlogs::record(i, Direction::Rx, 0x100, false, false, 0), LineVerdict::Frame});
    };
    add(0, 400);
    QCOMPARE(stops.size(), size_t(1));
    QVERIFY2(QString::fromStdString(stops[0]).contains(QDir::toNativeSeparators(dir.path())), stops[0].c_str());
    QVERIFY(store.stopped());
    const uint64_t held = store.count();
    QVERIFY2(held > 0 && held < 400, qPrintable(QString::number(held)));

    if (roomBack == "other cleared")
        other.clear();
    diskFree = 1 << 20;
    add(1000, 400);
    QVERIFY(store.stopped());
    QCOMPARE(resumes, 0);
    const std::vector<CapturedFrame> kept = readAll(store.snapshot());
    QCOMPARE(kept.size(), size_t(held));
    for (size_t i = 0; i < kept.size(); ++i)
        QCOMPARE(kept[i].frame.timeUs, int64_t(i));

    store.clear();
    QCOMPARE(resumes, 1);
    QVERIFY(!store.stopped());
    add(0, 10);
    QCOMPARE(store.count(), uint64_t(10));
    QCOMPARE(stops.size(), size_t(1));
}

void TstCaptureStore::linesBecomeFramesWithAbsoluteTimes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("verdict"); // -1: not captured
    QTest::addColumn<QString>("frame"); // id kind dlc and data, as read back

    QTest::addRow("standard data") << "t12321122" << false << int(LineVerdict::Frame) << "123 std 2 1122";
    QTest::addRow("standard remote") << "T7E88" << false << int(LineVerdict::Frame) << "7E8 std rtr 8 ";
    QTest::addRow("extended data") << "e18FEF1003ABCDEF" << false << int(LineVerdict::Frame) << "18FEF100 ext 3 ABCDEF";
    QTest::addRow("extended remote") << "E18FEF1008" << false << int(LineVerdict::Frame) << "18FEF100 ext rtr 8 ";
    QTest::addRow("length 9 cut to 8") << "t123911223344556677889A" << false << int(LineVerdict::NineCut)
                                       << "123 std 8 1122334455667788";
    QTest::addRow("short data kept to be counted") << "t1233AABB" << false << int(LineVerdict::ShortData) << "";
    QTest::addRow("no frame") << "hello" << false << -1 << "";
    QTest::addRow("unknown letter") << "R18FEF1008" << false << -1 << "";
    QTest::addRow("sent") << "e1FFFFFFF15A" << true << int(LineVerdict::Frame) << "1FFFFFFF ext 1 5A";
}

void TstCaptureStore::linesBecomeFramesWithAbsoluteTimes()
{
    QFETCH(QString, line);
    QFETCH(bool, sent);
    QFETCH(int, verdict);
    QFETCH(QString, frame);
    QTemporaryDir dir;
    TestClock clock; // 1000 counts a second
    ElapsedStamp stamp(clock, '.');
    stamp.setCounterStart(5000); // the opening
    clock.now = 5100;
    FrameCapture capture(clock, stamp, SpillSpace(dir.path()));
    // The wall clock read 0.1 s after the opening.
    const int64_t wall = 1767123456000000;
    capture.portOpened(wall + 100'000);
    clock.now = 7250; // 2.25 s after the opening
    const std::string text = line.toStdString();
    if (sent)
        capture.lineSent(text);
    else
        capture.lineReceived(text, 7250);
    const std::vector<CapturedFrame> got = readAll(capture.store().snapshot());
    if (verdict < 0) {
        QCOMPARE(got.size(), size_t(0));
        return;
    }
    QCOMPARE(got.size(), size_t(1));
    const CapturedFrame &c = got[0];
    QCOMPARE(int(c.verdict), verdict);
    QCOMPARE(c.frame.timeUs, wall + 2'250'000);
    QCOMPARE(c.frame.dir, sent ? Direction::Tx : Direction::Rx);
    if (frame.isEmpty())
        return;
    QString shown = QString::asprintf(c.frame.extended ? "%08X %s%s %d " : "%03X %s%s %d ", c.frame.id,
                                      c.frame.extended ? "ext" : "std", c.frame.remote ? " rtr" : "", c.frame.dlc);
    for (int i = 0; i < (c.frame.remote ? 0 : c.frame.dlc); ++i)
        shown += QString::asprintf("%02X", c.frame.data[size_t(i)]);
    QCOMPARE(shown, frame);
}

// A disk that takes nothing: the recording says why and keeps its file.
void TstCaptureStore::recordingOnAFullDiskKeepsWhatWasWritten()
{
    if (!QFile::exists("/dev/full"))
        QSKIP("no full device here");
    CaptureRecording recording("/dev/full", LogFormat::Candump, 0);
    QVERIFY(recording.open().ok());
    for (int i = 0; i < 20000 && !recording.failed(); ++i)
        recording.write({testlogs::record(i, Direction::Rx, 0x123, false, false, 8), LineVerdict::Frame});
    (void)recording.flush();
    QVERIFY(recording.failed());
    QVERIFY2(recording.failure()->find("No space") != std::string::npos, recording.failure()->c_str());
    // Nothing more is taken after the failure, and closing says the same.
    const WrittenCounts before = recording.counts();
    recording.write({testlogs::record(0, Direction::Rx, 0x123, false, false, 0), LineVerdict::Frame});
    QCOMPARE(recording.counts().frames, before.frames);
    QVERIFY(!recording.close().ok());
}

QTEST_GUILESS_MAIN(TstCaptureStore)
#include "tst_capturestore.moc"
