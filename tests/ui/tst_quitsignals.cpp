// The real program, on a virtual display, ended by a signal while its port is
// open: it hands the port back as Exit does, so another program, and a second
// copy of itself, opens it at once, nothing is left in the lock folders, and
// a save that is running when the signal comes is written whole.
#include "grid/screenticker.h"
#include "serial/portdevices.h"
#include "serial/serialportcomm.h"
#include "sim/ptypair.h"
#include "ui/form1layout.h"
#include "ui/quitsignals.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <thread>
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

// The process number the device's lock file names, 0 when there is none.
long lockHolder(const std::string &devicePath)
{
    // One file may show in several folders (/var/lock is often /run/lock).
    const QStringList locks = lockFilesOf(devicePath);
    if (locks.isEmpty())
        return 0;
    QFile lock(locks.first());
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readLine().trimmed().toLong();
}

// Whether the process has a file in the folder open, as a save holds the file it writes.
bool writesInto(qint64 pid, const QString &folder)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    DIR *dir = ::opendir(fds.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        char target[4096];
        const ssize_t n = ::readlinkat(::dirfd(dir), entry->d_name, target, sizeof target);
        if (n > 0 && QByteArray(target, int(n)).startsWith(prefix)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

QStringList savedFiles(const QString &folder)
{
    return QDir(folder).entryList({"*.txt"}, QDir::Files);
}

// The line of the given number as it comes on the wire, without its end.
QByteArray wireLine(int number)
{
    // Long lines, so that the save takes long enough to be caught running.
    return QByteArray("#line ") + QByteArray::number(number).rightJustified(7, '0') + ' ' + QByteArray(100, 'x');
}

// Ends a program the test started, whatever way the test ends.
auto killedAtTheEnd(QProcess &process)
{
    return qScopeGuard([&process] {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    });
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
    void signalLetsARunningSaveFinish();

private:
    void start(QProcess &orvessa, const QStringList &arguments, const QMap<QString, QString> &more = {});
    QString windowOf(const QProcess &orvessa);
    QStringList clickArguments(const QString &window, const QWidget *control);
    void click(const QString &window, const QWidget *control);
    QProcessEnvironment displayEnvironment() const;

    QProcess m_display;
    QString m_displayName;
    QWidget m_layout;
    ScreenTicker m_ticker;
    Form1Layout m_controls;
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
    m_controls = Form1Layout::build(m_layout, 96.0, m_ticker);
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
    const QStringList port {"--port", QString::fromStdString("1=" + pty.slavePath())};
    start(orvessa, port);
    if (QTest::currentTestFailed())
        return;
    auto stop = killedAtTheEnd(orvessa);

    // "Open Com" is clicked where the layout puts it, as a user would.
    const QString window = windowOf(orvessa);
    QVERIFY2(!window.isEmpty(), "no window of the program (xdotool is missing, or the program did not start)");
    click(window, m_controls.Command4);
    QTRY_VERIFY_WITH_TIMEOUT(exclusive(pty.slavePath()), 10000);
    QVERIFY(!lockFilesOf(pty.slavePath()).isEmpty());

    ::kill(pid_t(orvessa.processId()), signal);
    QVERIFY(orvessa.waitForFinished(10000));
    QCOMPARE(orvessa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(orvessa.exitCode(), 0);

    // The far end stays open throughout, so only the program can have cleared these.
    QCOMPARE(lockFilesOf(pty.slavePath()), QStringList());
    QVERIFY(!exclusive(pty.slavePath()));
    {
        PortDevices devices(PortOverrides {{1, pty.slavePath()}});
        SerialPortComm next(devices);
        next.setCommPort(1);
        const Status opened = next.open();
        QVERIFY2(opened.ok(), opened.ok() ? "" : opened.error().c_str());
    }

    // A second start of the program opens the device at once: the lock is
    // its own and no message box says why it could not.
    QProcess second;
    start(second, port);
    if (QTest::currentTestFailed())
        return;
    auto stopSecond = killedAtTheEnd(second);
    const QString secondWindow = windowOf(second);
    QVERIFY2(!secondWindow.isEmpty(), "no window of the second start");
    click(secondWindow, m_controls.Command4);
    // The lock comes before the device is opened and made exclusive.
    QTRY_VERIFY_WITH_TIMEOUT(exclusive(pty.slavePath()), 10000);
    QCOMPARE(lockHolder(pty.slavePath()), long(second.processId()));
    const QString windows = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(second.processId())},
                                m_displayName);
    QCOMPARE(windows.split('\n', Qt::SkipEmptyParts).size(), 1);

    ::kill(pid_t(second.processId()), SIGTERM);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(lockFilesOf(pty.slavePath()), QStringList());
    QVERIFY(!exclusive(pty.slavePath()));
}

// A save of a long List2 is running when the kill comes: the program ends
// only once the file is written, every line of it.
void TstQuitSignals::signalLetsARunningSaveFinish()
{
    constexpr int kLines = 300000;
    sim::PtyPair pty;
    QVERIFY2(pty.isValid(), pty.error().c_str());
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString saveFolder = own.filePath("saved");
    QVERIFY(QDir().mkpath(saveFolder));

    QProcess orvessa;
    // The lists keep their entries in the cache folder: this test's own.
    start(orvessa, {"--port", QString::fromStdString("1=" + pty.slavePath()), "--save-dir", saveFolder},
          {{"XDG_CACHE_HOME", own.filePath("cache")}});
    if (QTest::currentTestFailed())
        return;
    auto stop = killedAtTheEnd(orvessa);
    const QString window = windowOf(orvessa);
    QVERIFY2(!window.isEmpty(), "no window of the program (xdotool is missing, or the program did not start)");
    click(window, m_controls.Check2);
    click(window, m_controls.Command4);
    QTRY_VERIFY_WITH_TIMEOUT(exclusive(pty.slavePath()), 10000);

    QByteArray wire;
    QByteArray saved;
    for (int n = 1; n <= kLines; ++n) {
        const QByteArray line = wireLine(n);
        wire += line + '\r';
        saved += '"' + line + "\"\r\n";
    }
    QVERIFY(pty.writeAll(std::string_view(wire.constData(), size_t(wire.size()))));

    // The program may still be working through what it was sent; a first
    // save tells when List2 holds every line.
    QByteArray first;
    QElapsedTimer waited;
    waited.start();
    while (first.size() != saved.size() && waited.elapsed() < 120000) {
        for (const QString &name : savedFiles(saveFolder))
            QVERIFY(QFile::remove(QDir(saveFolder).filePath(name)));
        click(window, m_controls.cmdSave);
        QTRY_VERIFY_WITH_TIMEOUT(savedFiles(saveFolder).size() == 1 && !writesInto(orvessa.processId(), saveFolder),
                                 60000);
        QFile file(QDir(saveFolder).filePath(savedFiles(saveFolder).first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        first = file.readAll();
    }
    QCOMPARE(first.size(), saved.size());
    QVERIFY(first == saved);
    first.clear();
    QVERIFY(QFile::remove(QDir(saveFolder).filePath(savedFiles(saveFolder).first())));

    // The kill comes once the file is open and before it is complete. The
    // save takes a few milliseconds, so this looks as often as it can, from
    // before the click on.
    QProcess clicking;
    clicking.setProcessEnvironment(displayEnvironment());
    clicking.start("xdotool", clickArguments(window, m_controls.cmdSave));
    bool running = false;
    waited.restart();
    while (!running && waited.elapsed() < 60000) {
        running = writesInto(orvessa.processId(), saveFolder) && savedFiles(saveFolder).isEmpty();
        if (!running)
            std::this_thread::yield();
    }
    if (running)
        ::kill(pid_t(orvessa.processId()), SIGTERM);
    clicking.waitForFinished();
    QVERIFY2(running, "the save was never seen running");
    QVERIFY(orvessa.waitForFinished(60000));
    QCOMPARE(orvessa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(orvessa.exitCode(), 0);

    const QStringList files = QDir(saveFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().endsWith(".txt"));
    QFile file(QDir(saveFolder).filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray last = file.readAll();
    QCOMPARE(last.size(), saved.size());
    QVERIFY(last == saved);
    QCOMPARE(lockFilesOf(pty.slavePath()), QStringList());
    QVERIFY(!exclusive(pty.slavePath()));
}

void TstQuitSignals::start(QProcess &orvessa, const QStringList &arguments, const QMap<QString, QString> &more)
{
    QProcessEnvironment environment = displayEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Under the sanitizers, the X platform's own libraries trip them: its
    // keyboard library hands strndup names without a terminating zero (which
    // is allowed, but the strict string check takes it for an overflow), and
    // its message bus library keeps a buffer it never frees. The other tests
    // check this program's code for both.
    if (environment.contains("ASAN_OPTIONS"))
        environment.insert("ASAN_OPTIONS",
                           environment.value("ASAN_OPTIONS") + ":strict_string_checks=0:detect_leaks=0");
    for (auto it = more.begin(); it != more.end(); ++it)
        environment.insert(it.key(), it.value());
    orvessa.setProcessEnvironment(environment);
    orvessa.setProcessChannelMode(QProcess::ForwardedChannels);
    orvessa.start(ORVESSA_BINARY, arguments);
    QVERIFY(orvessa.waitForStarted());
}

QString TstQuitSignals::windowOf(const QProcess &orvessa)
{
    return run("xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(orvessa.processId()),
                           "--name", "^Orvessa v"},
               m_displayName)
        .section('\n', 0, 0);
}

// The arguments that make xdotool click in the middle of the control, where
// the layout puts it in the window. The pointer goes by the window's corner
// first: a move with --sync to where the pointer already is waits for a
// motion that never comes.
QStringList TstQuitSignals::clickArguments(const QString &window, const QWidget *control)
{
    const QString geometry = run("xdotool", {"getwindowgeometry", "--shell", window}, m_displayName);
    const int x = geometry.section("X=", 1).section('\n', 0, 0).toInt();
    const int y = geometry.section("Y=", 1).section('\n', 0, 0).toInt();
    const QPoint at = control->mapTo(&m_layout, control->rect().center());
    return {"mousemove", "--sync", QString::number(x), QString::number(y),
            "mousemove", "--sync", QString::number(x + at.x()), QString::number(y + at.y()), "click", "1"};
}

void TstQuitSignals::click(const QString &window, const QWidget *control)
{
    run("xdotool", clickArguments(window, control), m_displayName);
}

QProcessEnvironment TstQuitSignals::displayEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", m_displayName);
    return environment;
}

QTEST_MAIN(TstQuitSignals)
#include "tst_quitsignals.moc"
