/*
 * Writes captures as candump and ASC logs, has can-utils and python-can read them, and compares
 * what comes back with the frames that went in. write() puts a capture into the temporary
 * directory, run() starts the outside program, and ascFrames() or candumpFrames() turns the text
 * into Fields. relative() and expected() bring both sides to the same lines of text, with times
 * counted from the first frame. One test goes further: it replays a converted log through the
 * simulator and compares the bytes read from its device.
 */
#include "tests/support/logframes.h"
#include "logs/logwriter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <random>
#include <unistd.h>

using namespace orvessa;
using namespace orvessa::testlogs;

// The logs this program writes, read by the tools that own the formats.
class TstLogTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void log2ascMatchesOurAsc_data();
    void log2ascMatchesOurAsc();
    void asc2logMatchesOurLog_data();
    void asc2logMatchesOurLog();
    void asc2logOutputReplaysOntoTheWire();
    void pythonCanReadsEveryFrame_data();
    void pythonCanReadsEveryFrame();

private:
    QString write(LogFormat format, const std::vector<FrameRecord> &frames, const QString &name);
    QTemporaryDir m_dir;
};

namespace {

// One frame as the fields the formats share: time from the file's first
// frame in microseconds, identifier, extended, remote, direction, DLC, data.
struct Fields {
    qint64 time = 0;
    uint id = 0;
    bool ext = false;
    bool rtr = false;
    bool rx = true;
    int dlc = 0;
    QByteArray data;

    // Gives for example "250000 18FEF100 ext data Rx 3 AB CD EF". The DLC stands apart from the
    // data because a remote frame has a length but no bytes.
    QString text() const
    {
        return QString::asprintf("%lld %X %s %s %s %d %s", time, id, ext ? "ext" : "std", rtr ? "rtr" : "data",
                                 rx ? "Rx" : "Tx", dlc, data.toHex(' ').toUpper().constData());
    }
};

// Counts in whole numbers, so no microsecond is lost to rounding: "12.5" gives 12 and "500000",
// hence 12500000. The zeros added on the right make the 5 mean half a second; a missing fraction
// counts as 0. At most six decimals may follow the dot, as a longer fraction is not cut.
qint64 micros(const QByteArray &seconds)
{
    const QList<QByteArray> parts = seconds.split('.');
    QByteArray fraction = parts.value(1).leftJustified(6, '0');
    return parts[0].toLongLong() * 1000000 + fraction.toLongLong();
}

// Takes the list by value, since the times are changed in place. Absolute times and times from the
// first frame come out alike: 1767123456.123456 and 1767123456.123457 become 0 and 1. An empty
// list stays empty.
QStringList relative(QList<Fields> frames)
{
    QStringList out;
    const qint64 origin = frames.isEmpty() ? 0 : frames.front().time;
    for (Fields &f : frames) {
        f.time -= origin;
        out << f.text();
    }
    return out;
}

QStringList expected(const std::vector<FrameRecord> &frames)
{
    QList<Fields> out;
    // A remote frame keeps its DLC but loses its bytes, since neither text format carries data for
    // it; of a data frame the first dlc bytes count.
    for (const FrameRecord &r : frames)
        out.append({r.timeUs, r.id, r.extended, r.remote, r.dir == Direction::Rx, r.dlc,
                    r.remote ? QByteArray() : QByteArray(reinterpret_cast<const char *>(r.data.data()), r.dlc)});
    return relative(out);
}

// The frame lines of an ASC file, read field by field here and not by the
// program's own reader.
QList<Fields> ascFrames(const QByteArray &text)
{
    QList<Fields> out;
    for (const QByteArray &raw : text.split('\n')) {
        const QList<QByteArray> f = raw.simplified().split(' ');
        // The size is tested first, as f[3] must exist. Header lines drop out here: "base hex
        // timestamps absolute" has four fields, and the date line has the day where Rx or Tx would
        // stand.
        if (f.size() < 5 || (f[3] != "Rx" && f[3] != "Tx"))
            continue;
        Fields frame;
        frame.time = micros(f[0]);
        QByteArray id = f[2];
        frame.ext = id.endsWith('x');
        if (frame.ext)
            id.chop(1);
        frame.id = id.toUInt(nullptr, 16);
        frame.rx = f[3] == "Rx";
        frame.rtr = f[4] == "r";
        // A remote line may end after its "r"; value() then yields an empty text and so DLC 0. A
        // data line must hold as many bytes as its DLC says, because the loop below indexes them
        // directly.
        frame.dlc = f.value(5).toInt();
        for (int i = 0; !frame.rtr && i < frame.dlc; ++i)
            frame.data.append(char(f[6 + i].toUInt(nullptr, 16)));
        out.append(frame);
    }
    return out;
}

QList<Fields> candumpFrames(const QByteArray &text)
{
    QList<Fields> out;
    for (const QByteArray &raw : text.split('\n')) {
        const QList<QByteArray> f = raw.simplified().split(' ');
        if (f.size() < 3 || !f[0].startsWith('('))
            continue;
        Fields frame;
        frame.time = micros(f[0].mid(1, f[0].size() - 2));
        const QList<QByteArray> idData = f[2].split('#');
        frame.id = idData[0].toUInt(nullptr, 16);
        // The width tells the kind, not the value: 00000042 is an extended identifier though 42
        // would fit a standard one.
        frame.ext = idData[0].size() == 8;
        frame.rx = f.value(3, "R") == "R";
        const QByteArray data = idData.value(1);
        frame.rtr = data.startsWith('R');
        if (frame.rtr) {
            // "R8" is a remote frame with DLC 8, a bare "R" one with DLC 0.
            frame.dlc = data.size() > 1 ? data.mid(1).toInt() : 0;
        } else {
            frame.data = QByteArray::fromHex(data);
            frame.dlc = int(frame.data.size());
        }
        out.append(frame);
    }
    return out;
}

// Returns an empty array when the program does not start, takes over 60 seconds, crashes or ends
// with a code other than 0, so callers must treat empty output as failure.
QByteArray run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A longer capture of random frames of all kinds, both directions, at
// spacings from a microsecond to seconds.
std::vector<FrameRecord> randomCapture()
{
    // The fixed seed makes runs of one build repeat the same capture, so a failing frame can be
    // found again.
    std::mt19937 random(7);
    std::vector<FrameRecord> frames;
    int64_t t = 1700000000000000;
    for (int i = 0; i < 2000; ++i) {
        const bool ext = random() % 2;
        const bool rtr = random() % 4 == 0;
        std::array<uint8_t, 8> data{};
        for (uint8_t &b : data)
            b = uint8_t(random());
        // About a third of the gaps are 0 to 2999999 µs, the others 1 to 200, so time never runs
        // backwards.
        t += int64_t(random() % 3 == 0 ? random() % 3000000 : random() % 200 + 1);
        // Eight random bytes are handed over whatever the DLC of 0 to 8, while expected() counts
        // those within the DLC.
        frames.push_back(record(t, random() % 3 ? Direction::Rx : Direction::Tx,
                                uint32_t(random()) & (ext ? kMaxExtendedId : kMaxStandardId), ext, rtr,
                                uint8_t(random() % 9), data));
    }
    return frames;
}

} // namespace

void TstLogTools::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Qt runs this before the tests and skips them if it fails, so a missing tool gives one clear
    // message.
    for (const char *tool : {"log2asc", "asc2log"})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), "can-utils is not installed (scripts/setup)");
}

QString TstLogTools::write(LogFormat format, const std::vector<FrameRecord> &frames, const QString &name)
{
    const std::string out = testlogs::writtenLog(format, frames);
    const QString path = m_dir.filePath(name + '.' + QString::fromLatin1(formatExtension(format).data(), 3));
    QFile file(path);
    // A short write counts as failure like a failed open, and the caller gets an empty path. On
    // return the destructor closes the file, so the text has left Qt's buffer before a tool opens
    // it.
    if (!file.open(QIODevice::WriteOnly) || file.write(out.data(), qint64(out.size())) != qint64(out.size()))
        return {};
    return path;
}

void TstLogTools::log2ascMatchesOurAsc_data()
{
    QTest::addColumn<bool>("random");
    QTest::addRow("every kind of frame") << false;
    QTest::addRow("2000 random frames") << true;
}

void TstLogTools::log2ascMatchesOurAsc()
{
    QFETCH(bool, random);
    const std::vector<FrameRecord> frames = random ? randomCapture() : mixedCapture();
    const QString log = write(LogFormat::Candump, frames, "l2a");
    const QString asc = write(LogFormat::Asc, frames, "l2a");
    const QByteArray converted = run("log2asc", {"-I", log, "can0"});
    QVERIFY(!converted.isEmpty());
    // Compared twice: with our own ASC file, read by the same parser, and with the records, where
    // a mistake common to both files would show.
    const QStringList fromTool = relative(ascFrames(converted));
    QCOMPARE(fromTool.size(), int(frames.size()));
    QCOMPARE(fromTool, relative(ascFrames(readAll(asc))));
    QCOMPARE(fromTool, expected(frames));
}

void TstLogTools::asc2logMatchesOurLog_data()
{
    log2ascMatchesOurAsc_data();
}

void TstLogTools::asc2logMatchesOurLog()
{
    QFETCH(bool, random);
    const std::vector<FrameRecord> frames = random ? randomCapture() : mixedCapture();
    const QString log = write(LogFormat::Candump, frames, "a2l");
    const QString asc = write(LogFormat::Asc, frames, "a2l");
    const QByteArray converted = run("asc2log", {"-I", asc});
    QVERIFY(!converted.isEmpty());
    const QStringList fromTool = relative(candumpFrames(converted));
    QCOMPARE(fromTool.size(), int(frames.size()));
    QCOMPARE(fromTool, relative(candumpFrames(readAll(log))));
    QCOMPARE(fromTool, expected(frames));
}

void TstLogTools::asc2logOutputReplaysOntoTheWire()
{
    const std::vector<FrameRecord> frames = mixedCapture();
    const QByteArray converted = run("asc2log", {"-I", write(LogFormat::Asc, frames, "wire")});
    QFile log(m_dir.filePath("wire-asc2log.log"));
    QVERIFY(log.open(QIODevice::WriteOnly) && log.write(converted) == converted.size());
    // Closed here so that the simulator finds the whole text and not just what has left the buffer
    // so far.
    log.close();
    QProcess sim;
    sim.start(ORVESSA_SIM_PATH, {"--replay", log.fileName(), "--with-sent", "--speed", "max"});
    QVERIFY(sim.waitForReadyRead(20000));
    const QByteArray device = sim.readLine().trimmed();
    // O_NOCTTY keeps the device from becoming the test's controlling terminal. O_NONBLOCK keeps
    // read() from waiting; poll() does the waiting, with a time limit.
    const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    QByteArray wire;
    QByteArray want;
    for (const FrameRecord &frame : frames) {
        std::array<char, kLongestFrameLine> buffer;
        const std::string_view line = writeFrameLine(frame, buffer);
        want += QByteArray(line.data(), qsizetype(line.size())) + '\r';
    }
    const QDeadlineTimer deadline(20000);
    // Stops at the wanted length, the deadline, an error or the end of the stream. A shortfall is
    // left to the comparison below, where surplus bytes from the last read show up as well.
    while (wire.size() < want.size() && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
            break;
        char bytes[4096];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0)
            break;
        wire.append(bytes, n);
    }
    QVERIFY(sim.waitForFinished(20000));
    ::close(fd);
    QCOMPARE(sim.exitCode(), 0);
    QCOMPARE(wire, want);
}

void TstLogTools::pythonCanReadsEveryFrame_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("random");
    QTest::addRow("candump log, every kind") << int(LogFormat::Candump) << false;
    QTest::addRow("candump log, random") << int(LogFormat::Candump) << true;
    QTest::addRow("ASC, every kind") << int(LogFormat::Asc) << false;
    QTest::addRow("ASC, random") << int(LogFormat::Asc) << true;
}

void TstLogTools::pythonCanReadsEveryFrame()
{
    QFETCH(int, format);
    QFETCH(bool, random);
    const std::vector<FrameRecord> frames = random ? randomCapture() : mixedCapture();
    const QString path = write(LogFormat(format), frames, "pycan");
    const QByteArray printed = run("/usr/bin/python3", {QFINDTESTDATA("pycan_read.py"), path});
    const QList<QByteArray> lines = printed.trimmed().split('\n');
    // Empty output from a failed run splits into one empty line, so that case fails here too.
    QCOMPARE(lines.size(), qsizetype(frames.size()));
    // The log carries absolute times, the ASC times from its first frame.
    const int64_t origin = format == int(LogFormat::Asc) ? frames.front().timeUs : 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameRecord &r = frames[i];
        QList<QByteArray> f = lines[qsizetype(i)].split(' ');
        if (f.size() == 6) // no data: the line's last blank was trimmed
            f.append(QByteArray());
        QCOMPARE(f.size(), 7);
        const double seconds = f[0].toDouble();
        const double want = double(r.timeUs - origin) / 1e6;
        // Near 1.7e9 seconds neighbouring doubles lie about 0.24 µs apart, so the times cannot be
        // asked to match exactly. Half a microsecond still tells a frame from one a microsecond
        // off.
        QVERIFY2(std::abs(seconds - want) <= 0.5e-6, qPrintable(QString("frame %1: %2 s, not %3 s")
                                                                     .arg(i).arg(f[0]).arg(want, 0, 'f', 6)));
        const QByteArray data = r.remote ? QByteArray() : QByteArray(reinterpret_cast<const char *>(r.data.data()), r.dlc);
        const QByteArray want2 = QString::asprintf("%X %d %d %d %d %s", r.id, int(r.extended), int(r.remote),
                                                   int(r.dir == Direction::Rx), int(r.dlc),
                                                   data.toHex().toUpper().constData())
                                     .toLatin1();
        QCOMPARE(f.mid(1).join(' '), want2);
    }
}

QTEST_GUILESS_MAIN(TstLogTools)
#include "tst_logtools.moc"
