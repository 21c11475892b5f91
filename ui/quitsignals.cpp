/*
 * Carries quit signals out of the signal handler into the event loop through a socket pair. The
 * handler writes the signal's number as one byte; the notifier wakes on the other end, and
 * onSignalled() empties it and calls the given function. The pair is global, since a signal
 * handler is passed no object.
 */
#include "ui/quitsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvessa {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end is all a signal handler may touch; the event loop reads the other.
int g_signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    // write() may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a quit to act on.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &number, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void(int signal)> quit) : m_quit(std::move(quit))
{
    // An open pair means another instance holds the signals; this one stays uninstalled and its
    // destructor leaves them alone.
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::onSignalled);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
    m_installed = true;
}

QuitSignals::~QuitSignals()
{
    if (!m_installed)
        return;
    // The handlers go before the pair is closed, so that none writes to a closed end.
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    m_notifier.reset();
    for (int &end : g_signalPipe) {
        ::close(end);
        end = -1;
    }
}

void QuitSignals::onSignalled()
{
    unsigned char number = 0;
    int last = 0;
    // The ends are non-blocking, so the loop stops once the pair is empty. Several waiting signals
    // give one call, with the latest number.
    while (::read(g_signalPipe[0], &number, 1) == 1)
        last = number;
    if (last != 0 && m_quit)
        m_quit(last);
}

} // namespace orvessa
