#include "transmit/qtticktimer.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace orvessa {

namespace {

TickSchedule::Time monotonicNow()
{
    timespec now {};
    // The timerfd must run on this same clock, as its deadlines are absolute.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

QtTickTimer::QtTickTimer()
{
    m_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { onWake(); });
    }
    m_fallback.setTimerType(Qt::PreciseTimer);
    m_fallback.setSingleShot(true);
    QObject::connect(&m_fallback, &QTimer::timeout, &m_fallback, [this] { onWake(); });
}

QtTickTimer::~QtTickTimer()
{
    // The notifier goes first, so it is not left watching a closed descriptor.
    m_notifier.reset();
    if (m_fd >= 0)
        close(m_fd);
}

void QtTickTimer::start(int intervalMs)
{
    m_schedule.start(monotonicNow(), std::chrono::milliseconds(intervalMs));
    arm();
}

void QtTickTimer::stop()
{
    m_schedule.stop();
    arm();
}

// One deadline at a time, always the schedule's next slot: a zero deadline
// disarms the kernel timer.
void QtTickTimer::arm()
{
    const bool running = m_schedule.isRunning();
    if (m_fd < 0) {
        if (!running) {
            m_fallback.stop();
            return;
        }
        const auto wait = m_schedule.next() - monotonicNow();
        m_fallback.start(std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        return;
    }
    itimerspec when {};
    if (running) {
        const auto next = m_schedule.next().count();
        when.it_value.tv_sec = time_t(next / 1'000'000'000);
        when.it_value.tv_nsec = long(next % 1'000'000'000);
    }
    timerfd_settime(m_fd, running ? TFD_TIMER_ABSTIME : 0, &when, nullptr);
    // A stopped timer adds nothing to what each pass of the event loop waits on.
    m_notifier->setEnabled(running);
}

void QtTickTimer::onWake()
{
    if (m_fd >= 0) {
        uint64_t expirations = 0;
        // Reading clears the descriptor's readiness; left unread, it would keep the notifier
        // firing.
        [[maybe_unused]] const auto taken = read(m_fd, &expirations, sizeof expirations);
    }
    if (!m_schedule.wake(monotonicNow())) {
        arm();
        return;
    }
    // Armed before the tick runs, so its cost does not move the next slot.
    arm();
    // Comes last, so a start or stop made inside the callback stands.
    if (onTick)
        onTick();
}

} // namespace orvessa
