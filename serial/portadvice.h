#pragma once

#include "serial/deviceaccess.h"
#include "serial/portdevices.h"

#include <string>
#include <utility>
#include <vector>

namespace orvessa {

// What to tell a user whose port did not open, so that they can fix it.
// Each text goes after the line that says what failed.

// The device exists but this user may not open it.
std::string permissionAdvice(const DeviceAccess &access);

// The device exists, this user may open it, and another program holds it.
std::string busyAdvice(const std::vector<DeviceHolder> &holders);

// The device exists, this user may open it, and it was refused: held by
// another program, locked by one that ended, or left in exclusive use.
std::string refusalAdvice(const DeviceRefusal &refusal);

// The port stands for no device present. what says why ("COM 3 stands for
// no device."); then the devices present, each described, and their ports
// (0: none), as PortDevices::presentDescriptions gives them; then how to
// name the converter with the options of the program that asks.
std::string missingAdvice(int port, const std::string &what, const std::vector<std::pair<int, std::string>> &present,
                          PortNaming naming = PortNaming::Window);

// A port whose opening failed: its number, the device it stood for, and
// the port list the advice names the present devices from.
struct FailedOpening {
    int port = 0;
    std::string devicePath;
    const PortDevices &ports;
};

// Why an opening failed, as far as the advice cares.
enum class OpenProblem { Missing, Denied, Other };

// "COM 1 (/dev/ttyUSB0)".
std::string portLabel(const FailedOpening &opening);

// "Cannot open COM n (...): reason." and the advice for the kind of problem:
// the devices present for a missing one; for a denied one the access this
// user lacks or, where the user may open it, who holds the device.
std::string openFailureText(const FailedOpening &opening, OpenProblem problem, const std::string &reason);

// The device is no serial port (what says what it is instead).
std::string notASerialPortText(const FailedOpening &opening, const std::string &what);

// The port stands for no device now; gone is the device it stood for, if any.
std::string noDeviceText(int port, const SerialDevice *gone, const PortDevices &ports);

} // namespace orvessa
