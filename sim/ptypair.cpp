/*
 * Opens a pseudo-terminal pair, keeps the master end non-blocking and moves bytes through it. Both
 * looping writers go through writeSome and poll for room when it returns 0, so a full buffer and a
 * real error are told apart in one place. A failed openpty or a call of closeMaster leaves
 * m_master at -1; from then on writing a byte fails and reading gives 0.
 */
#include "sim/ptypair.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace orvessa::sim {

PtyPair::PtyPair()
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        m_error = std::string("openpty: ") + std::strerror(errno);
        return;
    }
    termios tio {};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    if (::tcgetattr(master, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(master, TCSANOW, &tio);
    }
    ::close(slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // A program started meanwhile must not keep the line open: closing the
    // master is how the owner unplugs the device.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    m_master = master;
    m_slavePath = name;
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
}

bool PtyPair::writeAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const long n = writeSome(bytes);
        if (n < 0)
            return false;
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
            continue;
        }
        // The 100 ms bound one wait, not the whole call: while nobody reads, the loop keeps trying
        // until there is room or a write fails.
        pollfd p {m_master, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
    return true;
}

bool PtyPair::writeBurst(std::string_view bytes, std::atomic<size_t> *written, std::stop_token stop)
{
    while (!bytes.empty() && !stop.stop_requested()) {
        // Small pieces bring the loop back often to look at the stop request and to update the
        // count.
        const long n = writeSome(bytes.substr(0, 4096));
        if (n < 0)
            return false;
        if (n == 0) {
            // A stop request does not wake poll, so the short timeout limits how long it goes
            // unnoticed while the buffer is full.
            pollfd p {m_master, POLLOUT, 0};
            ::poll(&p, 1, 20);
            continue;
        }
        bytes.remove_prefix(size_t(n));
        if (written)
            *written += size_t(n);
    }
    // A stop that arrives after the last byte still counts as success.
    return bytes.empty();
}

long PtyPair::writeSome(std::string_view bytes)
{
    if (m_master < 0)
        return -1;
    if (bytes.empty())
        return 0;
    const ssize_t n = ::write(m_master, bytes.data(), bytes.size());
    if (n >= 0)
        return long(n);
    // An interrupted write took nothing, so it is reported like a full buffer and the caller
    // simply tries again.
    return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
}

size_t PtyPair::unreadBytes() const
{
    int waiting = 0;
    if (m_slaveHold < 0 || ::ioctl(m_slaveHold, FIONREAD, &waiting) != 0 || waiting < 0)
        return 0;
    return size_t(waiting);
}

size_t PtyPair::readSome(std::string &out, std::chrono::milliseconds timeout)
{
    if (m_master < 0)
        return 0;
    pollfd p {m_master, POLLIN, 0};
    // A hang-up with no data waiting sets no POLLIN and so looks like a timeout to the caller.
    if (::poll(&p, 1, int(timeout.count())) <= 0 || !(p.revents & POLLIN))
        return 0;
    char buf[65536];
    const ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n <= 0)
        return 0;
    out.append(buf, size_t(n));
    return size_t(n);
}

void PtyPair::closeMaster()
{
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

void PtyPair::holdSlave()
{
    if (m_slaveHold < 0 && !m_slavePath.empty())
        m_slaveHold = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

} // namespace orvessa::sim
