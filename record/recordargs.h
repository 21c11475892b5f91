#pragma once

#include "logs/logformat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

// What orvessa-record is asked to do.
struct RecordArgs {
    std::string device;             // a device path, a link, or COMn
    std::optional<int> comPort;     // n of COMn; unset for a path
    std::string settings = "921600,N,8,1"; // the main window's own default
    std::string output;             // empty: standard output
    LogFormat format = LogFormat::Candump;
    // --format signals: the decoded signals of the DBC files, as CSV rows.
    bool signalRows = false;
    std::vector<std::string> dbcFiles; // --dbc FILE, repeatable, in the order given
    std::optional<double> seconds;
    std::optional<uint64_t> count;
    uint64_t splitBytes = 0;        // 0: one file
    bool noWait = false;
    bool help = false;
    std::string error;              // not empty when the arguments are bad
};

// Reads the command line without the program's name; "--count 5" and
// "--count=5" alike.
RecordArgs readRecordArgs(const std::vector<std::string> &args);

std::string recordUsage();

} // namespace orvessa
