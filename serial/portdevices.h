#pragma once

#include "common/portnumbers.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

// One serial device the system offers.
struct SerialDevice {
    std::string path;         // what is opened, "/dev/ttyUSB0"
    std::string byId;         // its name under /dev/serial/by-id; empty when the system gives none
    std::string product;      // empty where unknown
    std::string maker;
    std::string serialNumber;
    bool converter = false;   // plugged in over USB (ttyUSB, ttyACM); the rest are UARTs
    bool placeholder = false; // a UART line the kernel keeps with no hardware behind it

    // What tells this device from every other across runs and replugging.
    std::string stableKey() const;
    // Whether other is this device, plugged in again perhaps under another
    // path: the same name under /dev/serial/by-id where both have one, else
    // the same serial number where both have one, else the same path.
    bool isSameDevice(const SerialDevice &other) const;
    bool operator==(const SerialDevice &) const = default;
};

// The serial devices the system lists now, placeholders included.
std::vector<SerialDevice> systemSerialDevices();

// The value of the process's environment variable name; empty when unset.
std::string systemEnvironment(const std::string &name);
// A few facts of the folders where serial devices and their names appear,
// which change whenever one comes or goes: far cheaper to read than the list.
std::string systemDevicesStamp();

// Devices named for ports explicitly, by port number (the --port option).
using PortOverrides = std::map<int, std::string>;

// The program whose command line named the devices, so that what is said of
// them speaks of its own option: the window's --port N=DEVICE, or the
// recorder's --device DEVICE, which names port 1.
enum class PortNaming : uint8_t { Window, Recorder };

// Which device each of the ports 1 to 16 stands for. A device named for a
// port wins: first the command line's, then the environment variable
// ORVESSA_COM<n>. The other ports stand for the devices present, converters
// first, then the UARTs that really exist, each group in the order of its stable key, so the same devices get
// the same ports every run. Within a run a port keeps the device it was
// given while that is unplugged, and a device plugged in later takes the
// first port that has never had one; so finding new devices never changes
// what a port, open or not, stands for.
class PortDevices {
public:
    using Listing = std::function<std::vector<SerialDevice>()>;

    // Without a listing, the system's.
    // A variable's value, empty when it is not set.
    using Environment = std::function<std::string(const std::string &name)>;

    explicit PortDevices(PortOverrides overrides = {}, Listing listing = {},
                         Environment environment = systemEnvironment);

    // Whose options the overrides came from; the window's until told.
    void setNaming(PortNaming naming) { m_naming = naming; }
    PortNaming naming() const { return m_naming; }

    // Names path for port from now on, over every other name for it, as a
    // path typed into the port list does.
    void nameDevice(int port, const std::string &path);

    // Looks for the devices present again. Until the first call no port
    // stands for a found device.
    void refresh();
    // The same, but for the system's listing only when a device came or
    // went since the last look; for waiting, four times a second.
    void refreshIfChanged();

    // The device port stands for; empty when none.
    std::string devicePath(int port) const;
    // The device found for port, also while it is unplugged, if any.
    const SerialDevice *discovered(int port) const;
    bool isPresent(int port) const;
    // Whether a device is there for port now: one found, or one named that exists.
    bool hasDevice(int port) const;
    // Where an explicit name for port comes from ("--port 1", "--device",
    // "ORVESSA_COM1"); empty when none.
    std::string overrideSource(int port) const;

    // The tooltip of the port's list entry.
    std::string description(int port) const;
    // Every device present, with the port it stands for (0: none), by port.
    std::vector<std::pair<int, SerialDevice>> present() const;
    // The same described, with the devices named for a port that are there
    // though the system does not list them (a pseudo-terminal), by port.
    std::vector<std::pair<int, std::string>> presentDescriptions() const;

private:
    struct Slot {
        std::optional<SerialDevice> device; // kept while unplugged
        bool present = false;
    };

    struct Named {
        std::string path;
        std::string source;
    };
    std::optional<Named> named(int port) const;
    std::optional<std::string> overridePath(int port) const;
    Slot &slot(int port) { return m_slots[size_t(port - 1)]; }
    const Slot &slot(int port) const { return m_slots[size_t(port - 1)]; }

    PortOverrides m_overrides;
    PortNaming m_naming = PortNaming::Window;
    PortOverrides m_typed;
    Listing m_listing;
    Environment m_environment;
    std::function<std::string()> m_stamp; // empty: every look may find a change
    std::string m_stampAtRefresh;
    bool m_refreshed = false;
    std::array<Slot, kPortCount> m_slots{};
    std::vector<SerialDevice> m_present; // in the order ports are given
};

// What is known of a device: "FT232R USB UART by FTDI, serial number A1";
// "UART" or "USB serial converter" where the system tells nothing more.
std::string deviceDetails(const SerialDevice &device);
// "/dev/ttyUSB0 (FT232R USB UART by FTDI, serial number A1)".
std::string describeDevice(const SerialDevice &device);

} // namespace orvessa
