#pragma once

#include <optional>
#include <string>

namespace orvessa {

// What a device path names, as far as it matters for opening it as a
// serial port. Found with stat alone: probing a real port by opening it
// would pulse its modem lines.
struct DevicePathCheck {
    enum class Problem { None, Missing, NameTooLong, NotASerialPort, Other };
    Problem problem = Problem::None;
    std::string reason; // the system's words, or what the path names instead of a port
};
DevicePathCheck checkDevicePath(const std::string &path);

// A port is locked through a file named after it, whose name has room for
// this many characters of the device's name (the path without "/dev/").
inline constexpr size_t kLockableNameLength = 250;

// Why a character device that would not open as a port is none, or
// nothing when it is a serial line (the failure then has another cause).
std::optional<std::string> whyNoSerialPort(const std::string &path);

// The same for an open device: the master side of a pseudo-terminal, as
// /dev/ptmx hands out, is a terminal but has no line behind it.
std::optional<std::string> whyNoSerialLine(int fd);

} // namespace orvessa
