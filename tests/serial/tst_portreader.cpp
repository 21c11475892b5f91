#include "serial/portreader.h"
#include "sim/ptypair.h"
#include "tests/support/ptyrigs.h"

#include <QDeadlineTimer>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace orvessa;

namespace {

constexpr int kWait = 10000; // ms; generous, only reached when something is broken

} // namespace

class TestPortReader : public QObject {
    Q_OBJECT
private slots:
    void holdsAtMostItsLimitAndLosesNothing();
    void postsOneNewsUntilTaken();
    void failureComesAfterTheBytesBeforeIt();
    void readsWhatWaitsAfterStop();
    void hangUpInAFloodLeavesNoHole();
};

// A taker that takes nothing lets the writer wait instead of growing
// without bound; every byte then comes, in order.
void TestPortReader::holdsAtMostItsLimitAndLosesNothing()
{
    ReaderRig rig;
    QVERIFY(rig.pty.isValid() && rig.fd >= 0);
    constexpr size_t kLimit = 64 * 1024;
    const std::string sent = bytePattern(1024 * 1024);
    PortReader reader(rig.fd, kLimit, rig.counter());
    std::thread writer([&] { rig.pty.writeAll(sent); });

    QTRY_COMPARE_WITH_TIMEOUT(reader.available(), kLimit, kWait);
    QTest::qWait(50);
    QCOMPARE(reader.available(), kLimit);

    std::string received;
    QDeadlineTimer deadline(kWait);
    while (received.size() < sent.size() && !deadline.hasExpired()) {
        const std::string chunk = reader.take(1024);
        QVERIFY(chunk.size() <= 1024);
        received += chunk;
        if (chunk.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();
    QCOMPARE(received.size(), sent.size());
    QVERIFY(received == sent);
    QVERIFY(!reader.failure());
}

void TestPortReader::postsOneNewsUntilTaken()
{
    ReaderRig rig;
    QVERIFY(rig.pty.isValid() && rig.fd >= 0);
    PortReader reader(rig.fd, 1 << 20, rig.counter());
    for (int i = 0; i < 5; ++i) {
        rig.pty.writeAll("t1230\r");
        QTRY_COMPARE_WITH_TIMEOUT(reader.available(), size_t(6 * (i + 1)), kWait);
    }
    QCOMPARE(rig.news.load(), 1);

    reader.newsTaken();
    rig.pty.writeAll("t1230\r");
    QTRY_COMPARE_WITH_TIMEOUT(rig.news.load(), 2, kWait);
    // A chunk takes every byte waiting, up to its size, across reads.
    QTRY_COMPARE_WITH_TIMEOUT(reader.available(), size_t(36), kWait);
    std::string all;
    for (int i = 0; i < 6; ++i)
        all += "t1230\r";
    QCOMPARE(reader.take(1024), all);
    QCOMPARE(reader.available(), size_t(0));
}

void TestPortReader::failureComesAfterTheBytesBeforeIt()
{
    ReaderRig rig;
    QVERIFY(rig.pty.isValid() && rig.fd >= 0);
    PortReader reader(rig.fd, 1 << 20, rig.counter());
    const std::string sent = bytePattern(100'000);
    rig.pty.writeAll(sent.substr(0, 3000));
    QTRY_COMPARE_WITH_TIMEOUT(reader.available(), size_t(3000), kWait);
    rig.pty.closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(reader.failure().has_value(), kWait);
    QVERIFY2(*reader.failure() == 0 || *reader.failure() == EIO, qPrintable(QString::number(*reader.failure())));
    QCOMPARE(reader.take(5000), sent.substr(0, 3000));
}

// What the device holds when the port closes is read on the closing thread.
void TestPortReader::readsWhatWaitsAfterStop()
{
    ReaderRig rig;
    QVERIFY(rig.pty.isValid() && rig.fd >= 0);
    PortReader reader(rig.fd, 1 << 20, rig.counter());
    reader.stop();
    rig.pty.writeAll("t1230\rt4560\r");
    // The pseudo-terminal hands the bytes to its reader a moment later.
    QDeadlineTimer deadline(kWait);
    while (reader.available() < 12 && !deadline.hasExpired()) {
        reader.readWhatWaits();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QCOMPARE(reader.take(1024), std::string("t1230\rt4560\r"));
}

// The far end floods the terminal and hangs up, again and again. A
// pseudo-terminal that hangs up during a read can drop the bytes it had
// ready and still hand over those behind them: read back to back, several
// of these cycles get a hole of up to 4095 bytes. What the reader hands on
// of each cycle must be a beginning of what was written.
void TestPortReader::hangUpInAFloodLeavesNoHole()
{
    const std::string sent = bytePattern(1 << 20);
    int holes = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        ReaderRig rig;
        QVERIFY(rig.pty.isValid() && rig.fd >= 0);
        // As the port sets it: a read of an empty terminal gives 0 at once.
        termios tio {};
        ::tcgetattr(rig.fd, &tio);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::tcsetattr(rig.fd, TCSANOW, &tio);
        PortReader reader(rig.fd, 256 * 1024, rig.counter());
        const size_t hangUpAfter = 100'000 + size_t(cycle) * 4099 % 400'000;
        std::thread writer([&] {
            rig.pty.writeBurst(std::string_view(sent).substr(0, hangUpAfter));
            rig.pty.closeMaster();
        });
        std::string received;
        QDeadlineTimer deadline(kWait);
        while (!(reader.failure() && reader.available() == 0) && !deadline.hasExpired()) {
            received += reader.take(1 << 20);
            std::this_thread::yield();
        }
        writer.join();
        QVERIFY(reader.failure().has_value());
        if (sent.compare(0, received.size(), received) != 0)
            ++holes;
    }
    QCOMPARE(holes, 0);
}

QTEST_GUILESS_MAIN(TestPortReader)
#include "tst_portreader.moc"
