#include "common/counterclock.h"
#include "serial/seriallink.h"
#include "serial/serialportcomm.h"
#include "sim/ptypair.h"
#include "tests/support/childprocess.h"
#include "tests/support/linkviews.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace orvessa;

// Each case runs as a scenario that returns what went wrong (empty when
// nothing did), so the same steps run in this process and in a child that
// has dropped root for the nobody user.

namespace {

constexpr int kWaitMs = 10000; // only reached when something is broken

bool asUnprivileged(const char *row) { return QByteArray(row).contains("unprivileged"); }

// Runs work in a child process, as nobody when asked, and hands back the text it returns.
std::string inChild(bool unprivileged, const std::function<std::string()> &work)
{
    return inChildProcess([&]() -> std::string {
        if (unprivileged && !becomeNobody())
            return "could not become nobody";
        return work();
    });
}

// As root in this process, or as nobody in a child; skipped where that cannot be.
#define RUN_AS_ROW(scenario)                                                                                       \
    do {                                                                                                           \
        const bool unprivileged = asUnprivileged(QTest::currentDataTag());                                         \
        if (unprivileged && ::geteuid() != 0)                                                                      \
            QSKIP("needs root, to run the case as nobody in a child");                                             \
        const std::string failure = unprivileged ? inChild(true, scenario) : (scenario)();                        \
        if (failure.rfind("skip: ", 0) == 0)                                                                       \
            QSKIP(failure.c_str() + 6);                                                                            \
        QVERIFY2(failure.empty(), failure.c_str());                                                                \
    } while (false)

bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(kWaitMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

std::string lockFileOf(const std::string &slavePath)
{
    std::string name = slavePath.substr(5); // without /dev/
    std::replace(name.begin(), name.end(), '/', '_');
    return "/var/lock/LCK.." + name;
}

bool exists(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A port named by path on COM 1 alone.
struct NamedPort {
    PortDevices ports;
    SerialPortComm comm;
    std::string received;
    int losses = 0;
    explicit NamedPort(const std::string &path)
        : ports({{1, path}}, [] { return std::vector<SerialDevice> {}; }), comm(ports)
    {
        comm.setCommPort(1);
        comm.setRThreshold(1);
        comm.onComm = [this] { received += comm.input(); };
        comm.onLost = [this](const std::string &) { ++losses; };
    }
    std::string open()
    {
        const Status opened = comm.open();
        return opened.ok() ? std::string() : opened.error();
    }
};

bool link(const std::string &target, const std::string &name)
{
    return ::symlink(target.c_str(), name.c_str()) == 0;
}

std::string expect(bool holds, const std::string &what, const std::string &text)
{
    return holds ? std::string() : what + ":\n" + text;
}

} // namespace

class TstDeviceLocks : public QObject {
    Q_OBJECT
private slots:
    void asRootAndUnprivileged_data();
    void danglingLinkToReusedTerminalIsNoReturn_data() { asRootAndUnprivileged_data(); }
    void danglingLinkToReusedTerminalIsNoReturn();
    void waitingNeverOpensAnotherProgramsTerminal();
    void oneLockPerDevice_data() { asRootAndUnprivileged_data(); }
    void oneLockPerDevice();
    void holderIsNamedNeverTheFarEnd_data() { asRootAndUnprivileged_data(); }
    void holderIsNamedNeverTheFarEnd();
    void lockOfKilledHolderIsTakenAway_data() { asRootAndUnprivileged_data(); }
    void lockOfKilledHolderIsTakenAway();
    void lockThisUserMayNotTouch_data();
    void lockThisUserMayNotTouch();
    void refusedReturnIsTriedWhenItsLockGoes();
    void refusedTryPace_data();
    void refusedTryPace();
};

void TstDeviceLocks::asRootAndUnprivileged_data()
{
    QTest::addColumn<int>("unused");
    QTest::addRow("as this user") << 0;
    QTest::addRow("as an unprivileged user") << 0;
}

// The link stays when its terminal goes; the kernel gives the number to the
// next terminal made, another program's. That is no return of the device:
// only a link made anew, or one pointing elsewhere, is.
void TstDeviceLocks::danglingLinkToReusedTerminalIsNoReturn()
{
    RUN_AS_ROW([]() -> std::string {
        QTemporaryDir folder;
        const std::string name = folder.filePath("converter").toStdString();
        auto lost = std::make_unique<sim::PtyPair>();
        const std::string number = lost->slavePath();
        if (!lost->isValid() || !link(number, name))
            return "no terminal or link";
        NamedPort port(name);
        if (const std::string failure = port.open(); !failure.empty())
            return failure;
        lost.reset();
        if (!waitFor([&] { return port.losses == 1; }))
            return "the loss went unnoticed";
        if (!port.comm.deviceCanComeBack())
            return "a link to a terminal is not waited for";
        if (port.comm.deviceBack())
            return "back while the link dangles";

        // Lowest free number first: the next terminals made soon get the old one.
        std::vector<std::unique_ptr<sim::PtyPair>> others;
        while (others.size() < 64 && (others.empty() || others.back()->slavePath() != number))
            others.push_back(std::make_unique<sim::PtyPair>());
        if (others.back()->slavePath() != number)
            return "skip: another process keeps the terminal number " + number;
        sim::PtyPair &stranger = *others.back();
        for (int look = 0; look < 3; ++look)
            if (port.comm.deviceBack())
                return "another program's terminal with the lost one's number counted as the device";

        // Made anew for the same number: the one who made it says it is the device.
        ::unlink(name.c_str());
        if (!link(number, name) || !port.comm.deviceBack())
            return "a link made anew is not the device back";
        ::unlink(name.c_str());
        sim::PtyPair elsewhere;
        if (!link(elsewhere.slavePath(), name) || !port.comm.deviceBack())
            return "a link to another terminal is not the device back";
        if (const std::string failure = port.open(); !failure.empty())
            return failure;
        stranger.writeAll("t1110\r");
        elsewhere.writeAll("t2220\r");
        if (!waitFor([&] { return port.received.size() >= 6; }))
            return "nothing came from the device the link names";
        return expect(port.received == "t2220\r", "received", port.received);
    });
}

// The same through the port's watch, as the program waits: looks go on
// while another program's terminal has the lost one's number, and open
// nothing; the first look after the link was made for a new terminal does.
void TstDeviceLocks::waitingNeverOpensAnotherProgramsTerminal()
{
    QTemporaryDir folder;
    const std::string name = folder.filePath("converter").toStdString();
    auto lost = std::make_unique<sim::PtyPair>();
    const std::string number = lost->slavePath();
    QVERIFY(link(number, name));
    NamedPort port(name);
    PortNumbers ports {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    SteadyCounterClock clock;
    ElapsedStamp stamp(clock, '.');
    LinkViews views(port.comm);
    SerialLink serialLink(port.comm, ports, stamp, [] {}, views.command4, views.command3, views.panel,
                          views.feedback, views.watch);
    serialLink.onCombo1Click(0, "921600,N,8,1");
    serialLink.onCommand4Click(0);
    QVERIFY(port.comm.isOpen());

    lost.reset();
    QVERIFY(waitFor([&] { return !port.comm.isOpen(); }));
    QVERIFY(views.watch.isWatching());
    std::vector<std::unique_ptr<sim::PtyPair>> others;
    while (others.size() < 64 && (others.empty() || others.back()->slavePath() != number))
        others.push_back(std::make_unique<sim::PtyPair>());
    if (others.back()->slavePath() != number)
        QSKIP("another process keeps the terminal number");
    QVERIFY(others.back()->writeAll("t1110\r"));
    for (int look = 0; look < 8; ++look)
        views.watchTimer.tick();
    QVERIFY(!port.comm.isOpen());
    QVERIFY(views.watch.isWatching());

    sim::PtyPair next;
    ::unlink(name.c_str());
    QVERIFY(link(next.slavePath(), name));
    views.watchTimer.tick();
    QVERIFY(port.comm.isOpen());
    QVERIFY(!views.watch.isWatching());
    QVERIFY2(QString::fromStdString(views.notice.text).contains("back at"), views.notice.text.c_str());
}

// Two names for one terminal, here a link and its target or two links, are
// one device with one lock, named after the device; the second opening is
// refused and names the first holder.
void TstDeviceLocks::oneLockPerDevice()
{
    RUN_AS_ROW([]() -> std::string {
        QTemporaryDir folder;
        sim::PtyPair pty;
        const std::string first = folder.filePath("first").toStdString();
        // A long name is no trouble now: the lock does not carry it.
        const std::string second = folder.filePath(QString(200, 'x')).toStdString();
        if (!pty.isValid() || !link(pty.slavePath(), first) || !link(pty.slavePath(), second))
            return "no terminal or links";
        NamedPort holder(first);
        if (const std::string failure = holder.open(); !failure.empty())
            return failure;
        if (!exists(lockFileOf(pty.slavePath())))
            return "no lock named after the device " + lockFileOf(pty.slavePath());
        const std::string busy = "Another program holds the device: "
            + QCoreApplication::applicationName().left(15).toStdString() + " (process " + std::to_string(::getpid())
            + ").";
        for (const std::string &other : {pty.slavePath(), second}) {
            NamedPort late(other);
            const std::string failure = late.open();
            if (failure.find("Cannot open COM 1 (" + other + "): ") != 0 || failure.find(busy) == std::string::npos)
                return "opening " + other + " as well: " + (failure.empty() ? "opened" : failure);
        }
        holder.comm.close();
        if (exists(lockFileOf(pty.slavePath())))
            return "the lock stays after the close";
        NamedPort next(second);
        return next.open();
    });
}

// A second program holds the port while the far end (this process) holds
// both sides of the terminal: the message names the holder, not the far end.
void TstDeviceLocks::holderIsNamedNeverTheFarEnd()
{
    RUN_AS_ROW([]() -> std::string {
        sim::PtyPair pty;
        pty.holdSlave();
        HolderProcess holder([&](const auto &held) {
            NamedPort port(pty.slavePath());
            held(port.open().empty());
        });
        if (!holder.opened)
            return "the holder did not open the device";
        NamedPort port(pty.slavePath());
        const std::string failure = port.open();
        const std::string named = "Another program holds the device: "
            + QCoreApplication::applicationName().left(15).toStdString() + " (process " + std::to_string(holder.pid)
            + ").";
        if (failure.find(named) == std::string::npos)
            return "not naming the holder: " + failure;
        return expect(failure.find(std::to_string(::getpid())) == std::string::npos, "names the far end", failure);
    });
}

// The holder is killed and leaves its lock behind. The lock is taken away;
// a terminal whose far end stays open then keeps the exclusive use it was
// set to, which only root passes and which the message tells as such.
void TstDeviceLocks::lockOfKilledHolderIsTakenAway()
{
    RUN_AS_ROW([]() -> std::string {
        sim::PtyPair pty;
        HolderProcess holder([&](const auto &held) {
            NamedPort port(pty.slavePath());
            held(port.open().empty());
        });
        if (!holder.opened)
            return "the holder did not open the device";
        const long killed = holder.pid;
        holder.kill();
        const std::string lock = lockFileOf(pty.slavePath());
        if (!exists(lock))
            return "skip: the killed holder left no lock";
        NamedPort port(pty.slavePath());
        const std::string failure = port.open();
        if (::geteuid() == 0)
            return failure;
        if (exists(lock) && failure.find(lock) != std::string::npos)
            return "the stale lock stays: " + failure;
        const std::string says = "No running program holds the device, but it is still set for exclusive use by a "
                                 "program that ended without closing it. On a pseudo-terminal only restarting the "
                                 "program at its other end clears that: "
            + QCoreApplication::applicationName().left(15).toStdString() + " (process " + std::to_string(::getpid())
            + ").";
        if (failure.find(says) == std::string::npos || failure.find(std::to_string(killed)) != std::string::npos)
            return "after the kill: " + (failure.empty() ? "opened" : failure);
        return {};
    });
}

void TstDeviceLocks::lockThisUserMayNotTouch_data()
{
    QTest::addColumn<bool>("holderRuns");
    QTest::addRow("stale, of root: named with the command that removes it") << false;
    QTest::addRow("unreadable, of root: said so") << true;
}

// Locks root left that nobody may remove or read: the message says what
// the lock is, whose, and how to remove it.
void TstDeviceLocks::lockThisUserMayNotTouch()
{
    QFETCH(bool, holderRuns);
    if (::geteuid() != 0)
        QSKIP("needs root, to leave a lock of root's for nobody to meet");
    sim::PtyPair pty;
    QVERIFY2(pty.isValid(), pty.error().c_str());
    QCOMPARE(::chmod(pty.slavePath().c_str(), 0666), 0);
    const std::string lock = lockFileOf(pty.slavePath());
    pid_t dead = -1;
    if (!holderRuns) {
        HolderProcess holder([&](const auto &held) {
            NamedPort port(pty.slavePath());
            held(port.open().empty());
        });
        QVERIFY(holder.opened);
        dead = holder.pid;
        holder.kill();
        QVERIFY(exists(lock));
    } else {
        QFile file(QString::fromStdString(lock));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        file.write(QByteArray::number(::getpid()) + "\n");
        file.close();
        QCOMPARE(::chmod(lock.c_str(), 0600), 0);
    }
    const std::string failure = inChild(true, [&] {
        NamedPort port(pty.slavePath());
        return port.open();
    });
    const bool left = exists(lock);
    ::unlink(lock.c_str());
    QVERIFY(left);
    const QString text = QString::fromStdString(failure);
    QVERIFY2(text.startsWith(QString::fromStdString("Cannot open COM 1 (" + pty.slavePath() + "): ")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromStdString("the lock file " + lock + " (owner root)")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromStdString("sudo rm " + lock)), qPrintable(text));
    if (holderRuns)
        QVERIFY2(text.contains("which this user may not read"), qPrintable(text));
    else
        QVERIFY2(text.contains(QString("left by process %1").arg(dead)) && text.contains("which no longer runs"),
                 qPrintable(text));
}

// The device is back under its link but another holder keeps it locked:
// one opening is tried and refused, the next looks try none while nothing
// changed, and the look after the lock went tries again and opens.
void TstDeviceLocks::refusedReturnIsTriedWhenItsLockGoes()
{
    QTemporaryDir folder;
    const std::string name = folder.filePath("converter").toStdString();
    auto lost = std::make_unique<sim::PtyPair>();
    QVERIFY(link(lost->slavePath(), name));
    NamedPort port(name);
    QCOMPARE(port.open(), std::string());
    lost.reset();
    ::unlink(name.c_str());
    QVERIFY(waitFor([&] { return port.losses == 1; }));

    sim::PtyPair back;
    auto holder = std::make_unique<NamedPort>(back.slavePath());
    QCOMPARE(holder->open(), std::string());
    QVERIFY(link(back.slavePath(), name));
    QVERIFY(port.comm.deviceBack());
    QVERIFY(!port.open().empty());
    for (int look = 0; look < 3; ++look)
        QVERIFY(!port.comm.deviceBack());
    holder.reset();
    QVERIFY(port.comm.deviceBack());
    QCOMPARE(port.open(), std::string());
}

void TstDeviceLocks::refusedTryPace_data()
{
    QTest::addColumn<QString>("stamp");   // of the second look
    QTest::addColumn<qint64>("afterMs"); // after the refused try
    QTest::addColumn<bool>("opened");    // the first try opened
    QTest::addColumn<bool>("tries");
    QTest::addRow("nothing changed, soon") << "a" << qint64(250) << false << false;
    QTest::addRow("nothing changed, just before the retry") << "a" << qint64(4999) << false << false;
    QTest::addRow("nothing changed, once in a while") << "a" << qint64(5000) << false << true;
    QTest::addRow("the lock or the device changed") << "b" << qint64(250) << false << true;
    QTest::addRow("opened, then lost again") << "a" << qint64(250) << true << true;
}

void TstDeviceLocks::refusedTryPace()
{
    QFETCH(QString, stamp);
    QFETCH(qint64, afterMs);
    QFETCH(bool, opened);
    QFETCH(bool, tries);
    RefusedTry pace;
    QVERIFY(pace.worthTrying("a", 1'000'000'000));
    if (opened)
        pace.opened();
    QCOMPARE(pace.worthTrying(stamp.toStdString(), 1'000'000'000 + afterMs * 1'000'000), tries);
}

QTEST_GUILESS_MAIN(TstDeviceLocks)
#include "tst_devicelocks.moc"
