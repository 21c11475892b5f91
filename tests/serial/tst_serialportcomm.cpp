/*
 * Runs the serial port class against pseudo-terminals: the test holds the master end and plays the
 * converter, while the port opens the slave end by its path. Bytes written at the master come back
 * through the onComm handler, which gathers them in the rig, and bytes given to output() are
 * drained at the master and compared. The handlers run from the event loop, so the tests wait with
 * the QTRY macros or a loop of their own. Where messages and captions matter, a SerialLink with
 * recording views is put on top of the port. Other tests use child processes or a replaced device
 * list to arrange busy, forbidden and unplugged devices.
 */
#include "serial/seriallink.h"
#include "serial/serialportcomm.h"
#include "sim/ptypair.h"
#include "tests/support/childprocess.h"
#include "tests/support/linkviews.h"
#include "tests/support/ptyrigs.h"
#include "tests/support/recorders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <stop_token>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace orvessa;
using namespace std::chrono_literals;

namespace {

constexpr int kWait = 10000; // ms; generous, only reached when something is broken

// Plays the converter: writes the chunks from its own thread while the
// program reads, as fast as the terminal takes them or with a gap after each.
class DeviceWriter {
public:
    // The thread owns the chunks, moved into its function, but only borrows the descriptor, so the
    // pair behind masterFd must outlive the writer. The gap is slept before each chunk, the first
    // included.
    DeviceWriter(int masterFd, std::vector<std::string> chunks, std::chrono::milliseconds gap = 0ms)
        : m_thread([masterFd, chunks = std::move(chunks), gap](std::stop_token stop) {
              for (const std::string &chunk : chunks) {
                  if (gap > 0ms)
                      std::this_thread::sleep_for(gap);
                  // A view of what is left of this chunk. It points into the chunks held by the
                  // thread's function, which live as long as the thread runs.
                  std::string_view rest(chunk);
                  while (!rest.empty() && !stop.stop_requested()) {
                      // A terminal may take only part of what is offered, so the loop moves past
                      // the n bytes taken and offers the rest again.
                      const ssize_t n = ::write(masterFd, rest.data(), rest.size());
                      if (n > 0) {
                          rest.remove_prefix(size_t(n));
                      } else {
                          // Nothing was taken, so wait for room. The wait ends after 20 ms at the
                          // latest, so that a stop request is seen even if the terminal never gets
                          // room again.
                          pollfd p {masterFd, POLLOUT, 0};
                          ::poll(&p, 1, 20);
                      }
                  }
              }
          })
    {
    }

private:
    // Its destructor asks the thread to stop and joins it. Destroying a writer therefore gives up
    // what is not yet written, so a test must wait for its bytes before the writer goes out of
    // scope.
    std::jthread m_thread;
};

} // namespace

// Lets SerialDevice be a column type in the data tables and be read with QFETCH. The macro
// specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(SerialDevice)

class TstSerialPortComm : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls each private slot as a test, and a slot with the same name and the ending
    // _data first to fill its rows. Helpers must not be declared here, or they would run as tests.
    void receivesEveryByteInOrder_data();
    void receivesEveryByteInOrder();
    void trickleIsGatheredIntoFewerChunks();
    void writesArriveByteForByte();
    void settingsOnTheDevice_data();
    void settingsOnTheDevice();
    void refusedSettingsWhileOpenStayInForce();
    void openFailureNamesPathAndReason_data();
    void openFailureNamesPathAndReason();
    void outputStaysWithinTheBound();
    void deviceTakesTheRestOfAText();
    void fullDeviceIsBusyUntilItHasRoom();
    void closeLetsTheDeviceTakeTheQueue_data();
    void closeLetsTheDeviceTakeTheQueue();
    void closeHandsOnWhatWasRead();
    void busyDeviceIsReported();
    void busyDeviceNamesTheOtherProgram();
    void permissionNamesGroupAndCommand_data();
    void permissionNamesGroupAndCommand();
    void discoveredDeviceOpens();
    void closeAndReopen();
    void vanishedDeviceClosesThePortOnce();
    void lostDeviceIsKnownWhenBack_data();
    void lostDeviceIsKnownWhenBack();
};

// Each row is a list of write sizes. The uneven row adds up to 7385 bytes, with single writes just
// below, at and just above 1024.
void TstSerialPortComm::receivesEveryByteInOrder_data()
{
    QTest::addColumn<std::vector<size_t>>("writes");
    QTest::addRow("one byte") << std::vector<size_t> {1};
    QTest::addRow("uneven writes around the chunk size")
        << std::vector<size_t> {1, 7, 300, 1023, 1024, 1025, 2, 4000, 3};
    QTest::addRow("100 kB in one write") << std::vector<size_t> {100'000};
}

void TstSerialPortComm::receivesEveryByteInOrder()
{
    QFETCH(std::vector<size_t>, writes);
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    const Status opened = rig.comm.open();
    QVERIFY2(opened.ok(), opened.ok() ? "" : opened.error().c_str());

    std::vector<std::string> chunks;
    std::string sent;
    for (size_t n : writes) {
        // The number of bytes before the chunk goes in as the second argument: 0, 1, 8, 308, 1331
        // and so on for the uneven row. What was sent is kept whole in sent for the comparison.
        chunks.push_back(bytePattern(n, unsigned(sent.size())));
        sent += chunks.back();
    }
    {
        // The writer is declared after the rig, so it is joined before the rig goes, also when the
        // wait fails and returns from the test early. Waiting inside the block keeps the writer
        // alive until the last byte has arrived.
        DeviceWriter writer(rig.pair.masterFd(), chunks);
        QTRY_COMPARE_WITH_TIMEOUT(rig.received.size(), sent.size(), kWait);
    }
    QVERIFY(rig.received == sent);
    // An onComm call must bring at least one byte and never more than one input buffer, whatever
    // the sizes of the writes were.
    for (size_t size : rig.chunkSizes)
        QVERIFY2(size >= 1 && size <= size_t(CommControl::kInputBufferSize), qPrintable(QString::number(size)));
    if (sent.size() > 10 * size_t(CommControl::kInputBufferSize)) // more waited than one chunk holds
        QCOMPARE(*std::max_element(rig.chunkSizes.begin(), rig.chunkSizes.end()), size_t(CommControl::kInputBufferSize));
    QVERIFY(rig.losses.empty());
}

// A converter sends its frames one by one. Once the waiting bytes are
// taken, reading waits a little for more, so they come in fewer chunks than
// they were written in, and none is lost or reordered.
void TstSerialPortComm::trickleIsGatheredIntoFewerChunks()
{
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    QVERIFY(rig.comm.open().ok());

    std::vector<std::string> frames;
    std::string sent;
    for (int n = 0; n < 40; ++n) {
        // Identifiers run from 100 to 139 and the last two digits from 10 to 49, so each frame has
        // the same 22 characters and the 40 frames make 880 bytes. All frames differ, so a swapped
        // or missing one shows in the comparison.
        frames.push_back("t" + std::to_string(100 + n) + "811223344556677" + std::to_string(10 + n) + "\r");
        sent += frames.back();
    }
    {
        // A plain event loop, which waits for the port; QTest's waiting
        // sleeps between rounds and so would gather by itself.
        QEventLoop loop;
        // Ends the loop if the bytes never all come. The test then fails at the comparison below
        // instead of hanging.
        QTimer::singleShot(kWait, &loop, &QEventLoop::quit);
        const auto onComm = rig.comm.onComm;
        // The rig's own handler is still called first, because it takes the input and fills
        // rig.received; only then can the size tell whether all has come. The wrapper refers to
        // locals of this block, and this test runs no event loop after it.
        rig.comm.onComm = [&] {
            onComm();
            if (rig.received.size() >= sent.size())
                loop.quit();
        };
        // With 2 ms before each of the 40 frames, the writing takes at least 80 ms, so the frames
        // cannot all be waiting when the first is read.
        DeviceWriter writer(rig.pair.masterFd(), frames, 2ms);
        loop.exec();
    }
    QVERIFY(rig.received == sent);
    // Half of 40 is 20, so at most 19 chunks pass: on average each must hold more than two frames.
    QVERIFY2(rig.chunkSizes.size() < frames.size() / 2, qPrintable(QString::number(rig.chunkSizes.size())));
}

void TstSerialPortComm::writesArriveByteForByte()
{
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    QCOMPARE(rig.comm.output("t1230\r"), SendOutcome::Failed); // closed: refused
    QVERIFY(rig.comm.open().ok());

    const std::string frame = "t12321122\r";
    const std::string binary = bytePattern(3000, 5);
    QCOMPARE(rig.comm.output(frame), SendOutcome::Sent);
    QCOMPARE(rig.comm.output(binary), SendOutcome::Sent);
    // An empty text counts as sent and adds nothing: the master gets the 10 bytes of the frame and
    // the 3000 binary ones, 3010 in all.
    QCOMPARE(rig.comm.output(""), SendOutcome::Sent);

    std::string atMaster;
    // The macro evaluates its expression again and again, so each round drains more into atMaster
    // until the total is reached. Later waits on the same string therefore compare with the sum of
    // everything sent, not with the last text alone.
    QTRY_COMPARE_WITH_TIMEOUT(rig.drainMaster(atMaster), frame.size() + binary.size(), kWait);
    QVERIFY(atMaster == frame + binary);
}

void TstSerialPortComm::settingsOnTheDevice_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inForce");  // read back from the open port
    QTest::addColumn<QString>("refusal");  // empty: opens
    QTest::addRow("default") << "921600,N,8,1" << "921600,N,8,1" << "";
    // The parity is given in lower case and must read back as a capital, since the settings in
    // force are reported in one fixed form.
    QTest::addRow("odd parity, 5 data bits, 2 stop bits") << "9600,o,5,2" << "9600,O,5,2" << "";
    QTest::addRow("mark parity, 1.5 stop bits") << "115200,M,8,1.5" << "115200,M,8,1.5" << "";
    QTest::addRow("space parity, uncommon baud") << "12345,S,8,1" << "12345,S,8,1" << "";
    // In the refused rows inForce stays empty and is not looked at; the third column must be found
    // in the message of the failed open.
    QTest::addRow("even parity refused") << "921600,E,8,1" << "" << "parity E";
    QTest::addRow("6 data bits refused") << "921600,N,6,1" << "" << "6 data bits";
    QTest::addRow("7 data bits refused") << "921600,O,7,1" << "" << "7 data bits";
}

void TstSerialPortComm::settingsOnTheDevice()
{
    QFETCH(QString, text);
    QFETCH(QString, inForce);
    QFETCH(QString, refusal);
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    // On a closed port every row is accepted here, also those the device will refuse: the text is
    // well formed, and the refusal comes only from open().
    QVERIFY(rig.comm.setSettings(text.toStdString()).ok());

    const Status opened = rig.comm.open();
    if (refusal.isEmpty()) {
        QVERIFY2(opened.ok(), opened.ok() ? "" : opened.error().c_str());
        QCOMPARE(QString::fromStdString(rig.comm.settings()), inForce);
        return;
    }
    QVERIFY(!opened.ok());
    const QString description = QString::fromStdString(opened.error());
    // The message has to say both which setting was refused and on which device.
    QVERIFY2(description.contains(refusal) && description.contains(QString::fromStdString(rig.pair.slavePath())),
             qPrintable(description));
    QVERIFY(!rig.comm.isOpen());
}

void TstSerialPortComm::refusedSettingsWhileOpenStayInForce()
{
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    QVERIFY(rig.comm.setSettings("9600,O,8,1").ok());
    QVERIFY(rig.comm.open().ok());

    // On an open port the refusal comes from setSettings itself, not from a later open. The
    // settings read back afterwards must be the old ones, so a half-applied change would show.
    const auto refused = rig.comm.setSettings("9600,N,6,1");
    QVERIFY(!refused.ok() && QString::fromStdString(refused.error()).contains("6 data bits"));
    QCOMPARE(QString::fromStdString(rig.comm.settings()), "9600,O,8,1");

    // Semicolons make the text unreadable, a different failure from a setting the device cannot
    // take, but with the same result: what was in force stays.
    const auto unreadable = rig.comm.setSettings("9600;N;8;1");
    QVERIFY(!unreadable.ok());
    QCOMPARE(QString::fromStdString(rig.comm.settings()), "9600,O,8,1");

    // After two refusals the port must still take valid settings while open; a refusal leaves
    // nothing behind that blocks the next change.
    QVERIFY(rig.comm.setSettings("4800,N,5,2").ok());
    QCOMPARE(QString::fromStdString(rig.comm.settings()), "4800,N,5,2");
}

void TstSerialPortComm::openFailureNamesPathAndReason_data()
{
    // Paths starting with "tmp:" are made in a fresh folder.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("reason"); // each must be in the message; %1 stands for the path
    const QStringList notAPort = {"%1 is not a serial port", "ORVESSA_COM2"};
    QTest::addRow("missing device") << "/dev/orvessa-no-such-device"
                                    << QStringList {"No such file or directory", "is not there"};
    QTest::addRow("regular file") << "tmp:file" << (notAPort + QStringList {"regular file"});
    QTest::addRow("folder") << "tmp:folder" << (notAPort + QStringList {"folder"});
    QTest::addRow("named pipe") << "tmp:fifo" << (notAPort + QStringList {"named pipe"});
    QTest::addRow("/dev/null") << "/dev/null" << (notAPort + QStringList {"no terminal"});
    QTest::addRow("/dev/zero") << "/dev/zero" << (notAPort + QStringList {"no terminal"});
    QTest::addRow("/dev/urandom") << "/dev/urandom" << (notAPort + QStringList {"no terminal"});
    QTest::addRow("/dev/ptmx") << "/dev/ptmx" << (notAPort + QStringList {"pseudo-terminal"});
    // The prefix and 245 letters make 250 characters. Linux allows 255 bytes for one name in a
    // path, so this one is merely missing, while the 300 letters of the next row are too long and
    // give another reason.
    QTest::addRow("missing 250-character name") << "/dev/" + QString(245, 'x')
                                                << QStringList {"No such file or directory"};
    QTest::addRow("name past the system's limit") << "/dev/" + QString(300, 'x')
                                                  << QStringList {"File name too long"};
}

void TstSerialPortComm::openFailureNamesPathAndReason()
{
    QFETCH(QString, path);
    QFETCH(QStringList, reason);
    // Holds the file, folder or pipe of the tmp: rows and removes it at the end of the test, so it
    // has to live until the link has tried to open the path.
    QTemporaryDir folder;
    if (path == "tmp:file") {
        QFile file(folder.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        path = file.fileName();
    } else if (path == "tmp:folder") {
        path = folder.filePath("folder");
        QVERIFY(QDir().mkdir(path));
    } else if (path == "tmp:fifo") {
        path = folder.filePath("fifo");
        QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    }
    // The variable lookup below refers to this string, so it must be declared before the devices
    // and outlive them.
    const std::string com2 = path.toLocal8Bit().toStdString();
    // No port is overridden directly, and the lookup passed here answers in place of the real
    // environment. It knows only ORVESSA_COM2, so COM 2 stands for the path under test whatever is
    // set on the machine.
    PortDevices devices({}, systemSerialDevices,
                        [&](const std::string &variable) { return variable == "ORVESSA_COM2" ? com2 : std::string(); });
    SerialPortComm comm(devices);
    PortNumbers ports {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    SteadyCounterClock clock;
    ElapsedStamp stamp(clock, '.');
    LinkViews views(comm, "Open Com", "Pause");
    RecordingCaption &command4 = views.command4, &panel = views.panel;
    RecordingFeedback &feedback = views.feedback;
    SerialLink link(comm, ports, stamp, [] {}, command4, views.command3, panel, feedback, views.watch);

    // The list index counts from 0, so index 1 selects the second entry of ports, which is COM 2,
    // the port the variable names.
    link.onCombo1Click(1, "921600,N,8,1");
    link.onCommand4Click(1);

    // One failed open must give exactly one message; the lines below take it apart.
    QCOMPARE(feedback.messages.size(), size_t(1));
    const QString message = QString::fromStdString(feedback.messages[0]);
    QVERIFY2(message.startsWith("Cannot open COM 2 (" + path + "): "), qPrintable(message));
    for (const QString &part : reason)
        QVERIFY2(message.contains(QString(part).replace("%1", path)), qPrintable(message));
    // Besides the message, the panel reports the failure and the button still offers to open,
    // matching a port that stayed closed.
    QCOMPARE(QString::fromStdString(panel.text), "Open COM 2 Error !");
    QCOMPARE(QString::fromStdString(command4.text), "Open Com");
    QVERIFY(!comm.isOpen());
}

// At 9600 baud the line carries 960 bytes a second: a quarter second of it
// (240 bytes) may wait, so a burst of 27-byte frames is cut off after 8 or
// 9 of them, and nothing refused reaches the wire.
void TstSerialPortComm::outputStaysWithinTheBound()
{
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    QVERIFY(rig.comm.setSettings("9600,N,8,1").ok());
    QVERIFY(!rig.comm.outputFits(1)); // closed
    QVERIFY(rig.comm.open().ok());

    const std::string frame = "e1FFFFFFF81122334455667788\r";
    int accepted = 0;
    // The limit of 100 ends the loop if the port should never refuse; the check below would then
    // fail with that number.
    while (accepted < 100 && rig.comm.output(frame) == SendOutcome::Sent)
        ++accepted;
    // Eight frames are 216 bytes and fit in 240. Nine are 243, so the ninth is taken only if the
    // line has already carried a few bytes since the first, which depends on timing; hence two
    // allowed results.
    QVERIFY2(accepted >= 8 && accepted <= 9, qPrintable(QString::number(accepted)));
    QVERIFY(!rig.comm.outputFits(frame.size()));
    QCOMPARE(rig.comm.output(frame), SendOutcome::Busy);

    std::string atMaster;
    // The total must match exactly. A refused frame that had reached the device, even in part,
    // would make it larger.
    QTRY_COMPARE_WITH_TIMEOUT(rig.drainMaster(atMaster), size_t(accepted) * frame.size(), kWait);
    // Once the line has carried them, frames go again.
    QTRY_VERIFY_WITH_TIMEOUT(rig.comm.outputFits(frame.size()), kWait);
    QCOMPARE(rig.comm.output(frame), SendOutcome::Sent);
    QTRY_COMPARE_WITH_TIMEOUT(rig.drainMaster(atMaster), size_t(accepted + 1) * frame.size(), kWait);
    // One more frame was sent after the burst, so accepted + 1 frames are compared, each at its
    // multiple of 27 bytes.
    for (int i = 0; i <= accepted; ++i)
        QVERIFY(atMaster.compare(size_t(i) * frame.size(), frame.size(), frame) == 0);
}

// A text longer than the terminal holds: the device takes the rest as the
// far end reads, and nothing else joins until it has.
void TstSerialPortComm::deviceTakesTheRestOfAText()
{
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    QVERIFY(rig.comm.open().ok());
    const std::string text = bytePattern(100'000, 3);

    QCOMPARE(rig.comm.output(text), SendOutcome::Sent); // an idle line takes a text longer than the bound
    // Six is the length of the short frame below. Asking and sending must agree: while the rest of
    // the text waits, one says no and the other Busy.
    QVERIFY(!rig.comm.outputFits(6));
    QCOMPARE(rig.comm.output("t0000\r"), SendOutcome::Busy);

    std::string atMaster;
    // Draining is what lets the text go on, as each read at the master frees room for the device
    // to take more. The short frame refused above must not appear among the bytes.
    QTRY_COMPARE_WITH_TIMEOUT(rig.drainMaster(atMaster), text.size(), kWait);
    QVERIFY(atMaster == text);
    QTRY_VERIFY_WITH_TIMEOUT(rig.comm.outputFits(6), kWait);
}

// A device already full (here by another writer on the same terminal)
// takes nothing of a text: the text is refused whole, and the line counts
// as busy until the device has room again.
void TstSerialPortComm::fullDeviceIsBusyUntilItHasRoom()
{
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    // Opened before the port: once it is open the device is in exclusive
    // use, and only root may open it a second time.
    const int other = ::open(rig.pair.slavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    // Opened non-blocking, so that a write to the full terminal returns at once and the filling
    // loop can end.
    QVERIFY(other >= 0);
    QVERIFY(rig.comm.open().ok());
    const std::string filler(4096, 'f');
    // Counts what the terminal really took, as a write can take less than the 4096 bytes offered.
    // The total at the master is checked against it further down.
    size_t filled = 0;
    // Full once it stays unwritable: the terminal frees room of its own
    // accord for a moment after each write.
    for (pollfd p {other, POLLOUT, 0}; ::poll(&p, 1, 200) > 0; p.revents = 0)
        for (ssize_t n; (n = ::write(other, filler.data(), filler.size())) > 0;)
            filled += size_t(n);
    ::close(other);

    // The port has sent nothing yet and so expects room; the other writer's bytes are unknown to
    // it. Only the refused output tells it that the device is full, and from then on outputFits
    // says no as well.
    QVERIFY(rig.comm.outputFits(6));
    QCOMPARE(rig.comm.output("t0000\r"), SendOutcome::Busy);
    QVERIFY(!rig.comm.outputFits(6));

    std::string atMaster;
    // The comma expression drains the master in each round before asking, since without reading
    // there the device would never get room.
    QTRY_VERIFY_WITH_TIMEOUT((rig.drainMaster(atMaster), rig.comm.outputFits(6)), kWait);
    QCOMPARE(rig.comm.output("t1230\r"), SendOutcome::Sent);
    // The filler and the 6 bytes of the second frame, nothing more: the frame refused as Busy must
    // not have been written or kept for later.
    QTRY_COMPARE_WITH_TIMEOUT(rig.drainMaster(atMaster), filled + 6, kWait);
    QVERIFY(atMaster == std::string(filled, 'f') + "t1230\r");
}

void TstSerialPortComm::closeLetsTheDeviceTakeTheQueue_data()
{
    QTest::addColumn<bool>("farEndReads");
    QTest::addRow("far end reads while the port closes") << true;
    QTest::addRow("far end never reads") << false;
}

// A close first lets the device take what waits for it. A device that
// takes nothing keeps the close waiting no longer than the line needs for
// it; what the device took by then is on the wire.
void TstSerialPortComm::closeLetsTheDeviceTakeTheQueue()
{
    QFETCH(bool, farEndReads);
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    QVERIFY(rig.comm.open().ok());
    const std::string text = bytePattern(100'000, 9);
    QCOMPARE(rig.comm.output(text), SendOutcome::Sent);

    std::string atMaster;
    {
        // Stays empty when the far end does not read. Otherwise its end at the closing brace stops
        // and joins the thread, after which atMaster is used by this thread alone.
        std::jthread reader;
        if (farEndReads)
            reader = std::jthread([&](std::stop_token stop) {
                while (!stop.stop_requested())
                    rig.pair.readSome(atMaster, 20ms);
            });
        // close() keeps this thread waiting while the device takes the text, so the reading at the
        // far end has to happen on another thread.
        rig.comm.close();
    }
    QVERIFY(!rig.comm.isOpen());
    // With a reading far end the loop stops once the whole text is there. Otherwise it never gets
    // that far, and 200 ms are spent collecting what the device had taken before the close.
    QDeadlineTimer deadline(farEndReads ? kWait : 200);
    while (atMaster.size() < text.size() && !deadline.hasExpired())
        rig.pair.readSome(atMaster, 20ms);
    if (farEndReads) {
        QCOMPARE(atMaster.size(), text.size());
    } else {
        // Some bytes, but not all, must have been taken: the close neither dropped everything at
        // once nor waited for a far end that never reads.
        QVERIFY(!atMaster.empty() && atMaster.size() < text.size());
    }
    QVERIFY(text.compare(0, atMaster.size(), atMaster) == 0);
}

// Bytes the port has read but not yet handed on go through onComm before
// the close; those it has not read stay with the device.
void TstSerialPortComm::closeHandsOnWhatWasRead()
{
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    rig.pair.holdSlave();
    QVERIFY(rig.comm.open().ok());
    const std::string sent = bytePattern(8000, 11);
    QVERIFY(rig.pair.writeAll(sent));

    // Makes only the first onComm call schedule the close. The close itself hands on more bytes
    // through the same handler, which must not schedule another.
    bool closing = false;
    const auto take = rig.comm.onComm;
    rig.comm.onComm = [&] {
        take();
        if (!closing) {
            closing = true;
            // The close is put off to the next round of the event loop, so it does not run inside
            // the handler that is still taking a chunk.
            QTimer::singleShot(0, &rig.comm, [&] { rig.comm.close(); });
        }
    };
    QTRY_VERIFY_WITH_TIMEOUT(closing && !rig.comm.isOpen(), kWait);
    // The first call brings at most one buffer of bytes, so more than that shows that later chunks
    // were handed on too, before or during the close.
    QVERIFY2(rig.received.size() > size_t(CommControl::kInputBufferSize), qPrintable(QString::number(rig.received.size())));
    for (size_t size : rig.chunkSizes)
        QVERIFY(size <= size_t(CommControl::kInputBufferSize));

    std::string rest;
    // Opened only after the port has closed, since an open port has the device in exclusive use.
    // Whatever the port left unread can now be read here.
    const int slave = ::open(rig.pair.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    QVERIFY(slave >= 0);
    // The device counts as empty after five reads in a row without data, with a wait of up to 20
    // ms after each. Any byte starts the count again, so a short pause does not end the reading
    // early.
    for (int quiet = 0; quiet < 5;) {
        char buf[4096];
        const ssize_t n = ::read(slave, buf, sizeof buf);
        if (n > 0) {
            rest.append(buf, size_t(n));
            quiet = 0;
        } else {
            ++quiet;
            pollfd p {slave, POLLIN, 0};
            ::poll(&p, 1, 20);
        }
    }
    ::close(slave);
    // Received and left over together must be the 8000 bytes sent: fewer would mean a loss at the
    // close, more that some bytes came twice. The next check adds the order.
    QCOMPARE(rig.received.size() + rest.size(), sent.size());
    QVERIFY(rig.received + rest == sent);
}

void TstSerialPortComm::busyDeviceIsReported()
{
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    QVERIFY(rig.comm.open().ok());

    // A second port object on the same device list, so COM 1 leads it to the device the first one
    // holds. Both belong to this process, which is why the message must name its own process
    // number as the holder.
    SerialPortComm second(rig.ports);
    second.setCommPort(1);
    const Status opened = second.open();
    QVERIFY(!opened.ok());
    const QString description = QString::fromStdString(opened.error());
    QVERIFY2(description.contains(QString::fromStdString(rig.pair.slavePath())) && description.contains("locking"),
             qPrintable(description));
    QVERIFY2(description.contains("Another program holds the device: ")
                 && description.contains(QString(" (process %1)").arg(::getpid())),
             qPrintable(description));
    QVERIFY(!second.isOpen());
    // The failed attempt must not disturb the port that holds the device.
    QVERIFY(rig.comm.isOpen());
}

void TstSerialPortComm::busyDeviceNamesTheOtherProgram()
{
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    // The port is a local of this function, so the device is held only until held() returns and
    // the function ends.
    HolderProcess holder([&](const auto &held) {
        SerialPortComm comm(rig.ports);
        comm.setCommPort(1);
        held(comm.open().ok());
    });
    const pid_t holderPid = holder.pid;
    // Tried before release(), while the holder still has the device. The checks come after it,
    // because a failing check returns from the test at once.
    const auto failure = rig.comm.open();
    holder.release();

    QVERIFY(holder.opened);
    QVERIFY(!failure.ok());
    const QString description = QString::fromStdString(failure.error());
    // The system cuts a process's name to 15 characters.
    const QString name = QCoreApplication::applicationName().left(15);
    QVERIFY2(description.contains(QString("Another program holds the device: %1 (process %2).").arg(name).arg(holderPid)),
             qPrintable(description));
}

void TstSerialPortComm::permissionNamesGroupAndCommand_data()
{
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<QStringList>("says");
    QTest::addRow("group may open it: how to join, and a new login")
        << 0660u
        << QStringList {"Permission denied", "group dialout (mode 0660)", "sudo usermod -aG dialout $USER",
                        "log out and log in again"};
    // Mode 0600 gives the group no rights, so advice to join it would be useless; the message has
    // to name the owner instead.
    QTest::addRow("owner only: joining would not help")
        << 0600u << QStringList {"Permission denied", "(mode 0600)", "Only its owner root may open it"};
}

void TstSerialPortComm::permissionNamesGroupAndCommand()
{
    QFETCH(unsigned, mode);
    QFETCH(QStringList, says);
    // The device has to belong to someone else than the opener; a test
    // started as an ordinary user cannot arrange that.
    if (::geteuid() != 0)
        QSKIP("needs root: to give the device to root and the dialout group, then open it as nobody");
    const group *dialout = ::getgrnam("dialout");
    const passwd *nobody = ::getpwnam("nobody");
    if (!dialout || !nobody)
        QSKIP("needs the dialout group and the nobody user");
    // The group entry lies in storage of the C library that a later lookup may overwrite, so the
    // number is copied out.
    const gid_t dialoutGid = dialout->gr_gid;

    sim::PtyPair pair;
    QVERIFY2(pair.isValid(), pair.error().c_str());
    const std::string path = pair.slavePath();
    QVERIFY(::chown(path.c_str(), 0, dialoutGid) == 0 && ::chmod(path.c_str(), mode) == 0);

    // Becoming another user happens in a child process, so this one keeps its root rights for the
    // next row. The child can report only a text: the error of the open, or one of two others that
    // fail the check of the beginning below.
    const std::string message = inChildProcess([&]() -> std::string {
        if (!becomeNobody())
            return "could not become nobody";
        PortDevices ports({{1, path}}, [] { return std::vector<SerialDevice> {}; });
        SerialPortComm comm(ports);
        comm.setCommPort(1);
        const auto failure = comm.open();
        return failure.ok() ? "opened" : failure.error();
    });
    const QString text = QString::fromStdString(message);
    QVERIFY2(text.startsWith(QString::fromStdString("Cannot open COM 1 (" + path + "): ")), qPrintable(text));
    for (const QString &part : says)
        QVERIFY2(text.contains(part), qPrintable(text));
}

void TstSerialPortComm::discoveredDeviceOpens()
{
    sim::PtyPair pair;
    QVERIFY2(pair.isValid(), pair.error().c_str());
    const SerialDevice converter {pair.slavePath(), "usb-Test_Converter_7-if00", "Test Converter", "Test", "7", true};
    // The device list refers to this vector, so clearing it later in the test is the unplugging.
    std::vector<SerialDevice> plugged {converter};
    PortDevices ports({}, [&] { return plugged; });
    SerialPortComm comm(ports);
    std::string received;
    comm.setRThreshold(1);
    comm.onComm = [&] { received += comm.input(); };

    // With one device found and nothing overridden, only COM 1 stands for a device. Choosing COM 2
    // must give a message that lists what is present and how to name a device.
    comm.setCommPort(2);
    auto failure = comm.open();
    QVERIFY(!failure.ok());
    QCOMPARE(QString::fromStdString(failure.error()),
             QString::fromStdString("Cannot open COM 2: it stands for no device. Serial devices present:\n    COM 1: "
                                    + describeDevice(converter) + "\nChoose the entry of the converter, or name the "
                                    "device for COM 2 with\n\n    orvessa --port 2=DEVICE\n\nor the variable ORVESSA_COM2."));

    comm.setCommPort(1);
    failure = comm.open();
    QVERIFY2(failure.ok(), failure.ok() ? "" : failure.error().c_str());
    QVERIFY(pair.writeAll("t1230\r"));
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(received), "t1230\r", kWait);
    comm.close();

    // COM 1 was open on the converter before, so the message must still describe that device and
    // call it unplugged, rather than say that the port stands for none.
    plugged.clear();
    failure = comm.open();
    QVERIFY(!failure.ok());
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the text.
    QVERIFY2(failure.error().rfind("Cannot open COM 1: its device " + describeDevice(converter)
                                       + " is unplugged. No serial device is present",
                                   0) == 0,
             failure.error().c_str());
}

void TstSerialPortComm::closeAndReopen()
{
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    rig.pair.holdSlave();
    QVERIFY(rig.comm.open().ok());
    rig.comm.close();
    QVERIFY(!rig.comm.isOpen());
    // Once closed, the port refuses output as failed, not as busy: waiting would not help.
    QCOMPARE(rig.comm.output("x"), SendOutcome::Failed);

    QVERIFY(rig.comm.open().ok());
    QVERIFY(rig.pair.writeAll("t1230\r"));
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(rig.received), "t1230\r", kWait);
    QCOMPARE(rig.comm.output("T7FF8\r"), SendOutcome::Sent);
    std::string atMaster;
    QTRY_COMPARE_WITH_TIMEOUT(rig.drainMaster(atMaster), size_t(6), kWait);
    // A close asked for by the program is not a loss and must not be reported as one, nor may the
    // second open bring up an old report.
    QVERIFY(rig.losses.empty());
}

void TstSerialPortComm::vanishedDeviceClosesThePortOnce()
{
    PtyRig rig;
    QVERIFY2(rig.pair.isValid(), rig.pair.error().c_str());
    PortNumbers ports {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    SteadyCounterClock clock;
    ElapsedStamp stamp(clock, '.');
    LinkViews views(rig.comm);
    RecordingCaption &command4 = views.command4, &panel = views.panel;
    RecordingFeedback &feedback = views.feedback;
    SerialLink link(rig.comm, ports, stamp, [] {}, command4, views.command3, panel, feedback, views.watch);

    link.onCombo1Click(0, "921600,N,8,1");
    // Opens the port through the link, as its button does, so that the later loss travels from the
    // port to the link and on to the captions and the record.
    link.onCommand4Click(0);
    QVERIFY(rig.comm.isOpen());

    // An idle device is no loss.
    QTest::qWait(50);
    QVERIFY(rig.comm.isOpen());

    const std::string first = bytePattern(2000);
    QVERIFY(rig.pair.writeAll(first));
    QTRY_COMPARE_WITH_TIMEOUT(rig.received.size(), first.size(), kWait);
    // Written right before the hang-up, so part of these 3000 bytes may never arrive. Only the
    // 2000 bytes already received are checked later.
    QVERIFY(rig.pair.writeAll(bytePattern(3000, 1)));
    rig.pair.closeMaster();

    QTRY_VERIFY_WITH_TIMEOUT(!rig.comm.isOpen(), kWait);
    QTest::qWait(50); // a port left open would report its error again and again meanwhile
    QCOMPARE(views.notice.sets, 1); // each loss the link hears of is one entry of the record
    QVERIFY(!rig.comm.isOpen());
    QCOMPARE(rig.comm.output("t1230\r"), SendOutcome::Failed);
    QVERIFY(rig.received.compare(0, first.size(), first) == 0);
    // A pseudo-terminal named by its own path does not come back: not waited for.
    QCOMPARE(QString::fromStdString(panel.text), "COM  1 lost: the device hung up");
    QCOMPARE(QString::fromStdString(command4.text), "Open Com");
    QVERIFY(!views.watch.isWatching());
    QVERIFY(feedback.messages.empty());
}

void TstSerialPortComm::lostDeviceIsKnownWhenBack_data()
{
    QTest::addColumn<QString>("named"); // "link", "pty" (its own path), or "" when found by discovery
    QTest::addColumn<SerialDevice>("before");
    QTest::addColumn<SerialDevice>("after"); // path ignored: the new device's
    QTest::addColumn<bool>("plugged");       // the new device is there at all
    QTest::addColumn<bool>("back");
    const SerialDevice byId {"", "usb-Test_Converter_7-if00", "Test Converter", "Test", "7", true};
    const SerialDevice serialOnly {"", "", "Test Converter", "Test", "7", true};
    const SerialDevice other {"", "usb-Test_Converter_9-if00", "Test Converter", "Test", "9", true};
    const SerialDevice none;
    // A port named by a link or a path does not use the before and after columns, so empty devices
    // stand there.
    QTest::addRow("named by a link: the link names a device again") << "link" << none << none << true << true;
    QTest::addRow("named by a link: nothing behind it yet") << "link" << none << none << false << false;
    QTest::addRow("a pseudo-terminal by its own name: a new one is another") << "pty" << none << none << true << false;
    QTest::addRow("discovered: the same by-id name under another path") << "" << byId << byId << true << true;
    QTest::addRow("discovered: the same serial number, no by-id name") << "" << serialOnly << serialOnly << true << true;
    // Both the by-id name and the serial number differ, 9 instead of 7. The same product name
    // alone must not pass for the lost converter.
    QTest::addRow("discovered: another converter, not the lost one") << "" << byId << other << true << false;
    QTest::addRow("discovered: still unplugged") << "" << byId << byId << false << false;
}

void TstSerialPortComm::lostDeviceIsKnownWhenBack()
{
    QFETCH(QString, named);
    const bool namedByLink = named == "link";
    QFETCH(SerialDevice, before);
    QFETCH(SerialDevice, after);
    QFETCH(bool, plugged);
    QFETCH(bool, back);
    // Held by pointer so that the device can be destroyed in the middle of the test, while the
    // port is still open on it.
    auto first = std::make_unique<sim::PtyPair>();
    QVERIFY2(first->isValid(), first->error().c_str());
    QTemporaryDir folder;
    const QString link = folder.filePath("converter");
    std::vector<SerialDevice> present;
    if (namedByLink) {
        QVERIFY(QFile::link(QString::fromStdString(first->slavePath()), link));
    } else if (named.isEmpty()) {
        before.path = first->slavePath();
        present = {before};
    }
    PortOverrides overrides;
    if (named == "link")
        overrides[1] = link.toStdString();
    else if (named == "pty")
        overrides[1] = first->slavePath();
    // The list is read through a reference, so changing present later changes what discovery
    // finds. For a named port it stays empty and the override alone leads to the device.
    PortDevices ports(overrides, [&] { return present; });
    SerialPortComm comm(ports);
    std::string received;
    int losses = 0;
    comm.setRThreshold(1);
    comm.onComm = [&] { received += comm.input(); };
    comm.onLost = [&](const std::string &) { ++losses; };
    comm.setCommPort(1);
    const Status opened = comm.open();
    QVERIFY2(opened.ok(), opened.ok() ? "" : opened.error().c_str());

    // Gone with its link, as udev removes it: a link left behind would name
    // whatever pseudo-terminal gets the old one's number next.
    first.reset();
    if (namedByLink)
        QVERIFY(QFile::remove(link));
    QTRY_COMPARE_WITH_TIMEOUT(losses, 1, kWait);
    // Nothing is plugged in at this point, so no row may report the device as back. Whether it can
    // come back at all is known already: only the pseudo-terminal named by its own path cannot.
    present.clear();
    QVERIFY(!comm.deviceBack());
    QCOMPARE(comm.deviceCanComeBack(), named != "pty");

    sim::PtyPair second;
    QVERIFY2(second.isValid(), second.error().c_str());
    if (plugged && namedByLink) {
        QVERIFY(QFile::link(QString::fromStdString(second.slavePath()), link));
    } else if (plugged && named.isEmpty()) {
        // The new device always has its own path; whether it is the lost one has to be judged from
        // the other fields.
        after.path = second.slavePath();
        present = {after};
    }
    QCOMPARE(comm.deviceBack(), back);
    if (!back)
        return;
    // What the port stands for now is the device that came back.
    const Status reopened = comm.open();
    QVERIFY2(reopened.ok(), reopened.ok() ? "" : reopened.error().c_str());
    // Once open again the port has no lost device, so there is nothing left to come back. The
    // bytes below must arrive through the handler set before the loss.
    QVERIFY(!comm.deviceBack());
    QVERIFY(second.writeAll("t1230\r"));
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(received), "t1230\r", kWait);
}

// Runs the tests with a QCoreApplication and no display. The application gives the event loop that
// delivers the port's events, and the name that the busy device test looks for.
QTEST_GUILESS_MAIN(TstSerialPortComm)
#include "tst_serialportcomm.moc"
