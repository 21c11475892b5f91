/*
 * Runs the recorder program as a child process while the test plays the converter at the other end
 * of a pseudo-terminal. A typical test starts it, waits until its file exists or it says that it
 * records, both signs that the port is open, and only then writes lines ended by a CR. It then
 * checks the exit code, standard error and the log. framesOf() turns a log back into protocol
 * lines, so that logs of several formats can be held against one expected list.
 */
#include "logs/logreader.h"
#include "sim/ptypair.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvessa;
using orvessa::sim::PtyPair;

// orvessa-record as a user runs it, over a pseudo-terminal the test plays
// the converter on.
class TstRecordProcess : public QObject {
    Q_OBJECT
private slots:
    void init();
    void recordsEachFormat_data();
    void recordsEachFormat();
    void recordsDecodedSignals();
    void stopsOnSignalsWithEverythingWritten_data();
    void stopsOnSignalsWithEverythingWritten();
    void stopsAfterItsSeconds();
    void splitsIntoParts();
    void waitsForALostDeviceThroughALink();
    void endsOnALossUnderNoWait();
    void comPortAsTheWindowNumbersIt();
    void showsProgressOnATerminal();
    void outputNotWritable();
    void failures_data();
    void failures();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Replaced before each test, so path() names a file that no earlier test has made. The tests
    // that wait for a file to appear depend on that.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// An upper limit, not a delay: a wait ends as soon as its condition holds, so the full time is
// spent only on a failure.
constexpr int kPatienceMs = 20000;

// Frames of the four kinds, a length digit 9, data ending early, no frames.
const QByteArray kTraffic("t12321122\r"
                          "T7FF8\r"
                          "e18FEF1003ABCDEF\r"
                          "E1FFFFFFF0\r"
                          "t123901020304050607080A\r"
                          "t1233AA\r"
                          "hello\r"
                          "t0010\r");

// A file that cannot be opened reads as empty, so a polling condition just sees no frames yet.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// readLog() gets only the text and is not told the format. A frame that is not marked as received
// gets " Tx" added, so a wrong direction in the log fails the comparison with kFrames.
QStringList framesOf(const QByteArray &log)
{
    const LogContent content = readLog(log.toStdString());
    QStringList out;
    for (const FrameRecord &f : content.frames) {
        std::array<char, kLongestFrameLine> buffer;
        out << QString::fromLatin1(writeFrameLine(f, buffer).data(), qsizetype(writeFrameLine(f, buffer).size()))
                   + (f.dir == Direction::Rx ? "" : " Tx");
    }
    return out;
}

// The line with length digit 9 comes back as t1238 and its first eight bytes; the ninth, 0A, is
// not in the log.
const QStringList kFrames{"t12321122", "T7FF8", "e18FEF1003ABCDEF", "E1FFFFFFF0", "t12380102030405060708", "t0010"};

// Tests the condition before the deadline, so one that already holds passes at once. The condition
// runs about every 20 ms and may have effects of its own, such as reading output or writing a
// line. qWait() keeps the event loop going between the tries, which lets QProcess take in output
// and state changes.
bool waitFor(const std::function<bool()> &condition)
{
    const QDeadlineTimer deadline(kPatienceMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Until the recorder says it records: its port is open.
bool recording(QProcess &process)
{
    // The pieces are added up because the word may arrive split over two reads. What is read here
    // is gone for a later readAllStandardError().
    QByteArray said;
    return waitFor([&] { return (said += process.readAllStandardError()).contains("recording "); });
}

// False as well if the recorder was killed by a signal: that is no NormalExit. A test that sends
// SIGTERM thus passes only if the recorder handles it and ends by itself. waitForFinished() also
// returns false for a process already seen to have ended, so call this while it still counts as
// running.
bool finished(QProcess &process)
{
    return process.waitForFinished(kPatienceMs) && process.exitStatus() == QProcess::NormalExit;
}

} // namespace

// Qt Test calls this before each test function and each of its data rows. Letting go of the old
// QTemporaryDir removes that folder with its files.
void TstRecordProcess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstRecordProcess::recordsEachFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addRow("candump") << "candump";
    QTest::addRow("asc") << "asc";
    QTest::addRow("csv") << "csv";
    QTest::addRow("lines") << "lines";
}

void TstRecordProcess::recordsEachFormat()
{
    QFETCH(QString, format);
    PtyPair pty;
    QVERIFY(pty.isValid());
    // The lines format keeps whatever came in, hello and the short frame too, while the other
    // formats keep frames only. The count at which the recorder ends by itself differs for that
    // reason.
    const bool lines = format == "lines";
    QProcess record;
    record.start(ORVESSA_RECORD_PATH, {"--device", QString::fromStdString(pty.slavePath()), "--settings",
                                       "921600,N,8,1", "-o", path("out"), "--format", format, "--count",
                                       QString::number(lines ? 8 : 6)});
    QVERIFY(record.waitForStarted());
    // The file is made once the port is open.
    QVERIFY(waitFor([&] { return QFile::exists(path("out")); }));
    QVERIFY(pty.writeAll(kTraffic.toStdString()));
    QVERIFY(finished(record));
    QCOMPARE(record.exitCode(), 0);
    const QByteArray out = readAll(path("out"));
    if (lines) {
        QByteArrayList entries = out.split('\n');
        // The text ends in a line feed, so the last part of the split is empty; a line cut off at
        // the end would show up here.
        QCOMPARE(entries.takeLast(), QByteArray());
        QByteArrayList bare;
        for (QByteArray &entry : entries) {
            QVERIFY2(entry.startsWith('"') && entry.endsWith("\"\r"), entry.constData());
            // An entry is the line in quotes with three spaces and a time stamp behind it. In an
            // entry for T7FF8 the gap is at 6, after the opening quote and five characters, so
            // mid(1, 5) gives T7FF8.
            const qsizetype gap = entry.lastIndexOf("   ");
            QVERIFY(gap > 0);
            bare << entry.mid(1, gap - 1);
        }
        // The last CR is taken off first, or the split would give a ninth, empty line.
        QCOMPARE(bare, kTraffic.chopped(1).split('\r'));
        QVERIFY(readLog(out.toStdString()).timed);
        return;
    }
    QCOMPARE(framesOf(out), kFrames);
    QVERIFY(record.readAllStandardError().contains("1 frames with length 9 written with their first 8 bytes"));
}

void TstRecordProcess::stopsOnSignalsWithEverythingWritten_data()
{
    QTest::addColumn<int>("signal");
    QTest::addRow("SIGTERM") << int(SIGTERM);
    QTest::addRow("SIGINT, as Ctrl-C sends it") << int(SIGINT);
    QTest::addRow("SIGHUP") << int(SIGHUP);
}

void TstRecordProcess::stopsOnSignalsWithEverythingWritten()
{
    QFETCH(int, signal);
    PtyPair pty;
    QProcess record;
    record.start(ORVESSA_RECORD_PATH, {"--device", QString::fromStdString(pty.slavePath()), "-o", path("out.log")});
    QVERIFY(waitFor([&] { return QFile::exists(path("out.log")); }));
    QVERIFY(pty.writeAll(kTraffic.toStdString()));
    // Written within a second while it runs on.
    QVERIFY(waitFor([&] { return framesOf(readAll(path("out.log"))) == kFrames; }));
    // Still running, so the frames above reached the file without the help of a shutdown.
    QCOMPARE(record.state(), QProcess::Running);
    // Sent right before the signal with no wait between: the recorder must still take this frame
    // from the line and write it before it ends.
    QVERIFY(pty.writeAll("t7FF0\r"));
    ::kill(pid_t(record.processId()), signal);
    QVERIFY(finished(record));
    QCOMPARE(record.exitCode(), 0);
    QCOMPARE(framesOf(readAll(path("out.log"))), kFrames + QStringList{"t7FF0"});
    // Without --settings the line is set up as the main window sets it.
    QVERIFY(record.readAllStandardError().contains("(921600,N,8,1)"));
}

void TstRecordProcess::stopsAfterItsSeconds()
{
    PtyPair pty;
    QProcess record;
    record.start(ORVESSA_RECORD_PATH, {"--device", QString::fromStdString(pty.slavePath()), "--seconds", "1.5"});
    // Without -o the log goes to standard output. There is no file to wait for, so the message on
    // standard error tells when to write, and the traffic has to arrive within the 1.5 seconds.
    QVERIFY(recording(record));
    QVERIFY(pty.writeAll(kTraffic.toStdString()));
    QVERIFY(finished(record));
    QCOMPARE(record.exitCode(), 0);
    QCOMPARE(framesOf(record.readAllStandardOutput()), kFrames);
}

void TstRecordProcess::splitsIntoParts()
{
    PtyPair pty;
    QProcess record;
    const int count = 60000; // about 2.7 MB as a candump log
    record.start(ORVESSA_RECORD_PATH, {"--device", QString::fromStdString(pty.slavePath()), "-o", path("bus.log"),
                                       "--split-mb", "1", "--count", QString::number(count)});
    // With --split-mb even the first part carries a number: bus.log becomes bus-0001.log.
    QVERIFY(waitFor([&] { return QFile::exists(path("bus-0001.log")); }));
    std::string traffic;
    for (int i = 0; i < count; ++i) {
        char line[32];
        // The id and the data both carry i, so a frame tells its own place: 10 gives e0000000A8
        // and then 000000000000000A. That is 26 characters, and with the CR and the closing NUL 28
        // of the 32.
        std::snprintf(line, sizeof line, "e%08X8%016X\r", unsigned(i), unsigned(i));
        traffic += line;
    }
    QVERIFY(pty.writeAll(traffic));
    QVERIFY(finished(record));
    QCOMPARE(record.exitCode(), 0);
    // QDir sorts by name unless told otherwise, and the zeros in front of the numbers make that
    // the order of writing.
    const QStringList parts = QDir(m_dir->path()).entryList({"bus*"});
    QVERIFY(parts.size() >= 3);
    std::vector<FrameRecord> frames;
    for (int i = 0; i < parts.size(); ++i) {
        QCOMPARE(parts[i], QString::asprintf("bus-%04d.log", i + 1));
        const QByteArray text = readAll(path(parts[i]));
        // A megabyte is 1,000,000 bytes here, not 1,048,576.
        QVERIFY(text.size() <= 1'000'000);
        // Full up to the room of one more line.
        QVERIFY(i == parts.size() - 1 || text.size() > 990'000);
        // Each part has to end with a whole line and be readable by itself, so no frame is split
        // between two files.
        QVERIFY(text.endsWith('\n'));
        const LogContent content = readLog(text.toStdString());
        QCOMPARE(content.unreadableCount, 0u);
        frames.insert(frames.end(), content.frames.begin(), content.frames.end());
    }
    QCOMPARE(int(frames.size()), count);
    // Ids that run from 0 without a gap across the joined parts show that no frame was lost,
    // doubled or swapped where one file ends and the next begins.
    for (int i = 0; i < count; ++i)
        QCOMPARE(frames[size_t(i)].id, uint32_t(i));
}

void TstRecordProcess::waitsForALostDeviceThroughALink()
{
    auto first = std::make_unique<PtyPair>();
    // The recorder is given the link and not the device, so a second pseudo-terminal, whatever its
    // own path, can come back under the same name.
    const QString link = path("converter");
    QVERIFY(QFile::link(QString::fromStdString(first->slavePath()), link));
    QProcess record;
    record.start(ORVESSA_RECORD_PATH, {"--device", link, "-o", path("out.log")});
    QVERIFY(waitFor([&] { return QFile::exists(path("out.log")); }));
    QVERIFY(first->writeAll("t1230\r"));
    QVERIFY(waitFor([&] { return framesOf(readAll(path("out.log"))).size() == 1; }));
    // Unplugged: the device and its link go.
    first.reset();
    QVERIFY(QFile::remove(link));
    QByteArray said;
    QVERIFY(waitFor([&] { return (said += record.readAllStandardError()).contains("lost, waiting for it"); }));
    PtyPair second;
    QVERIFY(QFile::link(QString::fromStdString(second.slavePath()), link));
    // Written anew at each try, because the recorder may not have opened the new device yet. The
    // log can therefore hold t4560 more than once, and the test asks only whether it is there.
    QVERIFY(waitFor([&] {
        second.writeAll("t4560\r");
        return framesOf(readAll(path("out.log"))).contains("t4560");
    }));
    ::kill(pid_t(record.processId()), SIGTERM);
    QVERIFY(finished(record));
    QCOMPARE(record.exitCode(), 0);
    // The frame from before the loss is still first: the recorder goes on with its log and does
    // not start it over.
    QCOMPARE(framesOf(readAll(path("out.log"))).first(), "t1230");
}

void TstRecordProcess::endsOnALossUnderNoWait()
{
    auto pty = std::make_unique<PtyPair>();
    QProcess record;
    record.start(ORVESSA_RECORD_PATH, {"--device", QString::fromStdString(pty->slavePath()), "--no-wait"});
    QVERIFY(recording(record));
    QVERIFY(pty->writeAll("t1230\r"));
    // Written within a second; a hang-up would lose what the line still held.
    QByteArray out;
    // A candump entry has the id, a # and then the data. What is read here is gone from the pipe,
    // so out keeps it for the comparison after the recorder has ended.
    QVERIFY(waitFor([&] { return (out += record.readAllStandardOutput()).contains("123#"); }));
    pty.reset();
    QVERIFY(finished(record));
    QCOMPARE(record.exitCode(), 1);
    QCOMPARE(framesOf(out + record.readAllStandardOutput()), QStringList{"t1230"});
    QVERIFY(record.readAllStandardError().contains("lost"));
}

void TstRecordProcess::recordsDecodedSignals()
{
    // Two files: the second one's 0x123 replaces the first one's.
    QFile first(path("first.dbc"));
    QVERIFY(first.open(QIODevice::WriteOnly));
    // 291 is 0x123, the id of two data frames in kTraffic. If this definition stayed in force,
    // rows for Gone would appear.
    first.write("BO_ 291 Old: 2 ECU\n SG_ Gone : 0|16@1+ (1,0) [0|0] \"\" X\n");
    first.close();
    QFile second(path("second.dbc"));
    QVERIFY(second.open(QIODevice::WriteOnly));
    // A DBC file marks a 29-bit id by setting bit 31: 2566844672 is 0x98FEF100, so the id on the
    // bus is 0x18FEF100. Word starts at bit 7, the top of the first byte, and is big-endian and
    // signed.
    second.write("BO_ 291 Battery: 2 ECU\n SG_ Cells : 0|8@1+ (1,0) [0|0] \"\" X\n"
                 " SG_ Volts : 8|8@1+ (0.5,0) [0|0] \"V\" X\n"
                 "BO_ 2566844672 Far: 3 ECU\n SG_ Word : 7|16@0- (1,0) [0|0] \"\" X\n");
    second.close();
    PtyPair pty;
    QVERIFY(pty.isValid());
    QProcess record;
    // The count is of frames, not of rows: the six frames give only five rows.
    record.start(ORVESSA_RECORD_PATH, {"--device", QString::fromStdString(pty.slavePath()), "--settings",
                                       "921600,N,8,1", "-o", path("out"), "--format", "signals", "--dbc",
                                       path("first.dbc"), "--dbc", path("second.dbc"), "--count", "6"});
    QVERIFY(record.waitForStarted());
    QVERIFY(waitFor([&] { return QFile::exists(path("out")); }));
    QVERIFY(pty.writeAll(kTraffic.toStdString()));
    QVERIFY(finished(record));
    QCOMPARE(record.exitCode(), 0);
    QVERIFY(record.readAllStandardError().contains("Battery replaces Old"));
    QByteArrayList rows = readAll(path("out")).split('\n');
    QCOMPARE(rows.takeLast(), QByteArray());
    QCOMPARE(rows.takeFirst(), QByteArray("time,dir,id,message,signal,value,unit\r"));
    QByteArrayList untimed;
    for (const QByteArray &row : rows) {
        // The time differs from run to run, so it is only checked for a decimal point and then cut
        // off.
        const qsizetype comma = row.indexOf(',');
        QVERIFY2(comma > 0 && row.left(comma).contains('.'), row.constData());
        untimed << row.mid(comma + 1);
    }
    // A remote frame gives no rows; a length digit 9 decodes its first 8 bytes.
    QCOMPARE(untimed, (QByteArrayList{"Rx,0x123,Battery,Cells,17,\r", "Rx,0x123,Battery,Volts,17,V\r",
                                      "Rx,0x18FEF100,Far,Word,-21555,\r", "Rx,0x123,Battery,Cells,1,\r",
                                      "Rx,0x123,Battery,Volts,1,V\r"}));
}

// Exit code 2 means the arguments were refused, and failures() then looks for the usage text too;
// 1 means the device could not be used. The rows with COM1 expect 2, so they do not depend on a
// port being there.
void TstRecordProcess::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::addRow("no device") << QStringList{} << 2 << "--device is missing";
    QTest::addRow("unknown argument") << QStringList{"--device", "COM1", "--fast"} << 2 << "unknown argument";
    QTest::addRow("unknown format") << QStringList{"--device", "COM1", "--format", "pcap"} << 2 << "--format takes";
    QTest::addRow("signals without a DBC file") << QStringList{"--device", "COM1", "--format", "signals"} << 2
                                                << "needs --dbc";
    QTest::addRow("a DBC file without signals") << QStringList{"--device", "COM1", "--dbc", "a.dbc"} << 2
                                                << "--dbc is for --format signals";
    // /dev/null alone would end in exit code 1, as the last row shows. The 2 expected here means
    // that the DBC file is read before the device is tried.
    QTest::addRow("a DBC file that cannot be read")
        << QStringList{"--device", "/dev/null", "--format", "signals", "--dbc", "/nonexistent/a.dbc"} << 2
        << "/nonexistent/a.dbc";
    QTest::addRow("count of 0") << QStringList{"--device", "COM1", "--count", "0"} << 2 << "--count takes";
    QTest::addRow("seconds no number") << QStringList{"--device", "COM1", "--seconds", "soon"} << 2 << "--seconds takes";
    QTest::addRow("COM17") << QStringList{"--device", "COM17"} << 2 << "from 1 to 16";
    QTest::addRow("split without a file") << QStringList{"--device", "COM1", "--split-mb", "5"} << 2 << "needs -o";
    QTest::addRow("value missing") << QStringList{"--device"} << 2 << "needs a value";
    QTest::addRow("device not there, with the recorder's advice")
        << QStringList{"--device", "/nonexistent/ttyUSB9"} << 1
        << "Cannot open COM 1 (/nonexistent/ttyUSB9): No such file or directory.\n"
           "The device given to --device is not there.";
    QTest::addRow("no serial device") << QStringList{"--device", "/dev/null"} << 1 << "/dev/null";
}

void TstRecordProcess::comPortAsTheWindowNumbersIt()
{
    PtyPair pty;
    QProcess record;
    // setProcessEnvironment() replaces the whole environment, so the variable is added to a copy
    // of the test's own. The argument com3, in small letters, must lead to ORVESSA_COM3.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVESSA_COM3", QString::fromStdString(pty.slavePath()));
    record.setProcessEnvironment(env);
    record.start(ORVESSA_RECORD_PATH, {"--device", "com3", "--count", "1"});
    QVERIFY(recording(record));
    QVERIFY(pty.writeAll("T1238\r"));
    QVERIFY(finished(record));
    QCOMPARE(record.exitCode(), 0);
    QCOMPARE(framesOf(record.readAllStandardOutput()), QStringList{"T1238"});
}

// Standard error on a terminal of its own: the progress line, written over
// in place, and a line end before the recorder ends.
void TstRecordProcess::showsProgressOnATerminal()
{
    // Two pseudo-terminals: line carries the converter's traffic, terminal takes the place of the
    // user's screen.
    PtyPair line;
    PtyPair terminal;
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test itself.
    const int errFd = ::open(terminal.slavePath().c_str(), O_RDWR | O_NOCTTY);
    QVERIFY(errFd >= 0);
    // Started by hand because QProcess would put a pipe on standard error, and the progress line
    // is for a terminal. If the program cannot be run, _exit() leaves without the test's own
    // cleanup, and 127 fails the status check below.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(errFd, STDERR_FILENO);
        // The log is thrown away, so that only standard error is looked at.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execl(ORVESSA_RECORD_PATH, "orvessa-record", "--device", line.slavePath().c_str(), "--count", "3",
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(errFd);
    std::string shown;
    QVERIFY(waitFor([&] {
        terminal.readSome(shown, std::chrono::milliseconds(0));
        return shown.find("recording ") != std::string::npos;
    }));
    QVERIFY(line.writeAll("t1230\r"));
    // The CR in front shows that the line is written from the left edge again. One frame of the
    // three asked for has come, so the recorder is still running.
    QVERIFY(waitFor([&] {
        terminal.readSome(shown, std::chrono::milliseconds(0));
        return shown.find("\r1 frames, ") != std::string::npos;
    }));
    QVERIFY(line.writeAll("t1230\rt1230\r"));
    int status = 0;
    // WNOHANG returns 0 while the child runs; a blocking waitpid() would hold the test past its
    // deadline.
    QVERIFY(waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Fetches what the recorder wrote between the last read and its end.
    terminal.readSome(shown, std::chrono::milliseconds(200));
    QVERIFY2(shown.find("3 frames, ") != std::string::npos, shown.c_str());
    QVERIFY(shown.back() == '\n');
}

void TstRecordProcess::outputNotWritable()
{
    PtyPair pty;
    QProcess record;
    // The device is a working one, so the output path alone is to blame for the failure.
    record.start(ORVESSA_RECORD_PATH,
                 {"--device", QString::fromStdString(pty.slavePath()), "-o", "/nonexistent/out.log"});
    QVERIFY(finished(record));
    QCOMPARE(record.exitCode(), 1);
    QVERIFY(record.readAllStandardError().contains("cannot write /nonexistent/out.log: No such file or directory"));
}

void TstRecordProcess::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QProcess record;
    record.start(ORVESSA_RECORD_PATH, args);
    QVERIFY(finished(record));
    QCOMPARE(record.exitCode(), exitCode);
    const QByteArray err = record.readAllStandardError();
    QVERIFY2(err.contains(said.toUtf8()), err.constData());
    // The window's option is no option of the recorder's: no advice names it.
    QVERIFY2(!err.contains("--port"), err.constData());
    if (exitCode == 2)
        QVERIFY(err.contains("usage:"));
}

QTEST_GUILESS_MAIN(TstRecordProcess)
#include "tst_recordprocess.moc"
