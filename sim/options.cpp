#include "sim/options.h"

#include "common/optionarg.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>

namespace orvessa::sim {

namespace {

// The character filter keeps out forms that strtod would accept, such as leading spaces, "inf",
// "nan" and "0x10". The end check refuses leftovers as in "1.5.2", and errno refuses overflow as
// in "1e999".
std::optional<double> readDecimal(const std::string &text)
{
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Only digits pass, because strtoull would accept "-1" and wrap it to a huge number. Values beyond
// 64 bits set errno and are refused.
std::optional<uint64_t> readWhole(const std::string &text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0)
        return std::nullopt;
    return value;
}

// Applies the value of one option; returns an error text or an empty one.
using Setter = std::function<std::string(SimOptions &, const std::string &)>;

// An upper bound that no 64-bit whole number reaches, for options without a limit of their own.
constexpr double kAny = std::numeric_limits<double>::max();

// A number read by read() that must lie from low to high, kept by store().
template <typename Read, typename Store>
Setter number(Read read, double low, double high, const char *error, Store store)
{
    // Captures by value, because the setter lives on in the table after number() has returned.
    return [=](SimOptions &o, const std::string &v) -> std::string {
        const auto value = read(v);
        // The range is compared as double, which may round whole numbers above 2^53, but store()
        // gets the exact value.
        if (!value || double(*value) < low || double(*value) > high)
            return error;
        store(o, *value);
        return {};
    };
}

const std::map<std::string, Setter> &valueOptions()
{
    static const std::map<std::string, Setter> options {
        {"--rate", [](SimOptions &o, const std::string &v) -> std::string {
             if (v == "max") {
                 o.rate = std::numeric_limits<double>::infinity();
                 return {};
             }
             const auto rate = readDecimal(v);
             if (!rate || *rate < 0)
                 return "--rate takes a number of frames per second (0 or more) or max";
             o.rate = *rate;
             return {};
         }},
        {"--mode", [](SimOptions &o, const std::string &v) -> std::string {
             if (v == "random")
                 o.mode = TrafficMode::Random;
             else if (v == "bus")
                 o.mode = TrafficMode::Bus;
             else
                 return "--mode takes random or bus";
             return {};
         }},
        {"--seed", number(readWhole, 0, kAny, "--seed takes a whole number",
                          [](SimOptions &o, uint64_t v) { o.seed = v; })},
        {"--replay", [](SimOptions &o, const std::string &v) -> std::string {
             if (v.empty())
                 return "--replay takes a file name";
             o.replayFile = v;
             return {};
         }},
        {"--speed", [](SimOptions &o, const std::string &v) -> std::string {
             if (v == "max") {
                 o.replaySpeed = 0;
                 return {};
             }
             const auto speed = readDecimal(v);
             if (!speed || *speed < 0.1 || *speed > 10)
                 return "--speed takes a factor from 0.1 to 10 or max";
             o.replaySpeed = *speed;
             return {};
         }},
        {"--baud", number(readWhole, 1, 1e8, "--baud takes a baud rate from 1 to 100000000",
                          [](SimOptions &o, uint64_t v) { o.baud = uint32_t(v); })},
        {"--count", number(readWhole, 0, kAny, "--count takes a whole number of frames",
                           [](SimOptions &o, uint64_t v) { o.count = v; })},
        {"--seconds", number(readDecimal, 1e-6, 1e9, "--seconds takes a number of seconds above 0",
                             [](SimOptions &o, double v) { o.seconds = v; })},
    };
    return options;
}

} // namespace

ParsedArgs parseArgs(const std::vector<std::string> &args)
{
    ParsedArgs parsed;
    bool modeGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        auto [name, value] = splitOptionArg(args[i]);
        if (name == "--help" || name == "--echo" || name == "--drop" || name == "--block" || name == "--with-sent"
            || name == "--loop") {
            if (value) {
                parsed.error = name + " takes no value";
                return parsed;
            }
            parsed.help |= name == "--help";
            parsed.options.echo |= name == "--echo";
            parsed.options.replaySent |= name == "--with-sent";
            parsed.options.replayLoop |= name == "--loop";
            if (name == "--drop" || name == "--block")
                parsed.options.drop = name == "--drop";
            continue;
        }
        const auto option = valueOptions().find(name);
        if (option == valueOptions().end()) {
            parsed.error = "unknown argument: " + args[i];
            return parsed;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                parsed.error = name + " needs a value";
                return parsed;
            }
            value = args[++i];
        }
        parsed.error = option->second(parsed.options, *value);
        if (!parsed.error.empty())
            return parsed;
        modeGiven |= name == "--mode";
        if (name == "--replay")
            parsed.options.mode = TrafficMode::Replay;
    }
    if (modeGiven && !parsed.options.replayFile.empty())
        parsed.error = "--mode and --replay exclude each other";
    return parsed;
}

std::string usageText()
{
    return "usage: orvessa-sim [options]\n"
           "Plays an RS-232-to-CAN converter on a pseudo-terminal. The first line printed\n"
           "is the device to open; the last one is \"sent: N received: M\", and with\n"
           "--drop \"dropped: K\" after them: the lines lost while more than 4000 bytes\n"
           "waited unread, which is all of them while no program has the device open\n"
           "(the demo before \"Open Com\"), and those a slow reader missed.\n"
           "  --rate N|max      traffic frames per second (default 100); 0 sends none,\n"
           "                    max as fast as the line takes them\n"
           "  --mode random|bus random frames of all four kinds (default), or a few\n"
           "                    nodes at steady periods with changing data\n"
           "  --seed S          seed of random mode (default 1)\n"
           "  --replay FILE     send the frames of FILE once, then stop: a candump log,\n"
           "                    an ASC trace, a CSV or a saved list with stamps, each\n"
           "                    with its own spacing; any other file (a list without\n"
           "                    stamps: its quotes removed) line by line at --rate\n"
           "                    (CR LF, CR or LF end a line)\n"
           "  --speed X|max     replay a log's spacing X times as fast (0.1 to 10,\n"
           "                    default 1), or as fast as the line takes them\n"
           "  --with-sent       replay the frames a log shows as sent, too\n"
           "  --loop            replay a log over and over until stopped\n"
           "  --baud B          deliver bytes no faster than a B baud line (8N1)\n"
           "  --echo            send every frame line received back\n"
           "  --count N         stop after N traffic frames\n"
           "  --seconds S       stop after S seconds\n"
           "  --drop            lose lines while more than 4000 bytes wait unread, as a\n"
           "                    real line would\n"
           "  --block           wait until a reader takes the lines (default)\n"
           "  --help            show this text\n"
           "Ctrl-C stops it too. Exits 0 when stopped, 2 on bad arguments.\n";
}

} // namespace orvessa::sim
