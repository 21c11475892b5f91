/*
 * Runs the built simulator as a child process and judges it from outside, by the bytes on its
 * pseudo-terminal, its standard output and error, and its exit code. The tests that need the
 * device go through startSim, which takes the path from the first output line; Slave then opens
 * that path and exchanges lines ended by a carriage return. Exit code and summary are looked at
 * after the process has ended, because the summary is its last output line. Expected bytes are
 * written out by hand or come from a second traffic generator run inside the test.
 */
#include "sim/traffic.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>

using namespace orvessa::sim;

// Drives the built orvessa-sim and plays the program on the slave side.
class TstSimProcess : public QObject {
    Q_OBJECT
private slots:
    void countStopsAfterItsFrames_data();
    void countStopsAfterItsFrames();
    void replaySendsTheFileByteForByte();
    void replaysTheFramesOfALog_data();
    void replaysTheFramesOfALog();
    void echoReturnsFramesAcrossReopens();
    void dropLosesWhatNobodyReads();
    void badArguments_data();
    void badArguments();
};

namespace {

// An upper limit for a single wait, not a delay: every wait returns as soon as its event arrives.
constexpr int kPatienceMs = 20000;

// Starts the simulator and reads the device path from its first line.
bool startSim(QProcess &sim, const QStringList &args, QString &path)
{
    sim.start(QStringLiteral(ORVESSA_SIM_PATH), args);
    const QDeadlineTimer deadline(kPatienceMs);
    // Output can arrive in pieces, so this loops until a whole line is buffered. All rounds share
    // one deadline, and a simulator that ends without printing a line makes the wait fail.
    while (!sim.canReadLine()) {
        if (!sim.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    return !path.isEmpty();
}

// The slave end of the pseudo-terminal, opened as a program opens its port.
class Slave {
public:
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and O_NONBLOCK
    // keeps calls on it from hanging. A failed open leaves -1, which isOpen reports.
    explicit Slave(const QString &path) : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~Slave()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    // A partial write counts as failure, as does an error, since -1 never equals a size.
    bool write(const QByteArray &bytes) { return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size(); }

    // Reads until `lines` carriage returns have arrived in total.
    QByteArray readLines(int lines)
    {
        // The count covers everything since this object was made: after readLines(3), one more
        // line needs readLines(4). On timeout, hangup or error it returns what has arrived, so the
        // caller's comparison shows the bytes that did come.
        const QDeadlineTimer deadline(kPatienceMs);
        while (m_data.count('\r') < lines && !deadline.hasExpired()) {
            pollfd p {m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                break;
            char buf[65536];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0)
                break;
            m_data.append(buf, n);
        }
        return m_data;
    }

private:
    int m_fd = -1;
    QByteArray m_data;
};

QByteArray summaryOf(QProcess &sim)
{
    // Trimming drops the final newline, which would otherwise leave an empty last element. Reading
    // consumes the output, so call this once, after the process has ended.
    const QByteArrayList lines = sim.readAllStandardOutput().trimmed().split('\n');
    return lines.last();
}

QByteArray expectedLines(TrafficSource &traffic, int count)
{
    QByteArray bytes;
    // Advances the generator, so a source serves one comparison only and must yield at least count
    // lines.
    for (int i = 0; i < count; ++i)
        bytes += QByteArray::fromStdString(*traffic.nextLine()) + '\r';
    return bytes;
}

} // namespace

void TstSimProcess::countStopsAfterItsFrames_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<std::shared_ptr<TrafficSource>>("traffic");
    // More than the terminal holds, so the simulator must wait for the reader.
    QTest::addRow("random frames of seed 7")
        << QStringList {"--mode", "random", "--seed", "7"} << std::shared_ptr<TrafficSource>(new RandomTraffic(7));
    QTest::addRow("bus nodes") << QStringList {"--mode", "bus"} << std::shared_ptr<TrafficSource>(new BusTraffic);
}

void TstSimProcess::countStopsAfterItsFrames()
{
    QFETCH(QStringList, args);
    QFETCH(std::shared_ptr<TrafficSource>, traffic);
    // The summary text checked at the end repeats this number; change both together.
    const int count = 3000;
    QProcess sim;
    QString path;
    QVERIFY(startSim(sim, args + QStringList {"--rate", "max", "--count", QString::number(count)}, path));
    Slave slave(path);
    QVERIFY(slave.isOpen());
    // Must come before waitForFinished: with nobody reading, the full terminal would hold the
    // simulator back until the wait timed out.
    const QByteArray received = slave.readLines(count);
    QVERIFY(sim.waitForFinished(kPatienceMs));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QCOMPARE(received, expectedLines(*traffic, count));
    QCOMPARE(summaryOf(sim), QByteArray("sent: 3000 received: 0"));
}

void TstSimProcess::replaySendsTheFileByteForByte()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    // Six lines, one for each kind of ending: quoted with CR LF, quoted and empty, quoted with a
    // newline inside that must survive, then bare LF, bare CR and end of file. Each goes out
    // without its quotes and with a single carriage return.
    file.write("\"t1230\"\r\n\"\"\r\n\"\nT7FF8\"\r\nplain line\nt4560\rlast");
    // Closing flushes the text for the simulator to read; the file itself stays until the object
    // is destroyed.
    file.close();
    QProcess sim;
    QString path;
    QVERIFY(startSim(sim, {"--replay", file.fileName(), "--rate", "max"}, path));
    Slave slave(path);
    const QByteArray expected("t1230\r\r\nT7FF8\rplain line\rt4560\rlast\r");
    QCOMPARE(slave.readLines(6), expected);
    QVERIFY(sim.waitForFinished(kPatienceMs));
    QCOMPARE(sim.exitCode(), 0);
    QCOMPARE(summaryOf(sim), QByteArray("sent: 6 received: 0"));
}

void TstSimProcess::replaysTheFramesOfALog_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("notes");
    // Without --with-sent the two T lines are left out, so only 123#1122 (t, 123, length 2, 1122)
    // and the extended 00000042# with length 0 remain.
    QTest::addRow("candump log: the received frames")
        << QByteArray("(100.000000) can0 123#1122 R\n(100.001000) can0 7FF#R8 T\n(100.002) can0 1FFFFFFF#R T\n"
                      "(100.100000) can0 00000042# R\nbad line\n")
        << QStringList{} << QByteArray("t12321122\re000000420\r") << QByteArray("line 5 skipped: not (time)");
    // The stamps leave a gap of almost 60 seconds, longer than kPatienceMs, so the row passes only
    // if max speed skips the waiting.
    QTest::addRow("candump log with the sent frames, as fast as the line goes")
        << QByteArray("(100.000000) can0 123#1122 R\n(100.001000) can0 7FF#R8 T\n(160.0) can0 1FFFFFFF#R T\n")
        << QStringList{"--with-sent", "--speed", "max"} << QByteArray("t12321122\rT7FF8\rE1FFFFFFF0\r") << QByteArray();
    // Two frames and a count of 5 give two full rounds and the first frame once more.
    QTest::addRow("a loop until the count")
        << QByteArray("(1.0) can0 123#01 R\n(1.001) can0 124# R\n") << QStringList{"--loop", "--count", "5"}
        << QByteArray("t123101\rt1240\rt123101\rt1240\rt123101\r") << QByteArray();
    QTest::addRow("ASC ten times as fast")
        << QByteArray("date Tue Dec 30 19:37:36.123 2025\nbase hex  timestamps absolute\n"
                      "0.000000 1  123  Rx   d 1 AA\n0.500000 1  18FEF100x  Rx   d 2 01 02\n")
        << QStringList{"--speed", "10"} << QByteArray("t1231AA\re18FEF10020102\r") << QByteArray();
    // The stamps fall from 0.200000 to 0.000100, so the last line of the file must be sent first.
    QTest::addRow("stamped list saved with insert on top, oldest first")
        << QByteArray("\"t4560   0.200000\"\r\n\"noise   0.100000\"\r\n\"t1230   0.000100\"\r\n")
        << QStringList{} << QByteArray("t1230\rt4560\r") << QByteArray("1 lines that are no frames skipped");
}

void TstSimProcess::replaysTheFramesOfALog()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, notes);
    QTemporaryFile log;
    QVERIFY(log.open());
    log.write(file);
    log.close();
    QProcess sim;
    QString path;
    QVERIFY(startSim(sim, QStringList{"--replay", log.fileName()} + args, path));
    Slave slave(path);
    QCOMPARE(slave.readLines(int(lines.count('\r'))), lines);
    QVERIFY(sim.waitForFinished(kPatienceMs));
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(sim.readAllStandardError().contains(notes));
}

void TstSimProcess::echoReturnsFramesAcrossReopens()
{
    QProcess sim;
    QString path;
    QVERIFY(startSim(sim, {"--rate", "0", "--echo"}, path));
    {
        // The inner scope closes the first slave before the second one opens.
        Slave slave(path);
        QVERIFY(slave.write("t1230\rhello\re0000012320102\rt8000\rT7FF8\r"));
        // Two of the five lines do not come back: hello is no frame, and t8000 has identifier 800,
        // above the 11-bit limit of 7FF.
        QCOMPARE(slave.readLines(3), QByteArray("t1230\re0000012320102\rT7FF8\r"));
    }
    // The program closed its port and opens it again.
    Slave again(path);
    QVERIFY(again.isOpen());
    QVERIFY(again.write("t7ff0\r"));
    QCOMPARE(again.readLines(1), QByteArray("t7ff0\r"));
    // With rate 0 and no count the simulator does not end by itself. It must turn the termination
    // request into a normal exit that still prints the summary.
    sim.terminate();
    QVERIFY(sim.waitForFinished(kPatienceMs));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    // Three frames from the first opening and one from the second; echoed frames do not count as
    // sent.
    QCOMPARE(summaryOf(sim), QByteArray("sent: 0 received: 4"));
}

void TstSimProcess::dropLosesWhatNobodyReads()
{
    QProcess sim;
    QString path;
    QVERIFY(startSim(sim, {"--drop", "--rate", "max", "--count", "3000"}, path));
    // No slave is opened here, so the process can end only if a full terminal does not make it
    // wait.
    QVERIFY(sim.waitForFinished(kPatienceMs));
    QCOMPARE(sim.exitCode(), 0);
    // The summary reads "sent: N received: N dropped: N", which puts the numbers at indexes 1, 3
    // and 5.
    const QByteArrayList fields = summaryOf(sim).split(' ');
    QCOMPARE(fields.size(), 6);
    QCOMPARE(fields[4], QByteArray("dropped:"));
    const int sent = fields[1].toInt();
    const int dropped = fields[5].toInt();
    QVERIFY(sent > 0 && dropped > 0);
    // How many lines fit depends on the terminal's capacity, so only the sum is exact.
    QCOMPARE(sent + dropped, 3000);
}

void TstSimProcess::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addRow("help prints usage and succeeds") << QStringList {"--help"} << 0;
    QTest::addRow("unknown option") << QStringList {"--fast"} << 2;
    QTest::addRow("positional argument") << QStringList {"COM1"} << 2;
    QTest::addRow("rate is no number") << QStringList {"--rate", "fast"} << 2;
    QTest::addRow("negative rate") << QStringList {"--rate", "-5"} << 2;
    QTest::addRow("value missing at the end") << QStringList {"--count"} << 2;
    QTest::addRow("count with a fraction") << QStringList {"--count=1.5"} << 2;
    QTest::addRow("unknown mode") << QStringList {"--mode", "storm"} << 2;
    QTest::addRow("baud 0") << QStringList {"--baud", "0"} << 2;
    QTest::addRow("seconds 0") << QStringList {"--seconds", "0"} << 2;
    QTest::addRow("value given to a flag") << QStringList {"--echo=1"} << 2;
    QTest::addRow("mode and replay together") << QStringList {"--mode", "bus", "--replay", "x"} << 2;
    QTest::addRow("replay file missing") << QStringList {"--replay", "/nonexistent/traffic.txt"} << 2;
    QTest::addRow("replay speed out of range") << QStringList {"--speed", "20"} << 2;
}

void TstSimProcess::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QProcess sim;
    // Started directly, since startSim would wait for a device path that these runs do not print.
    sim.start(QStringLiteral(ORVESSA_SIM_PATH), args);
    QVERIFY(sim.waitForFinished(kPatienceMs));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), exitCode);
    const QByteArray out = sim.readAllStandardOutput();
    const QByteArray err = sim.readAllStandardError();
    // Help goes to standard output and errors to standard error, with the other stream empty. For
    // errors the message comes first and the usage starts on a later line.
    QVERIFY((exitCode == 0 ? out : err).startsWith(exitCode == 0 ? "usage:" : "orvessa-sim: "));
    QVERIFY((exitCode == 0 ? err : out).isEmpty());
    if (exitCode != 0)
        QVERIFY(err.contains("\nusage:"));
}

// QProcess needs no display, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TstSimProcess)
#include "tst_simprocess.moc"
