#include "capture/captureexport.h"
#include "capture/capturenotices.h"
#include "tests/support/logframes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvessa;

// An export of the capture is the log the writers make of its frames, with
// the frames of length 9 cut and those with short data left out and counted.
class TstCaptureExport : public QObject {
    Q_OBJECT
private slots:
    void exportIsTheWritersLog_data();
    void exportIsTheWritersLog();
    void jobRunsBesideTheEventLoop();
    void unwritableFolderSaysWhy();
};

namespace {

std::vector<CapturedFrame> sample()
{
    std::vector<CapturedFrame> frames;
    for (const FrameRecord &f : testlogs::mixedCapture())
        frames.push_back({f, LineVerdict::Frame});
    frames.insert(frames.begin() + 2, {testlogs::record(1767123456200000, Direction::Rx, 0x0AA, false, false, 0),
                                       LineVerdict::ShortData});
    frames.push_back({testlogs::record(1767127056200000, Direction::Rx, 0x321, false, false, 8,
                                       {1, 2, 3, 4, 5, 6, 7, 8}),
                      LineVerdict::NineCut});
    return frames;
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

void TstCaptureExport::exportIsTheWritersLog_data()
{
    QTest::addColumn<int>("format");
    QTest::addRow("candump") << int(LogFormat::Candump);
    QTest::addRow("asc") << int(LogFormat::Asc);
    QTest::addRow("csv") << int(LogFormat::Csv);
}

void TstCaptureExport::exportIsTheWritersLog()
{
    QFETCH(int, format);
    QTemporaryDir dir;
    // Small blocks, so the frames are read back from several.
    CaptureStore store(SpillSpace(dir.path(), SpillLimits{.blockBytes = 256}));
    const std::vector<CapturedFrame> frames = sample();
    std::string expected;
    LogWriter writer{LogFormat(format)};
    writer.startFile(expected);
    for (int round = 0; round < 50; ++round)
        for (const CapturedFrame &c : frames) {
            store.add(c);
            if (c.verdict != LineVerdict::ShortData)
                writer.writeFrame(c.frame, expected);
        }
    const QString path = dir.filePath("out");
    std::atomic<uint64_t> done{0};
    const Result<WrittenCounts> written = exportCapture(store.snapshot(), LogFormat(format), path.toStdString(), done);
    QVERIFY2(written.ok(), written.ok() ? "" : written.error().c_str());
    QCOMPARE(written.value().frames, uint64_t(50 * (frames.size() - 1)));
    QCOMPARE(written.value().nineCut, uint64_t(50));
    QCOMPARE(written.value().shortData, uint64_t(50));
    QCOMPARE(done.load(), uint64_t(50 * frames.size()));
    QCOMPARE(fileText(path), QByteArray::fromStdString(expected));
}

void TstCaptureExport::jobRunsBesideTheEventLoop()
{
    QTemporaryDir dir;
    CaptureStore store{SpillSpace(dir.path())};
    for (int i = 0; i < 200000; ++i)
        store.add({testlogs::record(1767123456000000 + i, Direction::Rx, 0x100 + (i & 0xFF), false, false, 1, {7}),
                   LineVerdict::Frame});
    CaptureExportJob job(std::chrono::milliseconds(1));
    std::vector<ExportProgress> progress;
    std::optional<Result<WrittenCounts>> ended;
    job.progressed = [&](const ExportProgress &p) { progress.push_back(p); };
    job.finished = [&](const ExportProgress &p, const Result<WrittenCounts> &w) {
        progress.push_back(p);
        ended = w;
    };
    const std::string path = dir.filePath("all.csv").toStdString();
    QVERIFY(job.start(store.snapshot(), LogFormat::Csv, path));
    // Frames taken meanwhile are not in this export.
    store.add({testlogs::record(0, Direction::Rx, 0x7FF, false, false, 0), LineVerdict::Frame});
    QVERIFY(!job.start(store.snapshot(), LogFormat::Csv, path));
    QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 60000);
    QVERIFY(ended->ok());
    QCOMPARE(ended->value().frames, uint64_t(200000));
    QCOMPARE(progress.back().read, uint64_t(200000));
    QCOMPARE(progress.back().total, uint64_t(200000));
    const QString notice = exportedNotice(progress.back(), ended->value());
    QVERIFY2(notice.startsWith("Exported 200000 frames to all.csv"), qPrintable(notice));
    QCOMPARE(fileText(QString::fromStdString(path)).count('\n'), qsizetype(200001));
}

void TstCaptureExport::unwritableFolderSaysWhy()
{
    QTemporaryDir dir;
    CaptureStore store{SpillSpace(dir.path())};
    store.add({testlogs::record(0, Direction::Rx, 0x100, false, false, 0), LineVerdict::Frame});
    std::atomic<uint64_t> done{0};
    const std::string path = dir.filePath("gone/out.log").toStdString();
    const Result<WrittenCounts> written = exportCapture(store.snapshot(), LogFormat::Candump, path, done);
    QVERIFY(!written.ok());
    QVERIFY2(written.error().find("gone") != std::string::npos, written.error().c_str());
}

QTEST_GUILESS_MAIN(TstCaptureExport)
#include "tst_captureexport.moc"
