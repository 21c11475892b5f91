#pragma once

#include <optional>
#include <string>

namespace orvessa {

// One command-line argument: "--name=value" split at its first '=', any
// other argument as it stands and without a value (which may then follow as
// the next argument).
struct OptionArg {
    std::string name;
    std::optional<std::string> value;
};

inline OptionArg splitOptionArg(const std::string &arg)
{
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos)
        return {arg.substr(0, eq), arg.substr(eq + 1)};
    return {arg, std::nullopt};
}

} // namespace orvessa
