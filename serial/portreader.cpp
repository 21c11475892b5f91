#include "serial/portreader.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace orvessa {

namespace {

// One read of a pseudo-terminal brings at most 4 KB; a real port's driver
// far less. Larger reads only help a device that has more.
constexpr size_t kReadSize = 16 * 1024;

} // namespace

PortReader::PortReader(int fd, size_t limit, std::function<void()> news)
    : m_fd(fd), m_limit(limit), m_news(std::move(news))
{
    if (m_fd < 0)
        return;
    // The thread waits in poll() for the device or this pipe, so stop()
    // ends a wait at once.
    if (::pipe(m_wakePipe) != 0)
        m_wakePipe[0] = m_wakePipe[1] = -1;
    for (const int end : m_wakePipe)
        if (end >= 0)
            ::fcntl(end, F_SETFD, FD_CLOEXEC);
    m_emptySince = std::chrono::steady_clock::now();
    m_thread = std::thread([this] { run(); });
}

PortReader::~PortReader()
{
    stop();
    for (int &end : m_wakePipe)
        if (end >= 0)
            ::close(std::exchange(end, -1));
}

void PortReader::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_wakePipe[1] >= 0) {
        const char one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakePipe[1], &one, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
}

void PortReader::run()
{
    for (;;) {
        {
            // Past the limit the device's buffer fills instead.
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || m_failure || availableLocked() < m_limit; });
            if (m_stopping || m_failure)
                return;
        }
        pollfd waits[2] = {{m_fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        const int ready = ::poll(waits, m_wakePipe[0] >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR) {
            fail(errno);
            return;
        }
        if (waits[1].revents)
            return;
        if (waits[0].revents == 0)
            continue;
        if (!readAvailable((waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) || !restIfSlow())
            return;
    }
}

bool PortReader::readAvailable(bool hungUp)
{
    // A pseudo-terminal that hangs up while a read runs may drop what it had
    // ready (up to 4095 bytes) inside that read and still hand over the
    // bytes behind: a hole nobody sees. So each read waits for the terminal
    // to say that bytes wait (a read straight after another runs into that
    // far more often), and the bytes of a read are handed on only once the
    // terminal, asked again, has not hung up; those of the read that met
    // the hang-up go with the rest the terminal held.
    char buffer[kReadSize];
    size_t pending = 0;
    for (;;) {
        pollfd ready {m_fd, POLLIN, 0};
        if (::poll(&ready, 1, 0) < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return false;
        }
        if (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            pending = 0;
            hungUp = true;
        } else {
            if (pending > 0) {
                append(buffer, pending);
                m_readSinceEmpty += pending;
                pending = 0;
            }
            if (!(ready.revents & POLLIN))
                return true;
        }
        size_t room;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return false;
            room = m_limit - std::min(m_limit, availableLocked());
        }
        if (room == 0)
            return true;
        const ssize_t n = ::read(m_fd, buffer, std::min(room, sizeof buffer));
        if (n > 0) {
            pending = size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A terminal set to return at once reads 0 when it is empty; after
        // a hang-up it reads 0 or fails for good.
        if ((n == 0 && !hungUp) || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
            return true;
        fail(n < 0 ? errno : 0);
        return false;
    }
}

// 100 bytes within 1 ms stay below the bound of 1,000, so the reader rests; 3,000 bytes within 1
// ms do not, and 4,000 count as a flood even after a second of silence.
bool PortReader::restIfSlow()
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - m_emptySince).count();
    // After a quiet spell the first bytes of a flood look slow over the
    // time since the device was last empty; their amount tells them apart.
    const bool slow
        = m_readSinceEmpty < kFloodBytes && double(m_readSinceEmpty) < kSlowBytesPerSecond * seconds;
    m_readSinceEmpty = 0;
    m_emptySince = now;
    if (!slow)
        return true;
    // take() signals m_changed too, but the predicate looks at m_stopping alone, so room becoming
    // free does not shorten the rest.
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_for(lock, std::chrono::milliseconds(kGatherMs), [this] { return m_stopping; });
}

void PortReader::readWhatWaits()
{
    if (m_fd < 0 || m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_failure)
            return;
        // readAvailable() returns at once while m_stopping is set, so the flag is lifted for this
        // one pass and set again afterwards.
        m_stopping = false;
    }
    readAvailable(false);
    std::lock_guard lock(m_mutex);
    m_stopping = true;
}

void PortReader::append(const char *bytes, size_t n)
{
    std::lock_guard lock(m_mutex);
    m_incoming.append(bytes, n);
    if (m_newsPending || !m_news)
        return;
    m_newsPending = true;
    // Runs with m_mutex held, so news must not call back into this object on the same thread:
    // locking again would deadlock.
    m_news();
}

void PortReader::fail(int error)
{
    std::lock_guard lock(m_mutex);
    m_failure = error;
    if (m_newsPending || !m_news)
        return;
    m_newsPending = true;
    m_news();
}

size_t PortReader::availableLocked() const
{
    return m_ready.size() - m_readyAt + m_incoming.size();
}

size_t PortReader::available() const
{
    std::lock_guard lock(m_mutex);
    return availableLocked();
}

std::string PortReader::take(size_t max)
{
    std::string out;
    {
        std::lock_guard lock(m_mutex);
        out.reserve(std::min(max, availableLocked()));
        while (out.size() < max) {
            // With 3 bytes left in m_ready, 5 in m_incoming and a max of 6, the first round takes
            // 3, the swap follows, and the second takes 3 more, leaving m_readyAt at 3.
            if (m_readyAt == m_ready.size()) {
                if (m_incoming.empty())
                    break;
                m_ready.clear();
                m_readyAt = 0;
                m_ready.swap(m_incoming);
            }
            const size_t n = std::min(max - out.size(), m_ready.size() - m_readyAt);
            out.append(m_ready, m_readyAt, n);
            m_readyAt += n;
        }
    }
    m_changed.notify_all();
    return out;
}

void PortReader::newsTaken()
{
    std::lock_guard lock(m_mutex);
    m_newsPending = false;
}

std::optional<int> PortReader::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

} // namespace orvessa
