#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvessa {

// Who may open a device file, as its owner, group and mode tell, and where
// this process stands.
struct DeviceAccess {
    std::string owner;           // user name, or the number where it has none
    std::string group;           // group name, or the number where it has none
    unsigned mode = 0;           // permission bits, 0660
    bool mayOpen = false;        // this process may read and write it
    bool inGroupNow = false;     // this process has the device's group
    bool inGroupAtLogin = false; // the user database puts this user in it (counts from the next login)
};

// A process that holds a device open.
struct DeviceHolder {
    long pid = 0;
    std::string program; // its name; empty where the system does not tell
    bool operator==(const DeviceHolder &) const = default;
};

// Empty where the system cannot tell (no such file, not Linux).
std::optional<DeviceAccess> deviceAccess(const std::string &path);

// The processes that hold path, as its lock file (LCK..name in the lock
// folders) and /proc tell; only those this user may see.
std::vector<DeviceHolder> deviceHolders(const std::string &path);

} // namespace orvessa
