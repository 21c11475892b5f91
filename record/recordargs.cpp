/*
 * Turns the command line into a RecordArgs, or into one whose error says what is wrong. A single
 * pass over the arguments checks each value as it is read, and the rules between options are
 * checked after it, so the order of options does not matter. Where a single-valued option is
 * repeated, the last one wins, while DBC files add up. The small readers at the top accept a text
 * only as a whole, so trailing characters make it invalid.
 */
#include "record/recordargs.h"

#include "common/optionarg.h"
#include "common/portnumbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orvessa {

namespace {

std::optional<uint64_t> readWhole(const std::string &text)
{
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "12x" is caught by the end
    // test. Signs, leading spaces and values beyond 64 bits fail as well.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<double> readNumber(const std::string &text)
{
    // strtod would also take "1e5", "inf", "0x10", signs and leading spaces; the character test
    // leaves only digits and points.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    char *end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // "1.2.3" stops at the second point and "." converts nothing, so both fail the end test. A
    // very long row of digits overflows to infinity and fails the other.
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "COM3" (any case) names port 3.
std::optional<int> comNumber(const std::string &device)
{
    // Setting bit 0x20 turns an ASCII capital into its small letter. Four characters are the
    // least, as a digit must follow.
    if (device.size() < 4 || (device[0] | 0x20) != 'c' || (device[1] | 0x20) != 'o' || (device[2] | 0x20) != 'm')
        return std::nullopt;
    const auto n = readWhole(device.substr(3));
    if (!n)
        return std::nullopt;
    // Capped before narrowing, so that a huge number cannot wrap into a small port number. The
    // caller checks the range; "COM0" comes back as 0 and is refused there.
    return int(std::min<uint64_t>(*n, 1000));
}

} // namespace

RecordArgs readRecordArgs(const std::vector<std::string> &args)
{
    RecordArgs out;
    // Returns a copy of what was read so far with the error set, so callers must test error before
    // using other fields.
    const auto fail = [&](std::string why) {
        out.error = std::move(why);
        return out;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        auto [name, value] = splitOptionArg(args[i]);
        if (name == "--help" || name == "-h" || name == "--no-wait") {
            if (value)
                return fail(name + " takes no value");
            // Reading goes on after --help, so a bad argument behind it is still an error.
            out.help |= name != "--no-wait";
            out.noWait |= name == "--no-wait";
            continue;
        }
        // Names are checked before a value is looked for, so an unknown last argument is called
        // unknown and not short of a value.
        if (name != "--device" && name != "--settings" && name != "-o" && name != "--output" && name != "--format"
            && name != "--seconds" && name != "--count" && name != "--split-mb" && name != "--dbc")
            return fail("unknown argument: " + args[i]);
        if (!value) {
            if (i + 1 >= args.size())
                return fail(name + " needs a value");
            // The next argument is taken whatever it looks like, even if it starts with a dash,
            // and the loop then passes over it.
            value = args[++i];
        }
        if (name == "--device") {
            if (value->empty())
                return fail("--device takes a device path, a link to one, or COMn");
            out.device = *value;
            // Unset for a path, which also undoes a COMn from an earlier --device.
            out.comPort = comNumber(*value);
            if (out.comPort && (*out.comPort < 1 || *out.comPort > kPortCount))
                return fail("--device COMn takes n from 1 to " + std::to_string(kPortCount));
        } else if (name == "--settings") {
            out.settings = *value;
        } else if (name == "-o" || name == "--output") {
            if (value->empty())
                return fail(name + " takes a file name");
            out.output = *value;
        } else if (name == "--format") {
            // The signals are CSV rows too, by the frames' messages.
            out.signalRows = *value == "signals";
            const auto format = out.signalRows ? std::optional<LogFormat>(LogFormat::Csv) : formatNamed(*value);
            if (!format)
                return fail("--format takes candump, asc, csv, lines or signals");
            out.format = *format;
        } else if (name == "--dbc") {
            if (value->empty())
                return fail("--dbc takes a file name");
            out.dbcFiles.push_back(*value);
        } else if (name == "--seconds") {
            const auto s = readNumber(*value);
            // The upper bound keeps the deadline sum in range: 1e9 seconds are 1e18 nanoseconds,
            // below the 64-bit limit of about 9.2e18.
            if (!s || *s <= 0 || *s > 1e9)
                return fail("--seconds takes a number of seconds above 0, at most 1000000000");
            out.seconds = *s;
        } else if (name == "--count") {
            const auto n = readWhole(*value);
            // A limit of 0 would count as reached before the first frame, so the recorder would
            // ignore every line and never raise its end.
            if (!n || *n == 0)
                return fail("--count takes a whole number of frames above 0");
            out.count = *n;
        } else if (name == "--split-mb") {
            const auto n = readWhole(*value);
            if (!n || *n == 0 || *n > 1'000'000)
                return fail("--split-mb takes a whole number of megabytes from 1 to 1000000");
            // A megabyte is 1'000'000 bytes here, so 5 gives 5'000'000. Zero is refused above
            // because splitBytes 0 means a single file.
            out.splitBytes = *n * 1'000'000;
        }
    }
    // Help needs no device, so the checks between options are skipped.
    if (out.help)
        return out;
    if (out.device.empty())
        return fail("--device is missing");
    if (out.signalRows && out.dbcFiles.empty())
        return fail("--format signals needs --dbc FILE to decode the frames with");
    if (!out.signalRows && !out.dbcFiles.empty())
        return fail("--dbc is for --format signals");
    if (out.splitBytes != 0 && out.output.empty())
        return fail("--split-mb needs -o FILE to name the parts after");
    return out;
}

std::string recordUsage()
{
    // The defaults named here repeat those in RecordArgs and must be changed together with them.
    return "usage: orvessa-record --device DEV [--settings TEXT] [-o FILE]\n"
           "                      [--format candump|asc|csv|lines|signals] [--dbc FILE]...\n"
           "                      [--seconds S] [--count N] [--split-mb N] [--no-wait]\n"
           "Records the frames an RS-232-to-CAN converter receives, without a window.\n"
           "  --device DEV      a device path, a link to one, or COMn for the n-th port\n"
           "                    the program finds (as the window numbers them)\n"
           "  --settings TEXT   the line's settings, \"921600,N,8,1\" (default 921600,N,8,1, as in the main window)\n"
           "  -o FILE           write to FILE (default: standard output)\n"
           "  --format F        candump (default): the candump -L log with R after each\n"
           "                    frame; asc; csv; lines: every line received, as a saved\n"
           "                    List2 holds it, with its stamp; signals: one CSV row\n"
           "                    per signal in force per frame, decoded by the --dbc files\n"
           "  --dbc FILE        a DBC file for --format signals (repeatable; a later\n"
           "                    file's message wins for an identifier both describe)\n"
           "  --seconds S       stop after S seconds\n"
           "  --count N         stop after N frames (lines in the lines format)\n"
           "  --split-mb N      start a new file before one would pass N megabytes:\n"
           "                    FILE-0001.EXT, FILE-0002.EXT, ...\n"
           "  --no-wait         end when the device is lost, instead of waiting for it\n"
           "                    to come back\n"
           "  --help            show this text\n"
           "Ctrl-C or SIGTERM ends it with everything written. Exits 0 then, 1 when the\n"
           "port cannot be opened, a write fails or the device is lost under --no-wait,\n"
           "2 on bad arguments.\n";
}

} // namespace orvessa
