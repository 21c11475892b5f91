#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::sim {

enum class TrafficMode { Random, Bus, Replay };

// What the simulated converter sends, how fast, and when it stops.
struct SimOptions {
    double rate = 100;          // traffic lines per second; infinity for "max", 0 for none
    TrafficMode mode = TrafficMode::Random;
    uint64_t seed = 1;
    std::string replayFile;
    // For a log with times: its spacing sped up by this (0.1 to 10), 0 for
    // as fast as the line takes them. Files without times go at the rate.
    double replaySpeed = 1;
    bool replaySent = false;    // the frames sent in a log too, not only those received
    bool replayLoop = false;    // a log's frames over and over, until stopped
    uint32_t baud = 0;          // 0: no byte pacing
    bool echo = false;
    bool drop = false;          // lose lines nobody reads instead of waiting
    std::optional<uint64_t> count;
    std::optional<double> seconds;
};

struct ParsedArgs {
    SimOptions options;
    bool help = false;
    std::string error;          // not empty when the arguments are bad
};

// Reads the command line (without the program name). Both "--rate 5" and
// "--rate=5" are accepted; a later option overrides an earlier one.
ParsedArgs parseArgs(const std::vector<std::string> &args);

std::string usageText();

} // namespace orvessa::sim
