#include "sim/converter.h"

#include <csignal>
#include <iostream>

using namespace orvessa::sim;

namespace {

Converter *g_converter = nullptr;

extern "C" void onStopSignal(int)
{
    if (g_converter)
        g_converter->requestStop();
}

void installStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);
    // A closed stdout must not kill the run before the line is drained.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace

int main(int argc, char *argv[])
{
    const ParsedArgs parsed = parseArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "orvessa-sim: " << parsed.error << '\n' << usageText();
        return 2;
    }
    if (parsed.help) {
        std::cout << usageText();
        return 0;
    }
    std::string error;
    std::vector<std::string> notes;
    const auto traffic = makeTraffic(parsed.options, error, notes);
    for (const std::string &note : notes)
        std::cerr << "orvessa-sim: " << parsed.options.replayFile << ": " << note << '\n';
    if (!traffic) {
        std::cerr << "orvessa-sim: " << error << '\n' << usageText();
        return 2;
    }
    PtyPair pty;
    if (!pty.isValid()) {
        std::cerr << "orvessa-sim: " << pty.error() << '\n';
        return 1;
    }
    pty.holdSlave();

    Converter converter(pty, *traffic, parsed.options);
    g_converter = &converter;
    installStopHandlers();
    std::cout << pty.slavePath() << std::endl;

    const SimSummary summary = converter.run();
    g_converter = nullptr;
    std::cout << summary.text() << std::endl;
    if (!summary.error.empty()) {
        std::cerr << "orvessa-sim: " << summary.error << '\n';
        return 1;
    }
    return 0;
}
