#include "tests/support/programrig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <stop_token>
#include <unistd.h>

using namespace orvessa;
using namespace std::chrono_literals;

namespace {

// The far end of the line reading what it receives, at most bytesPerSecond
// (0: as fast as it comes), from its own thread until it is destroyed.
class FarEnd {
public:
    FarEnd(sim::PtyPair &pty, double bytesPerSecond)
        : m_thread([this, fd = pty.masterFd(), bytesPerSecond](std::stop_token stop) {
              const auto start = std::chrono::steady_clock::now();
              while (!stop.stop_requested()) {
                  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                  const size_t due = bytesPerSecond > 0 ? size_t(elapsed * bytesPerSecond) : SIZE_MAX;
                  if (due <= m_count) {
                      std::this_thread::sleep_for(2ms);
                      continue;
                  }
                  pollfd p {fd, POLLIN, 0};
                  if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN))
                      continue;
                  char buf[65536];
                  const ssize_t n = ::read(fd, buf, std::min(sizeof buf, due - m_count));
                  if (n <= 0)
                      continue;
                  std::lock_guard lock(m_mutex);
                  m_wire.append(buf, size_t(n));
                  m_count += size_t(n);
              }
          })
    {
    }
    size_t count() const { return m_count; }
    std::string wire() const
    {
        std::lock_guard lock(m_mutex);
        return m_wire;
    }

private:
    std::atomic<size_t> m_count = 0;
    mutable std::mutex m_mutex;
    std::string m_wire;
    std::jthread m_thread;
};

// Writes a burst into the master from its own thread, as far as the
// terminal takes it, until done or stopped; then unplugs when asked to.
class BurstWriter {
public:
    BurstWriter(sim::PtyPair &pty, std::string burst, bool unplugAfter)
        : m_burst(std::move(burst)), m_thread([this, &pty, unplugAfter](std::stop_token stop) {
              pty.writeBurst(m_burst, &m_written, stop);
              if (unplugAfter)
                  pty.closeMaster();
              m_done = true;
          })
    {
    }
    void stop()
    {
        m_thread.request_stop();
        m_thread.join();
    }
    bool done() const { return m_done; }
    size_t written() const { return m_written; }
    const std::string &burst() const { return m_burst; }

private:
    std::string m_burst;
    std::atomic<size_t> m_written = 0;
    std::atomic<bool> m_done = false;
    std::jthread m_thread;
};

// Frame lines of 22 bytes, each with its own number in the data.
std::string frameBurst(size_t bytes)
{
    std::string burst;
    for (unsigned i = 0; burst.size() < bytes; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "t1238%016X\r", i);
        burst += line;
    }
    return burst;
}

// The whole lines in the first n bytes of a stream.
std::vector<std::string> linesIn(std::string_view stream, size_t n)
{
    std::vector<std::string> lines;
    stream = stream.substr(0, n);
    for (size_t end; (end = stream.find('\r')) != std::string_view::npos; stream.remove_prefix(end + 1))
        lines.emplace_back(stream.substr(0, end));
    return lines;
}

bool listHolds(const ListStore &list, const std::vector<std::string> &lines)
{
    if (list.count() != lines.size())
        return false;
    for (size_t i = 0; i < lines.size(); ++i)
        if (list.item(i) != lines[i])
            return false;
    return true;
}

// What the terminal still holds for its slave side once the program let go.
std::string leftInTerminal(const sim::PtyPair &pty)
{
    std::string rest;
    const int fd = ::open(pty.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    for (int quiet = 0; fd >= 0 && quiet < 10;) {
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            rest.append(buf, size_t(n));
            quiet = 0;
            continue;
        }
        ++quiet;
        pollfd p {fd, POLLIN, 0};
        ::poll(&p, 1, 20);
    }
    if (fd >= 0)
        ::close(fd);
    return rest;
}

// What a pseudo-terminal holds for its slave side at most, whatever the
// program does: lost with it when its master closes.
constexpr size_t kTerminalHolds = 64 * 1024;

} // namespace

// The four ways the port lost data: sending faster than the line carries,
// a close that dropped what was queued, and a backlog that was read but
// dropped when the port closed or the device went.
class TstPortLosses : public QObject {
    Q_OBJECT
private slots:
    void slowLineStopsWithinItsQueue();
    void closeDeliversEveryShownLine_data();
    void closeDeliversEveryShownLine();
    void unplugAfterBurstShowsEveryFrameRead();
    void closeInBacklogProcessesWhatWasRead_data();
    void closeInBacklogProcessesWhatWasRead();

private:
    static QLineEdit *form2Edit(ProgramRig &rig, const QString &name)
    {
        return rig.program().form2.findChild<QLineEdit *>(name);
    }
    static void clickForm2(ProgramRig &rig, const QString &name)
    {
        rig.program().form2.findChild<QPushButton *>(name)->click();
    }
    static int shownCount(ProgramRig &rig) { return form2Edit(rig, "Text1")->text().toInt(); }
    // The sends the notice panel says were refused.
    static int refusalsShown(ProgramRig &rig)
    {
        const QString notice = rig.notice();
        return notice.startsWith("Line busy: ") ? notice.section(' ', 2, 2).toInt() : 0;
    }
};

// Extended 8-byte frames every millisecond into a far end that reads what
// a 9600-baud line carries: the program sends at the line's pace, tells of
// the sends it refuses, and after Stop no more than its queue's quarter
// second of the line (240 bytes) and the far end's lag is still to come.
void TstPortLosses::slowLineStopsWithinItsQueue()
{
    ProgramRig rig;
    rig.selectPort("9600,N,8,1");
    rig.click("Command4");
    rig.click("smdSendCANMsg");
    form2Edit(rig, "CANPara(1)")->setText("1");
    form2Edit(rig, "CANPara(3)")->setText("8");
    form2Edit(rig, "IntervalVal")->setText("1");
    const std::string frame = "e000000008" + std::string(16, '0') + '\r';
    FarEnd farEnd(*rig.pty, 1000.0);

    clickForm2(rig, "AutoCmd");
    QTRY_VERIFY_WITH_TIMEOUT(farEnd.count() >= 40 * frame.size(), kWait);
    clickForm2(rig, "StopCmd");
    const size_t atStop = farEnd.count();
    const int shown = shownCount(rig);

    QTRY_COMPARE_WITH_TIMEOUT(farEnd.count(), size_t(shown) * frame.size(), kWait);
    const size_t afterStop = size_t(shown) * frame.size() - atStop;
    QVERIFY2(afterStop <= 240 + 4 * frame.size(), qPrintable(QString::number(afterStop)));
    std::string expected;
    for (int i = 0; i < shown; ++i)
        expected += frame;
    QVERIFY(farEnd.wire() == expected);
    QTRY_VERIFY2_WITH_TIMEOUT(refusalsShown(rig) > 0, qPrintable(rig.notice()), kWait);
    QVERIFY(rig.feedback.messages.empty());
}

void TstPortLosses::closeDeliversEveryShownLine_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("farEndReads"); // from the moment of the close
    QTest::addRow("Close Com") << "Command4" << true;
    QTest::addRow("port selection") << "Combo1" << true;
    QTest::addRow("Exit") << "bExit" << true;
    QTest::addRow("Close Com, far end never reads") << "Command4" << false;
}

// Periodic sending into a far end that reads nothing until the port is
// closed, long enough to fill the terminal. Every line the count shows
// reaches the wire: the program takes a line only while the device takes
// it, and the close lets the device take what is left of the last one. A device that never
// takes anything can lose only the tail of the one line it had begun.
void TstPortLosses::closeDeliversEveryShownLine()
{
    QFETCH(QString, way);
    QFETCH(bool, farEndReads);
    ProgramRig rig;
    rig.click("Command4");
    rig.click("smdSendCANMsg");
    rig.program().form2.findChild<QCheckBox *>("CANChkBox")->setChecked(false);
    const std::string line = "t7FF8" + std::string(94, 'A');
    form2Edit(rig, "SendCANMsg")->setText(QString::fromStdString(line));
    form2Edit(rig, "IntervalVal")->setText("1");
    clickForm2(rig, "AutoCmd");
    QTRY_VERIFY_WITH_TIMEOUT(refusalsShown(rig) >= 20, kWait);
    clickForm2(rig, "StopCmd");
    const int shown = shownCount(rig);

    std::string wire;
    {
        std::optional<FarEnd> farEnd;
        if (farEndReads)
            farEnd.emplace(*rig.pty, 0.0);
        if (way == "Combo1")
            rig.selectPort("921600,N,8,1");
        else
            rig.click(way);
        QVERIFY(!rig.comm().isOpen());
        if (farEnd) {
            QTRY_VERIFY_WITH_TIMEOUT(farEnd->count() >= size_t(shown) * (line.size() + 1), kWait);
            wire = farEnd->wire();
        }
    }
    rig.pty->readSome(wire, 100ms);
    while (rig.pty->readSome(wire, 20ms) > 0) {
    }

    const std::vector<std::string> lines = linesIn(wire, wire.size());
    QVERIFY(std::all_of(lines.begin(), lines.end(), [&](const std::string &l) { return l == line; }));
    if (farEndReads) {
        QCOMPARE(lines.size(), size_t(shown));
        QCOMPARE(wire.size(), size_t(shown) * (line.size() + 1));
    } else {
        QVERIFY2(lines.size() + 1 >= size_t(shown) && lines.size() <= size_t(shown),
                 qPrintable(QString("%1 lines of %2").arg(lines.size()).arg(shown)));
    }
    QVERIFY(rig.feedback.messages.empty());
}

// A megabyte of frames as fast as the terminal takes them, then the device
// is unplugged. Every frame the program read from the device is shown; only
// what the terminal itself still held is lost.
void TstPortLosses::unplugAfterBurstShowsEveryFrameRead()
{
    ProgramRig rig;
    rig.control<QCheckBox>("Check1")->click();
    rig.control<QCheckBox>("Check2")->click();
    rig.click("Command4");
    BurstWriter writer(*rig.pty, frameBurst(1 << 20), true);

    QTRY_VERIFY_WITH_TIMEOUT(writer.done() && !rig.comm().isOpen(), kWait);
    QVERIFY2(rig.comPanel().contains("lost"), qPrintable(rig.comPanel()));

    const size_t processed = bytesCounted(rig.list1());
    QVERIFY(processed <= writer.written());
    QVERIFY2(writer.written() - processed <= kTerminalHolds,
             qPrintable(QString("%1 of %2 bytes processed").arg(processed).arg(writer.written())));
    const std::vector<std::string> lines = linesIn(writer.burst(), processed);
    QVERIFY(listHolds(rig.list2(), lines));
    QTRY_COMPARE_WITH_TIMEOUT(rig.control<QLabel>("Label2")->text(), QString::number(lines.size()), kWait);
}

void TstPortLosses::closeInBacklogProcessesWhatWasRead_data()
{
    QTest::addColumn<QString>("way");
    QTest::addRow("Close Com") << "Command4";
    QTest::addRow("Pause") << "Command3";
    QTest::addRow("port selection") << "Combo1";
}

// Input faster than the views take it, then the port is closed mid-stream:
// every byte the program read goes through the receive path first, and
// what it did not read is still with the device.
void TstPortLosses::closeInBacklogProcessesWhatWasRead()
{
    QFETCH(QString, way);
    ProgramRig rig;
    rig.pty->holdSlave();
    rig.control<QCheckBox>("Check1")->click();
    rig.control<QCheckBox>("Check2")->click();
    rig.click("Command4");
    BurstWriter writer(*rig.pty, frameBurst(1 << 20), false);
    QTRY_VERIFY_WITH_TIMEOUT(bytesCounted(rig.list1()) >= 100'000, kWait);

    if (way == "Combo1")
        rig.selectPort("921600,N,8,1");
    else
        rig.click(way);
    QVERIFY(!rig.comm().isOpen());
    const size_t processed = bytesCounted(rig.list1());
    const size_t shown = rig.list2().count();
    writer.stop();

    const std::string rest = leftInTerminal(*rig.pty);
    QCOMPARE(processed + rest.size(), writer.written());
    QVERIFY(std::string_view(writer.burst()).substr(processed, rest.size()) == rest);
    const std::vector<std::string> lines = linesIn(writer.burst(), processed);
    QCOMPARE(shown, lines.size());
    QVERIFY(listHolds(rig.list2(), lines));
}

QTEST_MAIN(TstPortLosses)
#include "tst_portlosses.moc"
