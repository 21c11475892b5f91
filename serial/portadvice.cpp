/*
 * Turns a failed opening into text for the user: what went wrong, and what to do about it.
 * openFailureText picks the advice by the kind of problem: a missing device gets the list of
 * devices present, a denied one gets either permission advice or an account of who holds it.
 * notASerialPortText and noDeviceText share that list through missingAdvice. The facts come from
 * deviceAccess, deviceRefusal and the PortDevices passed along; the functions here only choose and
 * join words.
 */
#include "serial/portadvice.h"

#include <cstdio>

namespace orvessa {

namespace {

std::string octal(unsigned mode)
{
    char text[8];
    // The mask leaves at most four octal digits, so the text fits with its terminating zero: mode
    // 0660 gives "0660".
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

// Gives for example "minicom (process 812), a program (process 90)", the second being one whose
// name is unknown. An empty list gives an empty text.
std::string processNames(const std::vector<DeviceHolder> &processes)
{
    std::string who;
    for (const DeviceHolder &process : processes) {
        if (!who.empty())
            who += ", ";
        who += (process.program.empty() ? "a program" : process.program) + " (process "
            + std::to_string(process.pid) + ")";
    }
    return who;
}

} // namespace

std::string permissionAdvice(const DeviceAccess &access)
{
    std::string text = "The device belongs to user " + access.owner + " and group " + access.group + " (mode "
        + octal(access.mode) + ").";
    // Both bits are needed, as a serial port is opened for reading and writing: 0660 passes, while
    // 0640 leaves only 040 and does not.
    const bool groupMayUse = (access.mode & 060) == 060;
    if (!groupMayUse || access.inGroupNow)
        return text + " Only its owner " + access.owner + " may open it, so joining the group " + access.group
            + " does not help: ask whoever set the device up to let the group read and write it.";
    // The user database already lists the group but this process lacks it: groups are handed out
    // at login, so running usermod again would change nothing.
    if (access.inGroupAtLogin)
        return text + " This user is in the group " + access.group
            + " already, but the group counts only from the next login: log out and log in again.";
    return text + " Members of the group " + access.group + " may open it. Add this user to the group with\n\n"
        + "    sudo usermod -aG " + access.group + " $USER\n\n"
        + "and log out and log in again: the new group counts only from the next login.";
}

std::string busyAdvice(const std::vector<DeviceHolder> &holders)
{
    if (holders.empty())
        return "Another program holds the device; the system does not tell which. Close it there and open again.";
    return "Another program holds the device: " + processNames(holders) + ". Close it there and open again.";
}

// Goes from the surest cause to the vaguest: a known process, a lock file left behind, exclusive
// use, and last a holder nobody can name. A lock in state Held needs no branch, because
// deviceRefusal puts its process among the holders.
std::string refusalAdvice(const DeviceRefusal &refusal)
{
    const PortLock &lock = refusal.lock;
    if (!refusal.holders.empty())
        return busyAdvice(refusal.holders);
    if (lock.state == PortLock::State::Stale)
        return "The device is locked by the lock file " + lock.file + " (owner " + lock.owner + "), left by process "
            + std::to_string(lock.holder.pid) + (lock.holder.program.empty() ? "" : " (" + lock.holder.program + ")")
            + ", which no longer runs; this user may not remove it. Remove it with\n\n    sudo rm " + lock.file
            + "\n\nand open again.";
    if (lock.state == PortLock::State::Unreadable)
        return "The device is locked by the lock file " + lock.file + " (owner " + lock.owner
            + "), which this user may not read, so the program that holds it is unknown. If no program uses the "
              "device, remove it with\n\n    sudo rm "
            + lock.file + "\n\nand open again.";
    if (refusal.exclusive) {
        std::string text = "No running program holds the device, but it is still set for exclusive use by a "
                           "program that ended without closing it.";
        if (!refusal.pseudoTerminal)
            return text + " Unplug the device and plug it in again.";
        // The sentence is left open so that the programs at the far end can follow after a colon;
        // the full stop comes last in either case.
        text += " On a pseudo-terminal only restarting the program at its other end clears that";
        if (!refusal.farEnds.empty())
            text += ": " + processNames(refusal.farEnds);
        return text + ".";
    }
    return busyAdvice({});
}

// Continues the sentence in what with the devices present and the ways to name one. Port numbers
// and the variable appear only in the wording for the main program; the recorder's wording leaves
// port unused.
std::string missingAdvice(int port, const std::string &what, const std::vector<std::pair<int, std::string>> &present,
                          PortNaming naming)
{
    const bool recorder = naming == PortNaming::Recorder;
    std::string text = what;
    if (present.empty()) {
        // No full stop here or after the list: each return below carries the sentence on with a
        // comma or a colon.
        text += recorder ? " No serial device is present: plug the converter in and record again"
                         : " No serial device is present: plug the converter in and open again";
    } else {
        text += " Serial devices present:";
        for (const auto &[entry, description] : present)
            text += "\n    " + (entry ? "COM " + std::to_string(entry) : std::string("no entry")) + ": " + description;
        text += recorder ? "\nName the converter by its port or its device" : "\nChoose the entry of the converter";
    }
    // The commands on lines of their own, where their blanks cannot run into the sentence.
    if (recorder) {
        // No list to choose from and no --port: --device takes a port or a device.
        if (present.empty())
            return text + ", or name its device with\n\n    orvessa-record --device DEVICE";
        return text + ":\n\n    orvessa-record --device COMn\n    orvessa-record --device DEVICE";
    }
    const std::string n = std::to_string(port);
    return text + ", or name the device for COM " + n + " with\n\n    orvessa --port " + n
        + "=DEVICE\n\nor the variable ORVESSA_COM" + n + ".";
}

std::string portLabel(const FailedOpening &opening)
{
    return "COM " + std::to_string(opening.port) + " (" + opening.devicePath + ")";
}

// The first line always states the port and the reason. reason should be the system's own words,
// because deviceRefusal compares it with the text for EBUSY to detect exclusive use.
std::string openFailureText(const FailedOpening &opening, OpenProblem problem, const std::string &reason)
{
    const std::string text = "Cannot open " + portLabel(opening) + ": " + reason + ".\n";
    switch (problem) {
    case OpenProblem::Missing: {
        const std::string source = opening.ports.overrideSource(opening.port);
        // An empty source means that no override chose the device, so the text names none;
        // otherwise it says which setting points to the absent device.
        const std::string what = source.empty()             ? "The device is not there."
                                 : source == "--device" ? "The device given to --device is not there."
                                                        : "The device " + source + " names is not there.";
        return text + missingAdvice(opening.port, what, opening.ports.presentDescriptions(), opening.ports.naming());
    }
    case OpenProblem::Denied:
        // A device locked by another program, one opened for exclusive use
        // and one this user may not open are all reported alike.
        if (const auto access = deviceAccess(opening.devicePath); access && !access->mayOpen)
            return text + permissionAdvice(*access);
        return text + refusalAdvice(deviceRefusal(opening.devicePath, reason));
    case OpenProblem::Other:
        break;
    }
    return text;
}

std::string notASerialPortText(const FailedOpening &opening, const std::string &what)
{
    return "Cannot open " + portLabel(opening) + ": " + opening.devicePath + " is not a serial port (" + what
        + ").\n"
        + missingAdvice(opening.port, "It cannot be the converter.", opening.ports.presentDescriptions(),
                        opening.ports.naming());
}

// A null gone means that the port has no device at all; otherwise the text describes the unplugged
// one. For port 3 and no device it starts "Cannot open COM 3: it stands for no device."
std::string noDeviceText(int port, const SerialDevice *gone, const PortDevices &ports)
{
    return "Cannot open COM " + std::to_string(port) + ": "
        + missingAdvice(port,
                        gone ? "its device " + describeDevice(*gone) + " is unplugged."
                             : std::string("it stands for no device."),
                        ports.presentDescriptions(), ports.naming());
}

} // namespace orvessa
