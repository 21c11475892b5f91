// Runs the whole program, offscreen, against the simulated converter for a
// bounded time: a mixed stream with garbage lines at the full 921600-baud
// line rate, both lists and stamps on, the lists cleared every few seconds,
// the display base and the insert position switched, and the send window
// sending every 20 ms. The program runs in a child process, so a crash is
// counted and the soak goes on in a new one.
//   soak [seconds]     (default 60)
// Last line: frames in, frames shown, crashes and the growth of the heap
// outside the lists.
#include "bench/benchsupport.h"
#include "bench/soakstream.h"
#include "common/userfeedback.h"
#include "ui/program.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace orvessa;

namespace {

// The parent process never builds the program itself: it forks a child for the time left, reads
// one Figures from a pipe, adds it to the totals and forks again if enough time remains. In the
// child, soak() writes the stream to a file, starts the simulator on it, opens the program on the
// port the simulator names, and then works the windows through their widgets while a one-second
// timer switches settings and samples the heap. The run ends when the simulator exits, and its
// closing summary is set against the count on the form.
constexpr int kClearEverySeconds = 5;

// What one run in a child process found.
struct Figures {
    uint64_t linesIn = 0;
    uint64_t framesIn = 0;
    uint64_t garbageIn = 0;
    uint64_t framesShown = 0;
    uint64_t ticks = 0;
    // The simulator's own count of what arrived, not what the send window believes it sent.
    uint64_t framesSent = 0;
    int64_t heapGrowth = 0; // bytes in use with the lists cleared: the end less the start
    uint64_t messages = 0;
    // A fixed array rather than a string, because the struct crosses the pipe as raw bytes and a
    // heap pointer would mean nothing to the parent. Empty when the run had no problem.
    char problem[256] = {};
};

class CountingFeedback final : public UserFeedback {
public:
    uint64_t messages = 0;
    // Counts and returns at once, so no box waits for a click that nobody would make.
    void messageBox(const std::string &text) override
    {
        ++messages;
        std::fprintf(stderr, "soak: message box: %s\n", text.c_str());
    }
    void beep() override {}
};

// Blocks the allocator mapped on their own are not in uordblks, so hblkhd is added; freed memory
// the allocator keeps does not count.
int64_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
}

// Samples vary by what happens to be under way; the least of a few is the
// steady part. The first sample is skipped: caches still fill (fonts, the
// views' layouts).
int64_t heapGrowth(const std::vector<int64_t> &samples)
{
    constexpr size_t kSpan = 3;
    // Seven samples are the least: the skipped one and two windows of three that do not overlap.
    // For 900, 500, 520, 510, 530, 515, 540 the start is 500, the end 515 and the growth 15.
    // Shorter runs report 0.
    if (samples.size() < 1 + 2 * kSpan)
        return 0;
    const int64_t start = *std::min_element(samples.begin() + 1, samples.begin() + 1 + kSpan);
    const int64_t end = *std::min_element(samples.end() - kSpan, samples.end());
    return end - start;
}

void fail(Figures &f, const std::string &why)
{
    // Keeps one problem a run: a later call replaces the earlier text, and anything over 255 bytes
    // is cut.
    std::snprintf(f.problem, sizeof f.problem, "%s", why.c_str());
}

uint64_t number(const QString &text)
{
    return text.toULongLong();
}

// Reads "sent: N received: M" from the simulator's last line.
void readSummary(const QByteArray &output, uint64_t &sent, uint64_t &received)
{
    // Trimming first drops the final line end, so last() is the summary and not an empty piece. If
    // it does not match, both counts keep the caller's values.
    const QList<QByteArray> lines = output.trimmed().split('\n');
    unsigned long long s = 0, r = 0;
    if (std::sscanf(lines.last().constData(), "sent: %llu received: %llu", &s, &r) == 2) {
        sent = s;
        received = r;
    }
}

Figures soak(int seconds)
{
    Figures f;
    QTemporaryDir dir;
    const auto seed = uint32_t(std::time(nullptr));
    std::fprintf(stderr, "soak: stream seed %u\n", unsigned(seed));
    // Sized to fill the line for the whole run, so the replay itself paces the soak. The same
    // seconds and the printed seed give the same stream again.
    const soak::SoakStream stream(size_t(seconds * bench::kLineBytesPerSecond), seed);
    const QString replay = dir.filePath("stream.txt");
    QFile file(replay);
    if (!file.open(QIODevice::WriteOnly) || file.write(stream.text().data(), qint64(stream.text().size())) < 0) {
        fail(f, "cannot write the stream to " + replay.toStdString());
        return f;
    }
    file.close();

    QProcess sim;
    sim.start(ORVESSA_SIM_PATH, {"--replay", replay, "--rate", "max", "--baud", "921600"});
    if (!sim.waitForStarted() || !sim.waitForReadyRead(10000) || !sim.canReadLine()) {
        fail(f, "the simulator did not start");
        return f;
    }
    // The simulator's first output line names its port, which stands in as port 1; the program can
    // only be built once that line is there.
    SystemParts system(PortOverrides {{1, sim.readLine().trimmed().toStdString()}});
    const SerialPortComm &comm = system.comm;
    CountingFeedback feedback;
    Program program({system.comm, system.ports, system.clock, feedback, dir.path(), SpillSpace(QDir::tempPath())});
    Form1 &form = program.form1;
    form.show();
    const auto control = [&](const char *name) { return form.findChild<QAbstractButton *>(name); };
    for (const char *box : {"Check1", "Check2", "chkTimeStamp", "Command4"})
        control(box)->click();
    if (!comm.isOpen()) {
        fail(f, "the port did not open");
        return f;
    }
    control("smdSendCANMsg")->click();
    // Set before AutoCmd is clicked, so that sending starts with this interval.
    program.form2.findChild<QLineEdit *>("IntervalVal")->setText("20");
    program.form2.findChild<QAbstractButton *>("AutoCmd")->click();

    std::vector<int64_t> samples;
    const auto clearAndSample = [&] {
        control("Command1")->click();
        control("Command2")->click();
        // Lets work queued by the two clicks run before the heap is measured.
        QCoreApplication::processEvents();
        return heapInUse();
    };
    int second = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, &form, [&] {
        ++second;
        if (second % 3 == 0)
            control("chkInsertDataOnTop")->click();
        // Alternates: second 7 picks Option2(1), second 14 Option2(0), second 21 Option2(1) again.
        if (second % 7 == 0)
            control(second % 14 ? "Option2(1)" : "Option2(0)")->click();
        if (second % kClearEverySeconds == 0) {
            // Taken before clearAndSample() empties the lists; it is only printed, while the
            // samples feed heapGrowth().
            const int64_t withLists = heapInUse();
            samples.push_back(clearAndSample());
            std::fprintf(stderr, "soak: %d s: %s frames shown; heap %lld KiB, %lld KiB with the lists\n", second,
                         qPrintable(form.findChild<QLabel *>("Label2")->text()), (long long)(samples.back() / 1024),
                         (long long)(withLists / 1024));
        }
    });
    pace.start(1000);

    QEventLoop loop;
    QObject::connect(&sim, &QProcess::finished, &loop, &QEventLoop::quit);
    // A bound in case the simulator hangs: 210 s for a run of 60.
    QTimer::singleShot(std::chrono::seconds(3 * seconds + 30), &loop, &QEventLoop::quit);
    loop.exec();
    // Stopped before events run again below, so no more switching or clearing happens while the
    // last counts settle.
    pace.stop();
    if (sim.state() != QProcess::NotRunning) {
        sim.kill();
        sim.waitForFinished();
        fail(f, "the simulator had not finished its stream in time");
    }
    program.form2.findChild<QAbstractButton *>("StopCmd")->click();
    // Label2 catches up once a screen tick.
    bench::runEventsFor(200);

    uint64_t received = 0;
    readSummary(sim.readAllStandardOutput(), f.linesIn, received);
    // The simulator reports only how many lines it sent; the stream knows which of those first
    // lines start with a frame letter, and the rest are garbage.
    f.framesIn = stream.frameLinesIn(f.linesIn);
    f.garbageIn = f.linesIn - f.framesIn;
    f.framesShown = number(form.findChild<QLabel *>("Label2")->text());
    f.ticks = number(program.form2.findChild<QLineEdit *>("Text1")->text());
    f.framesSent = received;
    samples.push_back(clearAndSample());
    f.heapGrowth = heapGrowth(samples);
    f.messages = feedback.messages;
    return f;
}

// Runs one soak in a child process; false when the child crashed.
bool runChild(int seconds, Figures &figures)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        // Set before the QApplication is made, since it picks its platform while being
        // constructed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
        int argc = 1;
        char name[] = "soak";
        char *argv[] = {name, nullptr};
        QApplication app(argc, argv);
        const Figures f = soak(seconds);
        // The struct is far smaller than a pipe's buffer, so one write and one read carry it
        // whole.
        const bool written = ::write(pipeFds[1], &f, sizeof f) == ssize_t(sizeof f);
        // Leaves without destroying app or running exit handlers. The program's own objects are
        // already gone when soak() returns, so a crash in their teardown still counts.
        std::_Exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    // Waits until the child writes or dies. With the parent's write end closed, a child that dies
    // first gives end of file here instead of blocking forever.
    const bool read = ::read(pipeFds[0], &figures, sizeof figures) == ssize_t(sizeof figures);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds < 1) {
        std::fprintf(stderr, "usage: soak [seconds]\n");
        return 2;
    }
    Figures total;
    int crashes = 0;
    std::string problems;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // After a crash 20 s into 60, the next child gets about 40 s. With under 10 s left no new one
    // starts.
    for (int left = seconds; left > 0;) {
        Figures run;
        if (!runChild(left, run)) {
            // A crashed run adds nothing to the totals, so frames in and frames shown still cover
            // the same runs.
            ++crashes;
        } else {
            total.linesIn += run.linesIn;
            total.framesIn += run.framesIn;
            total.garbageIn += run.garbageIn;
            total.framesShown += run.framesShown;
            total.ticks += run.ticks;
            total.framesSent += run.framesSent;
            total.messages += run.messages;
            // The largest growth, not the sum, as every child starts with a heap of its own;
            // shrinkage shows as 0.
            total.heapGrowth = std::max(total.heapGrowth, run.heapGrowth);
            if (run.problem[0])
                problems += std::string(problems.empty() ? "" : "; ") + run.problem;
        }
        left = int(std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now()).count());
        if (left < 10)
            break;
    }
    std::printf("lines in: %llu, of them garbage (no frame letter): %llu\n", (unsigned long long)total.linesIn,
                (unsigned long long)total.garbageIn);
    std::printf("send window: %llu ticks, %llu frames reached the simulator\n", (unsigned long long)total.ticks,
                (unsigned long long)total.framesSent);
    if (total.messages)
        std::printf("message boxes: %llu\n", (unsigned long long)total.messages);
    if (!problems.empty())
        std::printf("problems: %s\n", problems.c_str());
    std::printf("frames in: %llu, frames shown: %llu, crashes: %d, memory growth outside the lists: %lld KiB\n",
                (unsigned long long)total.framesIn, (unsigned long long)total.framesShown, crashes,
                (long long)(total.heapGrowth / 1024));
    // Heap growth is printed for the reader but does not affect the exit code.
    const bool good = crashes == 0 && problems.empty() && total.messages == 0 && total.framesIn == total.framesShown;
    return good ? 0 : 1;
}
