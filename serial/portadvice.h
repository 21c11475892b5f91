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
// (0: none), as PortDevices::presentDescriptions gives them.
std::string missingAdvice(int port, const std::string &what, const std::vector<std::pair<int, std::string>> &present);

} // namespace orvessa
