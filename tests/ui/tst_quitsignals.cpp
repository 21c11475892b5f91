// The real program, on a virtual display, ended by a signal while its port is
// open: it hands the port back as Exit does, so another program opens it at
// once, and nothing is left in the lock folders.
#include "grid/screenticker.h"
#include "serial/portdevices.h"
#include "serial/serialportcomm.h"
#include "sim/ptypair.h"
#include "ui/form1layout.h"
#include "ui/quitsignals.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace orvessa;

namespace {

const QStringList kLockFolders {"/var/lock", "/run/lock", "/var/spool/locks", "/var/spool/uucp", "/etc/locks", "/tmp",
                                "/var/tmp"};

// The lock files that name the device, in any folder serial programs lock in.
QStringList lockFilesOf(const std::string &devicePath)
{
    const QString tail = QString::fromStdString(devicePath).section('/', 2).replace('/', '_'); // "pts_7"
    QStringList found;
    for (const QString &folder : kLockFolders)
        for (const QString &name : QDir(folder).entryList({"LCK.." + tail}, QDir::Files | QDir::System))
            found << folder + "/" + name;
    return found;
}

// Whether the terminal is in exclusive use, which only TIOCNXCL or the far end's last close clears.
bool exclusive(const std::string &devicePath)
{
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == EBUSY;
    int set = 0;
    const bool asked = ::ioctl(fd, TIOCGEXCL, &set) == 0;
    ::close(fd);
    return asked && set != 0;
}

QString run(const QString &program, const QStringList &arguments, const QString &display)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TstQuitSignals : public QObject {
    Q_OBJECT
private slots:
    void signalsReachTheEventLoop();
    void initTestCase();
    void cleanupTestCase();
    void signalEndsAsExitDoes_data();
    void signalEndsAsExitDoes();

private:
    QProcess m_display;
    QString m_displayName;
};

// In this process: each signal comes to the event loop instead of ending
// the process, and takes its default action again once nobody listens.
void TstQuitSignals::signalsReachTheEventLoop()
{
    QList<int> heard;
    {
        QuitSignals quit([&heard](int signal) { heard << signal; });
        QVERIFY(quit.installed());
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            QVERIFY(::raise(signal) == 0);
            QTRY_COMPARE(heard.size(), 1);
            QCOMPARE(heard.takeFirst(), signal);
        }
    }
    struct sigaction now = {};
    QVERIFY(::sigaction(SIGTERM, nullptr, &now) == 0);
    QVERIFY(now.sa_handler == SIG_DFL);
}

void TstQuitSignals::initTestCase()
{
    // Xvfb names the display it took on the descriptor given, so parallel runs never collide.
    int pipeEnds[2];
    QVERIFY(::pipe(pipeEnds) == 0);
    m_display.setChildProcessModifier([pipeEnds] { ::close(pipeEnds[0]); });
    m_display.start("Xvfb", {"-displayfd", QString::number(pipeEnds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                             "tcp"});
    ::close(pipeEnds[1]);
    QVERIFY2(m_display.waitForStarted(), "Xvfb is missing (scripts/setup installs it)");
    QByteArray number;
    char c = 0;
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipeEnds[0]);
    QVERIFY2(!number.isEmpty(), "Xvfb named no display");
    m_displayName = ":" + QString::fromLatin1(number);
}

void TstQuitSignals::cleanupTestCase()
{
    m_display.terminate();
    m_display.waitForFinished();
}

void TstQuitSignals::signalEndsAsExitDoes_data()
{
    QTest::addColumn<int>("signal");
    QTest::addRow("SIGTERM, a plain kill") << int(SIGTERM);
    QTest::addRow("SIGINT, Ctrl-C") << int(SIGINT);
    QTest::addRow("SIGHUP, a logout") << int(SIGHUP);
}

void TstQuitSignals::signalEndsAsExitDoes()
{
    QFETCH(int, signal);
    sim::PtyPair pty;
    QVERIFY2(pty.isValid(), pty.error().c_str());

    QProcess orvessa;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", m_displayName);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Under the sanitizers, the X platform's own libraries trip them: its
    // keyboard library hands strndup names without a terminating zero (which
    // is allowed, but the strict string check takes it for an overflow), and
    // its message bus library keeps a buffer it never frees. The other tests
    // check this program's code for both.
    if (environment.contains("ASAN_OPTIONS"))
        environment.insert("ASAN_OPTIONS",
                           environment.value("ASAN_OPTIONS") + ":strict_string_checks=0:detect_leaks=0");
    orvessa.setProcessEnvironment(environment);
    orvessa.setProcessChannelMode(QProcess::ForwardedChannels);
    orvessa.start(ORVESSA_BINARY, {"--port", QString::fromStdString("1=" + pty.slavePath())});
    QVERIFY(orvessa.waitForStarted());
    auto stop = qScopeGuard([&orvessa] {
        if (orvessa.state() != QProcess::NotRunning) {
            orvessa.kill();
            orvessa.waitForFinished();
        }
    });

    // "Open Com" is clicked where the layout puts it, as a user would.
    const QString window = run("xdotool", {"search", "--sync", "--onlyvisible", "--pid",
                                           QString::number(orvessa.processId()), "--name", "^Orvessa v"},
                               m_displayName)
                               .section('\n', 0, 0);
    QVERIFY2(!window.isEmpty(), "no window of the program (xdotool is missing, or the program did not start)");
    const QString geometry = run("xdotool", {"getwindowgeometry", "--shell", window}, m_displayName);
    const int x = geometry.section("X=", 1).section('\n', 0, 0).toInt();
    const int y = geometry.section("Y=", 1).section('\n', 0, 0).toInt();
    QWidget form;
    ScreenTicker ticker;
    const QPoint button = Form1Layout::build(form, 96.0, ticker).Command4->geometry().center();
    run("xdotool", {"mousemove", "--sync", QString::number(x + button.x()), QString::number(y + button.y()), "click", "1"},
        m_displayName);
    QTRY_VERIFY_WITH_TIMEOUT(exclusive(pty.slavePath()), 10000);
    QVERIFY(!lockFilesOf(pty.slavePath()).isEmpty());

    ::kill(pid_t(orvessa.processId()), signal);
    QVERIFY(orvessa.waitForFinished(10000));
    QCOMPARE(orvessa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(orvessa.exitCode(), 0);

    // The far end stays open throughout, so only the program can have cleared these.
    QCOMPARE(lockFilesOf(pty.slavePath()), QStringList());
    QVERIFY(!exclusive(pty.slavePath()));
    PortDevices devices(PortOverrides {{1, pty.slavePath()}});
    SerialPortComm next(devices);
    next.setCommPort(1);
    const Status opened = next.open();
    QVERIFY2(opened.ok(), opened.ok() ? "" : opened.error().c_str());
}

QTEST_MAIN(TstQuitSignals)
#include "tst_quitsignals.moc"
