#include "sim/converter.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

namespace orvessa::sim {

namespace {

// Traffic queued ahead of the line; beyond it the schedule waits.
constexpr size_t kQueueLimit = 4096;
// While this much waits to be sent, the program's lines are left unread,
// so an echo that nobody takes cannot grow without bound.
constexpr size_t kReadPauseLimit = 65536;
constexpr auto kDrainPoll = std::chrono::milliseconds(5);
constexpr auto kDrainQuiet = std::chrono::milliseconds(50);
// With --drop a reader that is there takes the last lines within this time.
constexpr auto kDropLinger = std::chrono::milliseconds(100);

} // namespace

std::string SimSummary::text() const
{
    std::string s = "sent: " + std::to_string(sent) + " received: " + std::to_string(received);
    if (dropped > 0)
        s += " dropped: " + std::to_string(dropped);
    return s;
}

Converter::Converter(PtyPair &pty, TrafficSource &traffic, const SimOptions &options)
    : m_pty(pty), m_traffic(traffic), m_options(options), m_schedule(options.rate), m_pacer(options.baud)
{
    if (::pipe(m_stopPipe) == 0) {
        for (const int fd : m_stopPipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
}

Converter::~Converter()
{
    for (const int fd : m_stopPipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

void Converter::requestStop()
{
    const char byte = 's';
    // A full pipe already holds a stop request, so a failed write is fine.
    if (m_stopPipe[1] >= 0)
        [[maybe_unused]] const auto written = ::write(m_stopPipe[1], &byte, 1);
}

SimSummary Converter::run()
{
    const auto start = SimClock::now();
    m_start = start;
    m_schedule.start(start);
    if (m_options.seconds) {
        m_deadline = start + std::chrono::duration_cast<SimClock::duration>(
                                 std::chrono::duration<double>(*m_options.seconds));
    }
    if (m_stopPipe[0] < 0 || !m_pty.isValid()) {
        m_summary.error = "the converter could not be set up";
        return m_summary;
    }
    for (;;) {
        const auto now = SimClock::now();
        if (m_deadline && now >= *m_deadline)
            break;
        generate(now);
        if (!flush(now)) {
            m_summary.error = "writing to the line failed";
            break;
        }
        // With --drop a line stuck on a full terminal does not hold up the end.
        const bool stuck = m_options.drop && m_ptyFull;
        if (trafficFinished() && (m_out.empty() || stuck) && drained(now))
            break;
        if (!wait())
            break;
    }
    if (m_options.drop)
        dropQueued(0);
    return m_summary;
}

bool Converter::trafficFinished() const
{
    return m_sourceDone || (m_options.count && m_generated >= *m_options.count);
}

void Converter::generate(SimClock::time_point now)
{
    while (!trafficFinished() && m_outBytes < kQueueLimit) {
        const auto due = nextDue();
        if (!due || *due > now)
            return;
        auto line = m_traffic.nextLine();
        if (!line) {
            m_sourceDone = true;
            return;
        }
        m_schedule.advance(now);
        ++m_generated;
        line->push_back('\r');
        enqueue(std::move(*line), true, now);
    }
}

void Converter::enqueue(std::string bytes, bool traffic, SimClock::time_point now)
{
    if (m_out.empty())
        m_pacer.wake(now);
    m_outBytes += bytes.size();
    m_out.push_back({std::move(bytes), traffic, false});
}

bool Converter::flush(SimClock::time_point now)
{
    m_ptyFull = false;
    while (!m_out.empty()) {
        Pending &head = m_out.front();
        const size_t allowed = m_pacer.allowance(now);
        if (allowed == 0)
            return true;
        if (m_options.drop && m_outOffset == 0 && !head.discard)
            head.discard = m_pty.unreadBytes() + head.bytes.size() > kUnreadLimit;
        const std::string_view rest = std::string_view(head.bytes).substr(m_outOffset, allowed);
        size_t n = rest.size();
        if (!head.discard) {
            const long written = m_pty.writeSome(rest);
            if (written < 0)
                return false;
            if (written == 0 && m_options.drop && m_outOffset == 0) {
                head.discard = true;
                continue;
            }
            if (written == 0) {
                // A line already begun is finished, so the program never gets a
                // torn one; with --drop the lines behind it are lost meanwhile.
                m_ptyFull = true;
                if (m_options.drop)
                    dropQueued(1);
                return true;
            }
            n = size_t(written);
        }
        m_pacer.take(n);
        m_outOffset += n;
        if (m_outOffset == head.bytes.size()) {
            if (head.discard)
                ++m_summary.dropped;
            else if (head.traffic)
                ++m_summary.sent;
            m_outBytes -= head.bytes.size();
            m_out.pop_front();
            m_outOffset = 0;
        }
    }
    return true;
}

void Converter::dropQueued(size_t keep)
{
    while (m_out.size() > keep) {
        m_outBytes -= m_out.back().bytes.size();
        m_out.pop_back();
        ++m_summary.dropped;
    }
    if (m_out.empty())
        m_outOffset = 0;
}

void Converter::receive(SimClock::time_point now)
{
    std::string bytes;
    m_pty.readSome(bytes, std::chrono::milliseconds(0));
    m_splitter.feed(bytes, [&](std::string_view line) {
        if (!parseFrameLine(line))
            return;
        ++m_summary.received;
        if (m_onFrame)
            m_onFrame(line);
        if (m_options.echo)
            enqueue(std::string(line) + '\r', false, now);
    });
}

// True once the reader has taken everything: the unread count of the line
// must stay zero for kDrainQuiet, since the kernel moves written bytes into
// that count in steps and, on a busy machine, late. With --drop the wait is
// short, as a real line does not wait.
bool Converter::drained(SimClock::time_point now)
{
    if (!m_finishing) {
        m_finishing = true;
        m_finishedAt = now;
        m_nextDrainCheck = now;
    }
    if (m_options.drop && now - m_finishedAt >= kDropLinger)
        return true;
    if (now < m_nextDrainCheck)
        return false;
    m_nextDrainCheck = now + kDrainPoll;
    if (m_pty.unreadBytes() != 0) {
        m_quietSince.reset();
        return false;
    }
    if (!m_quietSince)
        m_quietSince = now;
    return now - *m_quietSince >= kDrainQuiet;
}

std::optional<SimClock::time_point> Converter::nextDue() const
{
    if (const std::optional<int64_t> own = m_traffic.nextDueUs())
        return m_start + std::chrono::microseconds(*own);
    return m_schedule.due();
}

bool Converter::wait()
{
    auto wake = SimClock::time_point::max();
    if (m_deadline)
        wake = std::min(wake, *m_deadline);
    if (!trafficFinished() && m_outBytes < kQueueLimit) {
        if (const auto due = nextDue())
            wake = std::min(wake, *due);
    }
    if (!m_out.empty() && !m_ptyFull)
        wake = std::min(wake, m_pacer.nextByteAt());
    if (m_finishing)
        wake = std::min(wake, m_nextDrainCheck);

    const int master = m_pty.masterFd();
    fd_set readable;
    fd_set writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_SET(m_stopPipe[0], &readable);
    if (m_outBytes < kReadPauseLimit)
        FD_SET(master, &readable);
    if (m_ptyFull)
        FD_SET(master, &writable);
    timeval timeout {};
    timeval *timeoutPtr = nullptr;
    if (wake != SimClock::time_point::max()) {
        const auto left = std::max(wake - SimClock::now(), SimClock::duration::zero());
        const auto us = std::chrono::ceil<std::chrono::microseconds>(left).count();
        timeout.tv_sec = time_t(us / 1000000);
        timeout.tv_usec = suseconds_t(us % 1000000);
        timeoutPtr = &timeout;
    }
    const int ready = ::select(std::max(master, m_stopPipe[0]) + 1, &readable, &writable, nullptr, timeoutPtr);
    if (ready < 0)
        return errno == EINTR;
    if (FD_ISSET(m_stopPipe[0], &readable))
        return false;
    if (FD_ISSET(master, &readable))
        receive(SimClock::now());
    return true;
}

} // namespace orvessa::sim
