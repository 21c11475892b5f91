/*
 * Exports a capture store to a file and compares the result with text that LogWriter makes
 * directly from the same frames. sample() supplies frames with their verdicts, so that the counts
 * of cut and short frames can be checked along with the bytes of the file. The same comparison
 * covers the plain log formats and, with a DbcDatabase given, the rows of decoded signals. Further
 * tests run the export as a job, whose callbacks arrive while the test waits, and check that a
 * refused export gives its reason and leaves no file.
 */
#include "capture/captureexport.h"
#include "capture/capturenotices.h"
#include "capture/signalrows.h"
#include "tests/support/logframes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvessa;

// An export of the capture is the log the writers make of its frames, with
// the frames of length 9 cut and those with short data left out and counted;
// or, by DBC files, the signal rows the recorder writes of the same frames.
class TstCaptureExport : public QObject {
    Q_OBJECT
private slots:
    void exportIsTheWritersLog_data();
    void exportIsTheWritersLog();
    void jobRunsBesideTheEventLoop();
    void refusalSaysWhyAndMakesNoFile_data();
    void refusalSaysWhyAndMakesNoFile();
};

namespace {

// Messages for frames of the sample: a scaled and a signed signal, a
// Motorola one, 64 bits of a frame cut from length 9, a remote frame's
// message, and a multiplexed message.
const char *kSampleDbc = "BO_ 291 Plain: 4 E\n"
                         " SG_ Word : 0|16@1+ (0.25,-3) [0|0] \"rpm\" E\n"
                         " SG_ Low : 16|8@1- (1,0) [0|0] \"\" E\n"
                         "BO_ 2566844672 Far: 3 E\n"
                         " SG_ Moto : 7|16@0- (1,0) [0|0] \"\" E\n"
                         "BO_ 801 Cut: 8 E\n"
                         " SG_ All : 0|64@1+ (1,0) [0|0] \"\" E\n"
                         "BO_ 1110 Asked: 1 E\n"
                         " SG_ Never : 0|8@1+ (1,0) [0|0] \"\" E\n"
                         "BO_ 486 Muxed: 2 E\n"
                         " SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" E\n"
                         " SG_ A m1 : 8|8@1+ (0.5,0) [0|0] \"V\" E\n"
                         " SG_ B m2 : 8|8@1- (1,0) [0|0] \"A, mA\" E\n";

// The order matters to the tests: the three frames of the multiplexed message come last, and the
// signals test compares the end of the file with their rows. Exactly one frame has short data and
// one is cut from length 9, so each count grows by one for each pass over the sample.
std::vector<CapturedFrame> sample()
{
    std::vector<CapturedFrame> frames;
    for (const FrameRecord &f : testlogs::mixedCapture())
        frames.push_back({f, LineVerdict::Frame});
    // Put among the good frames and not at the end, so that leaving it out must not disturb those
    // after it. The capture must hold at least two frames for this position to exist.
    frames.insert(frames.begin() + 2, {testlogs::record(1767123456200000, Direction::Rx, 0x0AA, false, false, 0),
                                       LineVerdict::ShortData});
    frames.push_back({testlogs::record(1767127056200000, Direction::Rx, 0x321, false, false, 8,
                                       {1, 2, 3, 4, 5, 6, 7, 8}),
                      LineVerdict::NineCut});
    // The multiplexor selects A, B, and neither.
    for (const auto &[dir, data] : {std::pair{Direction::Rx, std::array<uint8_t, 8>{1, 0x10}},
                                    std::pair{Direction::Tx, std::array<uint8_t, 8>{2, 0xFF}},
                                    std::pair{Direction::Rx, std::array<uint8_t, 8>{3, 0x7F}}})
        frames.push_back({testlogs::record(1767127056300000, dir, 0x1E6, false, false, 2, data), LineVerdict::Frame});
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
    // The format travels as an int, which the test table takes without a registered metatype.
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("decoded");
    QTest::addRow("candump") << int(LogFormat::Candump) << false;
    QTest::addRow("asc") << int(LogFormat::Asc) << false;
    QTest::addRow("csv") << int(LogFormat::Csv) << false;
    QTest::addRow("signals") << int(LogFormat::Csv) << true;
}

void TstCaptureExport::exportIsTheWritersLog()
{
    QFETCH(int, format);
    QFETCH(bool, decoded);
    QTemporaryDir dir;
    // Small blocks, so the frames are read back from several.
    CaptureStore store(SpillSpace(dir.path(), SpillLimits{.blockBytes = 256}));
    const std::vector<CapturedFrame> frames = sample();
    DbcDatabase database;
    QVERIFY(database.addBytes(kSampleDbc, "sample.dbc").errors.empty());
    // The signals as orvessa-record writes them: its writer, given the rows of its signals format.
    SignalRows rows(database);
    // What the file must hold is built here in step with the store, frame by frame. The rows are
    // set before startFile(), so that the text is in the signals format from its heading on.
    std::string expected;
    LogWriter writer{LogFormat(format)};
    if (decoded)
        writer.setRows(&rows);
    writer.startFile(expected);
    // Fifty passes over the sample fill many of the small blocks, and the counts below are all
    // multiples of 50.
    for (int round = 0; round < 50; ++round)
        for (const CapturedFrame &c : frames) {
            // The store takes the short frame too, while the writer does not; the export has to
            // drop it by itself. A frame cut from length 9 goes to both.
            store.add(c);
            if (c.verdict != LineVerdict::ShortData)
                writer.writeFrame(c.frame, expected);
        }
    const QString path = dir.filePath("out");
    std::atomic<uint64_t> done{0};
    const Result<WrittenCounts> written = exportCapture(store.snapshot(), LogFormat(format), path.toStdString(), done,
                                                        decoded ? &database : nullptr);
    QVERIFY2(written.ok(), written.ok() ? "" : written.error().c_str());
    // One frame of each pass has short data and is not written, hence the size less one.
    QCOMPARE(written.value().frames, uint64_t(50 * (frames.size() - 1)));
    // In the plain formats the rows object is never handed to the writer, so both sides count no
    // rows.
    QCOMPARE(written.value().signalRows, rows.rows());
    QCOMPARE(written.value().nineCut, uint64_t(50));
    QCOMPARE(written.value().shortData, uint64_t(50));
    // Progress counts the frames read, so the short ones are in it although they are not in the
    // file.
    QCOMPARE(done.load(), uint64_t(50 * frames.size()));
    QCOMPARE(fileText(path), QByteArray::fromStdString(expected));
    if (decoded) {
        // The header, a scaled and a signed signal; the multiplexor and the
        // one signal it selects, none beside it for a value that selects none.
        const QByteArray text = fileText(path);
        // Word is 0.25 * 8721 - 3 = 2177.25, read from its first two bytes with the low one first.
        // Low has no unit, so its row ends in a comma.
        QVERIFY(text.startsWith("time,dir,id,message,signal,value,unit\r\n"
                                "1767123456.123456,Rx,0x123,Plain,Word,2177.25,rpm\r\n"
                                "1767123456.123456,Rx,0x123,Plain,Low,51,\r\n"));
        // A is 0x10 = 16 times 0.5, which gives 8, and B is 0xFF read as signed, -1. B's unit
        // holds a comma and so is quoted. The last frame's multiplexor is 3, which selects
        // neither, and its row for Sel stands alone.
        QVERIFY(text.endsWith("1767127056.300000,Rx,0x1E6,Muxed,Sel,1,\r\n"
                              "1767127056.300000,Rx,0x1E6,Muxed,A,8,V\r\n"
                              "1767127056.300000,Tx,0x1E6,Muxed,Sel,2,\r\n"
                              "1767127056.300000,Tx,0x1E6,Muxed,B,-1,\"A, mA\"\r\n"
                              "1767127056.300000,Rx,0x1E6,Muxed,Sel,3,\r\n"));
    }
}

void TstCaptureExport::jobRunsBesideTheEventLoop()
{
    QTemporaryDir dir;
    CaptureStore store{SpillSpace(dir.path())};
    // Enough frames that the export takes a while, with times 1 us apart and identifiers going
    // round from 0x100 to 0x1FF.
    for (int i = 0; i < 200000; ++i)
        store.add({testlogs::record(1767123456000000 + i, Direction::Rx, 0x100 + (i & 0xFF), false, false, 1, {7}),
                   LineVerdict::Frame});
    // A short interval between reports, so that progress can come in during the export and not
    // just at its end.
    CaptureExportJob job(std::chrono::milliseconds(1));
    std::vector<ExportProgress> progress;
    // Empty until the job has finished, which lets the wait below tell an export still running
    // from one that failed.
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
    // One job runs one export at a time: a second start is refused while the first has not
    // finished, and the first goes on unharmed.
    QVERIFY(!job.start(store.snapshot(), LogFormat::Csv, path));
    // The wait keeps the event loop turning, which the callbacks need to arrive; a plain sleep
    // would hold them up.
    QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 60000);
    QVERIFY(ended->ok());
    QCOMPARE(ended->value().frames, uint64_t(200000));
    // The last entry is the one finished() added. Its total stays at 200000 although the store has
    // held one more frame since the start, because the export works on its snapshot.
    QCOMPARE(progress.back().read, uint64_t(200000));
    QCOMPARE(progress.back().total, uint64_t(200000));
    const QString notice = exportedNotice(progress.back(), ended->value());
    QVERIFY2(notice.startsWith("Exported 200000 frames to all.csv"), qPrintable(notice));
    // One line for each of the 200000 frames and one for the heading.
    QCOMPARE(fileText(QString::fromStdString(path)).count('\n'), qsizetype(200001));
}

void TstCaptureExport::refusalSaysWhyAndMakesNoFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QByteArray>("dbc");
    QTest::addColumn<QString>("said");
    // The folder is never made, so the file can't be created, and the message has to name the
    // folder.
    QTest::addRow("unwritable folder") << "gone/out.log" << false << QByteArray() << "gone";
    QTest::addRow("signals, no DBC file") << "out.csv" << true << QByteArray() << "No DBC file loaded:";
    // Unlike the row above, a file is loaded here but defines no message, and the two cases are
    // told apart in the message.
    QTest::addRow("signals, a DBC file of no message")
        << "out.csv" << true << QByteArray("VERSION \"1\"\n") << "No DBC message loaded:";
}

void TstCaptureExport::refusalSaysWhyAndMakesNoFile()
{
    QFETCH(QString, file);
    QFETCH(bool, decoded);
    QFETCH(QByteArray, dbc);
    QFETCH(QString, said);
    QTemporaryDir dir;
    CaptureStore store{SpillSpace(dir.path())};
    // One good frame, so that a refusal can't come from an empty capture.
    store.add({testlogs::record(0, Direction::Rx, 0x100, false, false, 0), LineVerdict::Frame});
    DbcDatabase database;
    // Without bytes nothing is added, which leaves the database as it is before any DBC file is
    // loaded.
    if (!dbc.isEmpty())
        database.addBytes(dbc.toStdString(), "empty.dbc");
    std::atomic<uint64_t> done{0};
    const std::string path = dir.filePath(file).toStdString();
    const Result<WrittenCounts> written
        = exportCapture(store.snapshot(), LogFormat::Csv, path, done, decoded ? &database : nullptr);
    QVERIFY(!written.ok());
    QVERIFY2(written.error().find(said.toStdString()) != std::string::npos, written.error().c_str());
    // Checked in the signals cases too, where the folder is writable: the refusal must leave no
    // empty file behind.
    QVERIFY(!QFile::exists(QString::fromStdString(path)));
}

QTEST_GUILESS_MAIN(TstCaptureExport)
#include "tst_captureexport.moc"
