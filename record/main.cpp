/*
 * Runs the recorder as a command-line program: it reads the arguments, builds the session and
 * returns its exit code. Stop signals reach the session through a pipe, since a handler may do
 * very little itself. The handler writes a byte, and the event loop's notifier sees it and stops
 * the session.
 */
#include "record/recordargs.h"
#include "record/recordsession.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_stopPipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    // write() is async-signal-safe; the byte's value is never looked at.
    const char byte = 's';
    [[maybe_unused]] const auto written = ::write(g_stopPipe[1], &byte, 1);
}

bool installStopHandlers()
{
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the draining loop in
    // main() ends once the pipe is empty.
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);
    // A closed output is a failed write, told and ended with 1, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const orvessa::RecordArgs args = orvessa::readRecordArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!args.error.empty()) {
        std::fprintf(stderr, "orvessa-record: %s\n%s", args.error.c_str(), orvessa::recordUsage().c_str());
        return 2;
    }
    if (args.help) {
        std::fputs(orvessa::recordUsage().c_str(), stdout);
        return 0;
    }
    // Qt sees only the program's name, as the options are already read.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    if (!installStopHandlers()) {
        std::fprintf(stderr, "orvessa-record: cannot set up the stop signals\n");
        return 1;
    }
    orvessa::RecordSession session(args);
    QSocketNotifier stopNotifier(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &session, [&session] {
        char bytes[16];
        while (::read(g_stopPipe[0], bytes, sizeof bytes) > 0) {
        }
        session.stop();
    });
    return session.run();
}
