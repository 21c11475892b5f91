#include "logs/logreader.h"
#include "tests/support/programrig.h"
#include "ui/overview.h"

#include <QCheckBox>
#include <QPushButton>

using namespace orvessa;

// The capture, export, recording and replay of the bus overview in the
// whole program, with a pseudo-terminal as the converter.
class TstOverviewLogs : public QObject {
    Q_OBJECT
private slots:
    void captureKeepsEveryFrameUntilItsOwnClear();
    void fullSpaceStopsTheCaptureUntilItsClear();
    void exportWritesTheCapture();
    void signalsExportDecodesByTheFilesOfItsStart();
    void recordingOnAFullDiskSaysSo();
    void recordingWritesFramesAsTheyArrive();
    void programEndLeavesTheRecordingWhole();
    void replayPlaysTheReceivedFramesOntoTheWire();
    void replayOfAFileWithoutFramesSaysSo();
    void replayReadsALongFileWithoutHoldingTheWindow();

private:
    static OverviewLogs &logs(ProgramRig &rig) { return rig.program().overviewLogs; }
    static CaptureStore &store(ProgramRig &rig) { return rig.program().capture.store(); }
    static void click(ProgramRig &rig, const char *name)
    {
        rig.program().overview.findChild<QPushButton *>(name)->click();
    }
};

namespace {

std::string frames(int from, int n)
{
    std::string text;
    for (int i = from; i < from + n; ++i)
        text += QString::asprintf("t%03X2%04X\r", i & 0x7FF, i & 0xFFFF).toStdString();
    return text;
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the file could be made to hold the text.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

LogContent readFile(const QString &path)
{
    const QByteArray text = fileText(path);
    return readLog(std::string_view(text.constData(), size_t(text.size())));
}

} // namespace

// The views off, Reset clicked, the port closed and opened again: the
// capture still holds every frame, received and sent, with times after the
// opening; only Clear Capture empties it.
void TstOverviewLogs::captureKeepsEveryFrameUntilItsOwnClear()
{
    ProgramRig rig;
    rig.control<QCheckBox>("Check1")->setChecked(false);
    rig.control<QCheckBox>("Check2")->setChecked(false);
    const auto before = std::chrono::system_clock::now();
    rig.click("Command4");
    QVERIFY(rig.send(frames(0, 300) + "noise\r", [&] { return store(rig).count() == 300; }));
    click(rig, "OverviewReset");
    rig.click("Command4");
    rig.click("Command4");
    QVERIFY(rig.comm().isOpen());
    rig.click("smdSendCANMsg");
    rig.program().form2.findChild<QPushButton *>("SendCmd")->click();
    QCOMPARE(rig.readWire(6), std::string("t0000\r"));
    QVERIFY(rig.send(frames(300, 100), [&] { return store(rig).count() == 401; }));

    std::vector<CapturedFrame> got;
    QVERIFY(store(rig).snapshot().forEach([&](const CapturedFrame &c) {
        got.push_back(c);
        return true;
    }).ok());
    QCOMPARE(got.size(), size_t(401));
    const int64_t openedUs = std::chrono::duration_cast<std::chrono::microseconds>(before.time_since_epoch()).count();
    QVERIFY(got.front().frame.timeUs >= openedUs);
    QCOMPARE(got[300].frame.dir, Direction::Tx);
    QCOMPARE(got[299].frame.id, uint32_t(299));
    QCOMPARE(got[400].frame.id, uint32_t(399));
    for (size_t i = 1; i < got.size(); ++i)
        QVERIFY(got[i].frame.timeUs >= got[i - 1].frame.timeUs);

    click(rig, "OverviewClearCapture");
    QCOMPARE(store(rig).count(), uint64_t(0));
    QCOMPARE(rig.notice(), QString("The capture is cleared"));
}

// The capture shares the lists' folder; when it is full the capture keeps
// its first frames and the notice says why until Clear Capture.
void TstOverviewLogs::fullSpaceStopsTheCaptureUntilItsClear()
{
    QTemporaryDir listFolder;
    ProgramRig rig(QDir::tempPath(), SpillSpace(listFolder.path(), SpillLimits{.quotaBytes = 8192, .blockBytes = 1024}));
    rig.control<QCheckBox>("Check1")->setChecked(false);
    rig.control<QCheckBox>("Check2")->setChecked(false);
    rig.click("Command4");
    QVERIFY(rig.send(frames(0, 1000), [&] { return rig.program().overview.stats().totals().frames == 1000; }));
    const uint64_t held = store(rig).count();
    QVERIFY2(held > 0 && held < 1000, qPrintable(QString::number(held)));
    const QString why = QString("The capture stopped at %1 frames: the lists may keep no more than 8192 bytes in %2")
                            .arg(held)
                            .arg(QDir::toNativeSeparators(listFolder.path()));
    QVERIFY2(rig.notice().startsWith(why), qPrintable(rig.notice()));
    logs(rig).startExport({listFolder.filePath("x.log").toStdString(), LogFormat::Candump, 0});
    QTRY_VERIFY_WITH_TIMEOUT(rig.notice().startsWith("Exported"), kWait);
    QVERIFY2(rig.notice().contains("; " + why), qPrintable(rig.notice()));

    click(rig, "OverviewClearCapture");
    QVERIFY2(!rig.notice().contains("capture stopped"), qPrintable(rig.notice()));
    QVERIFY(rig.send(frames(0, 5), [&] { return store(rig).count() == 5; }));
}

void TstOverviewLogs::recordingOnAFullDiskSaysSo()
{
    if (!QFile::exists("/dev/full"))
        QSKIP("no full device here");
    ProgramRig rig;
    rig.click("Command4");
    logs(rig).startRecording({"/dev/full", LogFormat::Candump, 0});
    QVERIFY(rig.send(frames(0, 100), [&] { return store(rig).count() == 100; }));
    logs(rig).recordTick();
    QVERIFY2(rig.notice().startsWith("Recording to full stopped: writing /dev/full failed: No space left on device"),
             qPrintable(rig.notice()));
    QVERIFY(!logs(rig).recording());
    QCOMPARE(rig.program().overview.findChild<QPushButton *>("OverviewRecord")->text(), QString("Record…"));
}

void TstOverviewLogs::exportWritesTheCapture()
{
    ProgramRig rig;
    rig.click("Command4");
    QVERIFY(rig.send(frames(0, 2000) + "t1239112233445566778899\rt1233AA\r",
                     [&] { return store(rig).count() == 2002; }));
    QTemporaryDir dir;
    const QString path = dir.filePath("bus.log");
    logs(rig).startExport({path.toStdString(), LogFormat::Candump, 0});
    QTRY_VERIFY_WITH_TIMEOUT(rig.notice().startsWith("Exported"), kWait);
    QVERIFY2(rig.notice().contains("Exported 2001 frames to bus.log"), qPrintable(rig.notice()));
    QVERIFY2(rig.notice().contains("1 with DLC 9 written with 8 bytes"), qPrintable(rig.notice()));
    QVERIFY2(rig.notice().contains("1 shorter than the DLC left out"), qPrintable(rig.notice()));
    const LogContent log = readFile(path);
    QCOMPARE(log.frames.size(), size_t(2001));
    QCOMPARE(log.unreadableCount, uint64_t(0));
    QCOMPARE(log.frames[1999].id, uint32_t(1999 & 0x7FF));
    QCOMPARE(log.frames[2000].dlc, uint8_t(8));
    QCOMPARE(log.frames[2000].data[7], uint8_t(0x88));
}

// Export... in the signals format: with no DBC file it says so and makes no
// file; with one, the rows are those of the files loaded when it started,
// though another file replaces the message while it runs.
void TstOverviewLogs::signalsExportDecodesByTheFilesOfItsStart()
{
    ProgramRig rig;
    rig.click("Command4");
    // A multiplexor selecting A, then B, then neither; a frame of no message; a remote frame.
    QVERIFY(rig.send("t1E620110\rt1E6202FF\rt1E62037F\rt1001AA\rT1E62\r", [&] { return store(rig).count() == 5; }));
    // Enough more that the export still runs when the other file comes.
    constexpr int kMore = 100'000;
    CapturedFrame more;
    more.frame.id = 0x1E6;
    more.frame.dlc = 2;
    more.frame.data = {1, 0x10};
    for (int i = 0; i < kMore; ++i)
        store(rig).add(more);
    QTemporaryDir dir;
    const QString path = dir.filePath("signals.csv");
    const RecordChoice choice{path.toStdString(), LogFormat::Csv, 0, true};

    logs(rig).startExport(choice);
    QVERIFY2(rig.notice().startsWith("No DBC file loaded: nothing exported"),
             qPrintable(rig.notice()));
    QVERIFY(!QFile::exists(path));

    DbcDatabase &database = rig.program().signalDatabase;
    database.addBytes("BO_ 486 Muxed: 2 E\n SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" E\n"
                      " SG_ A m1 : 8|8@1+ (0.5,0) [0|0] \"V\" E\n SG_ B m2 : 8|8@1- (1,0) [0|0] \"A\" E\n",
                      "first.dbc");
    logs(rig).startExport(choice);
    QVERIFY(logs(rig).exportJob().isRunning());
    database.addBytes("BO_ 486 Later: 2 E\n SG_ Whole : 0|16@1+ (1,0) [0|0] \"\" E\n", "later.dbc");
    QTRY_VERIFY_WITH_TIMEOUT(rig.notice().startsWith("Exported"), kWait);
    QVERIFY2(rig.notice().startsWith(QString("Exported %1 signal rows of %2 frames to signals.csv")
                                         .arg(5 + 2 * kMore)
                                         .arg(5 + kMore)),
             qPrintable(rig.notice()));

    const QByteArray text = fileText(path);
    QVERIFY(!text.contains("Later"));
    QByteArrayList rows = text.split('\n');
    QCOMPARE(rows.takeLast(), QByteArray());
    QCOMPARE(rows.size(), 1 + 5 + 2 * kMore);
    QCOMPARE(rows.first(), QByteArray("time,dir,id,message,signal,value,unit\r"));
    QByteArrayList untimed;
    for (int i = 1; i <= 5; ++i)
        untimed << rows[i].mid(rows[i].indexOf(',') + 1);
    QCOMPARE(untimed, (QByteArrayList{"Rx,0x1E6,Muxed,Sel,1,\r", "Rx,0x1E6,Muxed,A,8,V\r", "Rx,0x1E6,Muxed,Sel,2,\r",
                                      "Rx,0x1E6,Muxed,B,-1,A\r", "Rx,0x1E6,Muxed,Sel,3,\r"}));
}

// Frames arrive while the recording runs; its file holds every one of
// them, written out each second and whole after Stop, cut into parts.
void TstOverviewLogs::recordingWritesFramesAsTheyArrive()
{
    ProgramRig rig;
    rig.click("Command4");
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    logs(rig).startRecording({path.toStdString(), LogFormat::Csv, 100'000});
    auto *record = rig.program().overview.findChild<QPushButton *>("OverviewRecord");
    QCOMPARE(record->text(), QString("Stop Recording"));
    constexpr int kFrames = 5000;
    QVERIFY(rig.send(frames(0, kFrames), [&] { return store(rig).count() == kFrames; }));
    logs(rig).recordTick();
    QVERIFY2(rig.notice().startsWith("Recording to run-0"), qPrintable(rig.notice()));
    QVERIFY2(rig.notice().contains(QString("%1 frames").arg(kFrames)), qPrintable(rig.notice()));
    record->click();
    QCOMPARE(record->text(), QString("Record…"));
    QVERIFY2(rig.notice().startsWith(QString("Recorded %1 frames").arg(kFrames)), qPrintable(rig.notice()));

    // Every part is a CSV of its own; together they hold every frame in order.
    const QStringList parts = QDir(dir.path()).entryList({"run-*.csv"}, QDir::Files, QDir::Name);
    QVERIFY2(parts.size() > 1, qPrintable(parts.join(',')));
    std::vector<FrameRecord> all;
    for (const QString &part : parts) {
        QVERIFY(QFileInfo(dir.filePath(part)).size() <= 100'000);
        const LogContent log = readFile(dir.filePath(part));
        QCOMPARE(log.format, std::optional<LogFormat>(LogFormat::Csv));
        all.insert(all.end(), log.frames.begin(), log.frames.end());
    }
    QCOMPARE(all.size(), size_t(kFrames));
    for (int i = 0; i < kFrames; ++i)
        QCOMPARE(all[size_t(i)].id, uint32_t(i & 0x7FF));
}

// The program ends (Exit, a signal) while a recording runs and before its
// next second: every frame received is in the file.
void TstOverviewLogs::programEndLeavesTheRecordingWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("end.asc");
    {
        ProgramRig rig;
        rig.click("Command4");
        logs(rig).startRecording({path.toStdString(), LogFormat::Asc, 0});
        QVERIFY(rig.send(frames(0, 1500), [&] { return store(rig).count() == 1500; }));
    }
    const LogContent log = readFile(path);
    QCOMPARE(log.format, std::optional<LogFormat>(LogFormat::Asc));
    QCOMPARE(log.frames.size(), size_t(1500));
    QCOMPARE(log.frames.back().id, uint32_t(1499));
}

// A candump log with a frame the program once sent and a line that reads as
// nothing: the received frames go out in order, the sent one stays back,
// the bad line is named by its number.
void TstOverviewLogs::replayPlaysTheReceivedFramesOntoTheWire()
{
    ProgramRig rig;
    rig.click("Command4");
    QTemporaryDir dir;
    const QString path = dir.filePath("in.log");
    QVERIFY(writeFile(path, "(1767123456.000000) can0 123#1122 R\n"
                            "(1767123456.001000) can0 7FF#R2 T\n"
                            "this is no frame\n"
                            "(1767123456.002000) can0 18FEF100#AABBCC\n"
                            "(1767123456.003000) can0 456#R\n"));
    ReplayChoice choice{path.toStdString(), {}, false};
    choice.options.speed = 10;
    logs(rig).startReplay(choice);
    // The file is read on a thread; by the time the window looks again the
    // three frames may have gone, so the kept notices are looked at.
    QTRY_VERIFY2(rig.noticeToolTip().contains("Replaying in.log: 3 frames; 1 unreadable line skipped (line 3"),
                 qPrintable(rig.noticeToolTip()));
    const std::string wanted = "t12321122\re18FEF1003AABBCC\rT4560\r";
    QCOMPARE(rig.readWire(wanted.size()), wanted);
    // How many were late depends on the machine's load; that they are told does not.
    QTRY_VERIFY2(rig.notice().startsWith("Replayed 3 frames of in.log, ") && rig.notice().contains(" late"),
                 qPrintable(rig.notice()));
    // They are the program's sends, as the overview and the capture see them.
    QCOMPARE(rig.program().overview.stats().totals().sentFrames, uint64_t(3));
    QCOMPARE(store(rig).count(), uint64_t(3));
}

void TstOverviewLogs::replayOfAFileWithoutFramesSaysSo()
{
    ProgramRig rig;
    logs(rig).startReplay({"none.log", {}, false});
    QCOMPARE(rig.notice(), QString("Cannot replay none.log: the port is closed; open it first"));
    rig.click("Command4");
    QTemporaryDir dir;
    const QString path = dir.filePath("junk.log");
    QVERIFY(writeFile(path, "(1767123456.000000) can0 XYZ#11\n(garbage\n"));
    logs(rig).startReplay({path.toStdString(), {}, false});
    QTRY_VERIFY2(rig.notice().startsWith("Nothing to replay in junk.log"), qPrintable(rig.notice()));
    QVERIFY2(rig.notice().contains("line 1, 2"), qPrintable(rig.notice()));
    QVERIFY(!logs(rig).replay().running());
}

// A log of half a million frames is read on a thread of its own: the
// window's notice tells how far the reading has come, Stop calls it off
// with nothing sent, and a second replay meanwhile is refused.
void TstOverviewLogs::replayReadsALongFileWithoutHoldingTheWindow()
{
    ProgramRig rig;
    rig.click("Command4");
    QTemporaryDir dir;
    const QString path = dir.filePath("long.log");
    QByteArray text;
    for (int i = 0; i < 500'000; ++i)
        text += QString::asprintf("(1767123456.%06d) can0 %03X#1122334455667788\n", i % 1'000'000, i & 0x7FF).toLatin1();
    QVERIFY(writeFile(path, text));
    logs(rig).startReplay({path.toStdString(), {}, false});
    QVERIFY2(rig.notice().startsWith("Reading long.log for a replay: "), qPrintable(rig.notice()));
    QVERIFY(logs(rig).replayReading().isRunning());
    logs(rig).startReplay({path.toStdString(), {}, false});
    QVERIFY2(rig.notice().startsWith("Cannot replay long.log: long.log is still being read"), qPrintable(rig.notice()));
    QPushButton *stop = rig.program().overview.findChild<QPushButton *>("OverviewReplayStop");
    QVERIFY(stop->isEnabled());
    stop->click();
    QTRY_VERIFY2(rig.notice().startsWith("Replay stopped: long.log was not read to its end"), qPrintable(rig.notice()));
    QVERIFY(!logs(rig).replay().running());
    QVERIFY(!stop->isEnabled());
    QCOMPARE(rig.program().overview.stats().totals().sentFrames, uint64_t(0));

    // Read to its end, the same file replays as fast as the line takes it.
    ReplayChoice whole{path.toStdString(), {}, false};
    whole.options.speed = 0;
    logs(rig).startReplay(whole);
    QTRY_VERIFY2_WITH_TIMEOUT(rig.notice().startsWith("Replaying long.log: 500000 frames"), qPrintable(rig.notice()), 20000);
    logs(rig).replay().stop();
}

QTEST_MAIN(TstOverviewLogs)
#include "tst_overviewlogs.moc"
