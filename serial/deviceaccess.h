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

// The lock file of a device in the lock folders, as serial programs leave
// it: the holder's process number on the first line.
struct PortLock {
    enum class State {
        Free,       // no lock file
        Held,       // by a process that runs
        Stale,      // left by a process that no longer runs
        Unreadable, // this user may not read it, or it makes no sense
    };
    State state = State::Free;
    std::string file;  // the lock file; empty when Free
    std::string owner; // the user the file belongs to
    DeviceHolder holder; // Held and Stale: the process it names
};

// Why a device that exists and that this user may open was refused.
struct DeviceRefusal {
    PortLock lock;
    // Other programs that have it open; never the program at the far end
    // of a pseudo-terminal, which holds the other side and not the port.
    std::vector<DeviceHolder> holders;
    // A pseudo-terminal's far end, where this user may see it.
    std::vector<DeviceHolder> farEnds;
    bool pseudoTerminal = false;
    bool exclusive = false; // refused as in exclusive use (EBUSY)
};

// Empty where the system cannot tell (no such file, not Linux).
std::optional<DeviceAccess> deviceAccess(const std::string &path);

// The lock file of the device path leads to.
PortLock portLock(const std::string &path);
// Removes a stale lock where the system lets this user, as a lock file's
// own rules allow: only while no process keeps it locked. True once it is gone.
bool removeStaleLock(const PortLock &lock);

// What an opening's refusal can depend on that a look can see cheaply:
// the device's node (owner, group, mode, which device) and its lock files.
// While it stays the same, an opening refused before is refused again,
// unless it was refused for a reason no file shows (exclusive use).
std::string refusalStamp(const std::string &path);

// What is known of a refusal; systemReason is the system's words for it.
DeviceRefusal deviceRefusal(const std::string &path, const std::string &systemReason);

} // namespace orvessa
