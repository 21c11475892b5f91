// Holes in the stream near an unplug: the port reads a flood of numbered
// lines from a pseudo-terminal while it sends a frame every millisecond,
// and the far end hangs up in the middle of it, again and again. Whatever
// the program received must be a beginning of what was written: it prints
// the cycles whose bytes have a hole (or a repeat, or a change) and the
// resident memory after the cycles.
//
//   unplug_bench [--cycles N] [--no-sending] [--plain | --plain-back-to-back]
//
// --plain reads with a minimal reader of its own instead of the program's
// port, which polls before each read; --plain-back-to-back reads again at
// once after a read that brought bytes. The latter shows holes of up to
// 4095 bytes in several cycles of a hundred: what the terminal had ready
// when it hung up during a read, followed by the bytes behind them. That is
// the kernel's doing; polling first makes it rare (about one cycle in
// several thousand), and the program's reader also lets go of the bytes of
// the read that met the hang-up, which leaves none.
#include "bench/benchsupport.h"
#include "serial/serialportcomm.h"
#include "sim/ptypair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <string>
#include <thread>
#include <termios.h>
#include <unistd.h>

using namespace orvessa;

namespace {

constexpr int kGiveUpMs = 10000;

// Numbered lines, as many as make up bytes.
std::string numberedLines(size_t bytes)
{
    std::string out;
    out.reserve(bytes + 32);
    for (unsigned i = 0; out.size() < bytes; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "t1238%016X\r", i);
        out += line;
    }
    return out;
}

// Writes into the master as fast as it takes the bytes, and hangs up after
// hangUpAfter of them.
void flood(sim::PtyPair &pty, const std::string &bytes, size_t hangUpAfter, std::atomic<size_t> &written)
{
    pty.writeBurst(std::string_view(bytes).substr(0, hangUpAfter), &written);
    pty.closeMaster();
}

// What a minimal reader receives of the same: set as the program's port
// sets the terminal (a read of an empty one gives 0 at once), it reads until
// the terminal hangs up, asking with poll() before each read, or with
// reads straight after each other while they bring bytes.
std::string plainRead(const std::string &slavePath, bool backToBack)
{
    std::string got;
    const int fd = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return got;
    termios tio {};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
    char buf[16384];
    for (;;) {
        pollfd p {fd, POLLIN, 0};
        ::poll(&p, 1, 100);
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, size_t(n));
            if (backToBack)
                for (ssize_t more; (more = ::read(fd, buf, sizeof buf)) > 0;)
                    got.append(buf, size_t(more));
            continue;
        }
        if ((n == 0 || errno == EAGAIN || errno == EINTR) && !(p.revents & (POLLHUP | POLLERR)))
            continue;
        break;
    }
    ::close(fd);
    return got;
}

} // namespace

int main(int argc, char *argv[])
{
    int cycles = 150;
    bool plain = false;
    bool sendEvery1ms = true;
    bool backToBack = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cycles") == 0 && i + 1 < argc)
            cycles = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--plain") == 0)
            plain = true;
        else if (std::strcmp(argv[i], "--plain-back-to-back") == 0)
            plain = backToBack = true;
        else if (std::strcmp(argv[i], "--no-sending") == 0)
            sendEvery1ms = false;
    }
    QCoreApplication app(argc, argv);
    std::mt19937 random(7);
    const std::string lines = numberedLines(4 << 20);
    int holes = 0;
    size_t receivedTotal = 0;
    const double memoryBefore = bench::residentMegabytes();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        sim::PtyPair pty;
        const size_t hangUpAfter = 200'000 + random() % 2'000'000;
        std::atomic<size_t> written = 0;
        std::string received;
        if (plain) {
            std::thread writer([&] { flood(pty, lines, hangUpAfter, written); });
            received = plainRead(pty.slavePath(), backToBack);
            writer.join();
        } else {
            PortDevices ports({{1, pty.slavePath()}}, [] { return std::vector<SerialDevice> {}; });
            SerialPortComm comm(ports);
            comm.setCommPort(1);
            comm.setRThreshold(1);
            // Only a stream that went wrong is kept whole; a right one is
            // checked as it comes, so that the memory figure is the program's.
            size_t checked = 0;
            bool broken = false;
            comm.onComm = [&] {
                const std::string chunk = comm.input();
                if (!broken && lines.compare(checked, chunk.size(), chunk) != 0) {
                    broken = true;
                    received = lines.substr(0, checked);
                }
                if (broken)
                    received += chunk;
                checked += chunk.size();
            };
            bool lost = false;
            comm.onLost = [&](const std::string &) { lost = true; };
            if (!comm.open().ok()) {
                std::fprintf(stderr, "unplug_bench: cannot open %s\n", pty.slavePath().c_str());
                return 1;
            }
            QTimer sending;
            QObject::connect(&sending, &QTimer::timeout, &app, [&] { comm.output("t7FF0\r"); });
            if (sendEvery1ms)
                sending.start(1);
            std::thread writer([&] { flood(pty, lines, hangUpAfter, written); });
            QElapsedTimer waited;
            waited.start();
            while (!lost && waited.elapsed() < kGiveUpMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            writer.join();
            if (!lost) {
                std::fprintf(stderr, "unplug_bench: the hang-up went unnoticed\n");
                return 1;
            }
            if (!broken) {
                receivedTotal += checked;
                if (checked > written)
                    ++holes;
                continue;
            }
        }
        receivedTotal += received.size();
        if (received.size() > written || lines.compare(0, received.size(), received) != 0) {
            size_t at = 0;
            while (at < received.size() && received[at] == lines[at])
                ++at;
            // Where what follows the hole was written.
            const size_t resumes = lines.find(received.substr(at, 64), at);
            std::fprintf(stderr, "cycle %d: hole at byte %zu of %zu received (%zu written): %zd bytes missing\n",
                         cycle + 1, at, received.size(), size_t(written),
                         resumes == std::string::npos ? ssize_t(-1) : ssize_t(resumes - at));
            ++holes;
        }
    }
    const double memoryAfter = bench::residentMegabytes();
    std::printf("%s reader: %d unplugs in a flood, %.1f MB received; resident memory %.1f -> %.1f MB; "
                "cycles with a hole: %d\n",
                plain ? (backToBack ? "minimal back-to-back" : "minimal") : "program's", cycles, double(receivedTotal) / 1e6, memoryBefore, memoryAfter, holes);
    return holes == 0 ? 0 : 2;
}
