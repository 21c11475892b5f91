#include "serial/portwriter.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace orvessa {

namespace {

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

PortWriter::PortWriter(const LineSettings &settings) : m_budget(settings) {}

PortWriter::~PortWriter() = default;

void PortWriter::setSettings(const LineSettings &settings)
{
    m_budget.setSettings(settings);
}

void PortWriter::start(int fd)
{
    m_fd = fd;
    m_writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    m_writable->setEnabled(false);
    QObject::connect(m_writable.get(), &QSocketNotifier::activated, m_writable.get(), [this] { writeUnsent(); });
    m_budget.reset();
}

void PortWriter::stop()
{
    m_writable.reset();
    m_unsent.clear();
    m_deviceFull = false;
    m_budget.reset();
    m_fd = -1;
}

bool PortWriter::fits(size_t bytes) const
{
    // Nothing joins text the device has not fully taken: what waits here
    // stays the tail of one text, and the order on the wire is kept.
    if (m_fd < 0 || !m_unsent.empty() || m_deviceFull)
        return false;
    return m_budget.admits(bytes, driverQueued(), nowNs());
}

SendOutcome PortWriter::write(std::string_view text)
{
    if (m_fd < 0)
        return SendOutcome::Failed;
    if (!fits(text.size()))
        return SendOutcome::Busy;
    if (text.empty())
        return SendOutcome::Sent;
    const int64_t now = nowNs();
    const long long taken = writeToDevice(text);
    if (taken < 0)
        return SendOutcome::Failed;
    if (taken == 0) {
        // Busy like a line with output of its own, until the device has room.
        m_deviceFull = true;
    } else {
        m_budget.handedOver(text.size(), now);
        m_unsent.assign(text.substr(size_t(taken)));
    }
    if ((m_deviceFull || !m_unsent.empty()) && m_writable)
        m_writable->setEnabled(true);
    return taken > 0 ? SendOutcome::Sent : SendOutcome::Busy;
}

long long PortWriter::writeToDevice(std::string_view data) const
{
    // Written here rather than through QSerialPort's buffer, so the program
    // knows what the device took, and a full device (EAGAIN) is no failure:
    // QSerialPort reports it as the error of a vanished device.
    for (;;) {
        const ssize_t n = ::write(m_fd, data.data(), data.size());
        if (n >= 0)
            return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

void PortWriter::writeUnsent()
{
    m_deviceFull = false;
    const long long taken = m_unsent.empty() ? 0 : writeToDevice(m_unsent);
    if (taken > 0)
        m_unsent.erase(0, size_t(taken));
    // A device that fails a write is being lost; the read side reports it.
    if ((m_unsent.empty() || taken < 0) && m_writable)
        m_writable->setEnabled(false);
}

size_t PortWriter::driverQueued() const
{
    // Counts what a real port's driver holds; a pseudo-terminal says 0.
    int queued = 0;
    if (m_fd >= 0 && ::ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0)
        return size_t(queued);
    return 0;
}

void PortWriter::drain()
{
    if (m_fd < 0)
        return;
    const auto unsent = [this] { return m_unsent.size() + driverQueued(); };
    const size_t waiting = std::max(unsent(), m_budget.backlog(nowNs()));
    if (waiting == 0)
        return;
    QDeadlineTimer deadline(m_budget.lineTimeMs(waiting) + kCloseAllowanceMs);
    QDeadlineTimer stalled(kCloseAllowanceMs);
    // The driver's queue too: the close sets the terminal back to the
    // settings it had before, which would change the rate under it.
    for (size_t left = unsent(); left > 0 && !deadline.hasExpired() && !stalled.hasExpired();) {
        if (!m_unsent.empty()) {
            pollfd p {m_fd, POLLOUT, 0};
            ::poll(&p, 1, int(std::min<qint64>(stalled.remainingTime(), 20)));
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
                return;
            writeUnsent();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const size_t now = unsent();
        if (now < left)
            stalled.setRemainingTime(kCloseAllowanceMs);
        left = now;
    }
}

} // namespace orvessa
