/*
 * Keeps the link between port numbers and serial devices steady while devices come and go.
 * refresh() takes the listing, sorts it and fills one slot per port; the queries then read those
 * slots and the list kept in m_present. A name given for a port is looked for before its slot and
 * hides whatever the slot holds. Found devices appear only after a refresh, while names are worked
 * out anew at each call. Paths are compared after resolvedDevicePath(), not as they were spelled.
 */
#include "serial/portdevices.h"

#include "serial/devicecheck.h"
#include "serial/deviceidentity.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

namespace orvessa {

namespace {

// "ttyUSB2" before "ttyUSB10": runs of digits compare as numbers.
bool naturalLess(const std::string &a, const std::string &b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit((unsigned char)a[i]) && std::isdigit((unsigned char)b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit((unsigned char)a[ie]))
                ++ie;
            while (je < b.size() && std::isdigit((unsigned char)b[je]))
                ++je;
            const std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            // Leading zeros are dropped and the longer rest is the larger number, so no run is too
            // long to compare: "2" comes before "10" because one digit is fewer than two. A run of
            // only zeros becomes empty and sorts before every other number.
            const size_t za = na.find_first_not_of('0'), zb = nb.find_first_not_of('0');
            const std::string va = za == std::string::npos ? "" : na.substr(za);
            const std::string vb = zb == std::string::npos ? "" : nb.substr(zb);
            if (va.size() != vb.size())
                return va.size() < vb.size();
            if (va != vb)
                return va < vb;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // At least one name is used up here, so a name that begins the other comes first. "ttyS01" and
    // "ttyS1" tie, and the stable sort leaves them as listed.
    return a.size() - i < b.size() - j;
}

// Converters first; within each group the devices the system names by id,
// then the others; each in the natural order of its key.
bool portOrderLess(const SerialDevice &a, const SerialDevice &b)
{
    if (a.converter != b.converter)
        return a.converter;
    if (a.byId.empty() != b.byId.empty())
        return !a.byId.empty();
    return naturalLess(a.stableKey(), b.stableKey());
}

bool validPort(int port)
{
    return port >= 1 && port <= kPortCount;
}

} // namespace

std::string SerialDevice::stableKey() const
{
    return byId.empty() ? path : byId;
}

bool SerialDevice::isSameDevice(const SerialDevice &other) const
{
    if (!byId.empty() && !other.byId.empty())
        return byId == other.byId;
    // udev adds the by-id name a moment after the device appears; the
    // serial number comes with the device itself.
    if (!serialNumber.empty() && !other.serialNumber.empty())
        return serialNumber == other.serialNumber;
    // Reached when at least one side lacks a by-id name and at least one lacks a serial number.
    // Another device that turns up under the same path then counts as the same one.
    return path == other.path;
}

std::string deviceDetails(const SerialDevice &device)
{
    std::string text = !device.product.empty() ? device.product : device.converter ? "USB serial converter" : "UART";
    if (!device.maker.empty())
        text += " by " + device.maker;
    if (!device.serialNumber.empty())
        text += ", serial number " + device.serialNumber;
    return text;
}

std::string describeDevice(const SerialDevice &device)
{
    return device.path + " (" + deviceDetails(device) + ")";
}

std::string systemEnvironment(const std::string &name)
{
    return qEnvironmentVariable(name.c_str()).toStdString();
}

PortDevices::PortDevices(PortOverrides overrides, Listing listing, Environment environment)
    : m_overrides(std::move(overrides)), m_listing(std::move(listing)), m_environment(std::move(environment))
{
    // A listing passed in gets no stamp, so refreshIfChanged() then looks again on every call.
    if (!m_listing) {
        m_listing = systemSerialDevices;
        m_stamp = systemDevicesStamp;
    }
}

void PortDevices::refreshIfChanged()
{
    // m_refreshed makes the first call look even if the stamp equals the still empty
    // m_stampAtRefresh.
    if (m_refreshed && m_stamp && m_stamp() == m_stampAtRefresh)
        return;
    refresh();
}

void PortDevices::nameDevice(int port, const std::string &path)
{
    if (validPort(port))
        m_typed[port] = path;
}

std::optional<PortDevices::Named> PortDevices::named(int port) const
{
    // A typed path counts even when it is empty, while an empty option or variable lets the search
    // go on. For port 3 the order is the typed path, the option, then ORVESSA_COM3.
    if (const auto typed = m_typed.find(port); typed != m_typed.end())
        return Named{typed->second, "typing it in"};
    if (const auto option = m_overrides.find(port); option != m_overrides.end() && !option->second.empty())
        return Named{option->second, m_naming == PortNaming::Recorder ? "--device" : "--port " + std::to_string(port)};
    const std::string variable = "ORVESSA_COM" + std::to_string(port);
    if (std::string chosen = m_environment(variable); !chosen.empty())
        return Named{std::move(chosen), variable};
    return std::nullopt;
}

std::optional<std::string> PortDevices::overridePath(int port) const
{
    if (const auto name = named(port))
        return name->path;
    return std::nullopt;
}

std::string PortDevices::overrideSource(int port) const
{
    const auto name = named(port);
    return name ? name->source : std::string();
}

void PortDevices::refresh()
{
    // Taken before the listing: a device that comes meanwhile is looked for again.
    if (m_stamp)
        m_stampAtRefresh = m_stamp();
    m_refreshed = true;
    std::vector<SerialDevice> devices = m_listing();
    // Placeholders go before ports are given out, or lines without hardware would use ports up.
    std::erase_if(devices, [](const SerialDevice &device) { return device.placeholder; });
    std::stable_sort(devices.begin(), devices.end(), portOrderLess);

    // Devices named for a port are left out of the placing below, so that they do not take a
    // second port as well.
    std::set<std::string> named;
    for (int port = 1; port <= kPortCount; ++port)
        if (const auto path = overridePath(port))
            named.insert(resolvedDevicePath(*path));

    // Only the flag is cleared. The device remembered in the slot is what lets one that is plugged
    // in again find its old port.
    for (Slot &s : m_slots)
        s.present = false;
    // These point into devices, which must stay unchanged until the last of them has been copied
    // into a slot.
    std::vector<const SerialDevice *> unplaced;
    for (const SerialDevice &device : devices) {
        if (named.count(resolvedDevicePath(device.path)))
            continue;
        bool placed = false;
        for (int port = 1; port <= kPortCount && !placed; ++port) {
            Slot &s = slot(port);
            // Testing s.present keeps two listed devices that count as the same one from sharing a
            // slot.
            if (!overridePath(port) && !s.present && s.device && s.device->isSameDevice(device)) {
                s.device = device;
                s.present = true;
                placed = true;
            }
        }
        if (!placed)
            unplaced.push_back(&device);
    }
    // A new device takes a port that never had one; only when none is left,
    // the port of a device that is gone.
    for (const bool reuse : {false, true}) {
        // Say COM 1 is unplugged, COM 2 is in use and COM 3 was never used: a new device gets COM
        // 3 in the first pass. Once no such port is left, the second pass gives it COM 1, and the
        // device remembered there is forgotten. Devices still left after both passes have no port,
        // and present() reports them under 0.
        for (auto it = unplaced.begin(); it != unplaced.end();) {
            int free = 0;
            for (int port = 1; port <= kPortCount && !free; ++port) {
                const Slot &s = slot(port);
                if (!overridePath(port) && !s.present && (reuse || !s.device))
                    free = port;
            }
            if (!free)
                break;
            slot(free).device = **it;
            slot(free).present = true;
            it = unplaced.erase(it);
        }
    }
    m_present = std::move(devices);
}

std::string PortDevices::devicePath(int port) const
{
    if (const auto path = overridePath(port))
        return *path;
    if (!validPort(port))
        return {};
    return isPresent(port) ? slot(port).device->path : std::string();
}

const SerialDevice *PortDevices::discovered(int port) const
{
    if (!validPort(port) || overridePath(port) || !slot(port).device)
        return nullptr;
    // The pointer leads into the slot, where a later refresh() may put another device, so callers
    // should not keep it.
    return &*slot(port).device;
}

bool PortDevices::isPresent(int port) const
{
    // discovered() must come first: it checks the range before slot() indexes the array.
    return discovered(port) && slot(port).present;
}

bool PortDevices::hasDevice(int port) const
{
    // A named device is checked at each call; a found one is only as current as the last
    // refresh().
    if (const auto path = overridePath(port))
        return checkDevicePath(*path).problem == DevicePathCheck::Problem::None;
    return isPresent(port);
}

std::string PortDevices::description(int port) const
{
    if (const auto path = overridePath(port)) {
        const std::string canonical = resolvedDevicePath(*path);
        // A named path that matches a listed device borrows its details; one the system does not
        // list, such as a pseudo-terminal, gets only the path and the source of its name.
        for (const SerialDevice &device : m_present)
            if (resolvedDevicePath(device.path) == canonical)
                return *path + " (" + deviceDetails(device) + ", named by " + overrideSource(port) + ")";
        return *path + " (named by " + overrideSource(port) + ")";
    }
    const SerialDevice *device = discovered(port);
    if (!device)
        return "no device";
    if (!isPresent(port))
        return "no device: " + describeDevice(*device) + " is unplugged";
    return describeDevice(*device);
}

std::vector<std::pair<int, SerialDevice>> PortDevices::present() const
{
    std::vector<std::pair<int, SerialDevice>> out;
    for (const SerialDevice &device : m_present) {
        int port = 0;
        const std::string canonical = resolvedDevicePath(device.path);
        // The search stops at the first match, so a device named for both COM 2 and COM 5 is
        // reported under COM 2 alone.
        for (int n = 1; n <= kPortCount && !port; ++n) {
            if (const auto path = overridePath(n))
                port = resolvedDevicePath(*path) == canonical ? n : 0;
            else if (isPresent(n) && slot(n).device->isSameDevice(device))
                port = n;
        }
        out.emplace_back(port, device);
    }
    // Port 0 counts as one past the last port, which puts devices without a port at the end.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        return (a.first ? a.first : kPortCount + 1) < (b.first ? b.first : kPortCount + 1);
    });
    return out;
}

std::vector<std::pair<int, std::string>> PortDevices::presentDescriptions() const
{
    std::vector<std::pair<int, std::string>> out;
    std::set<std::string> listed;
    for (const auto &[port, device] : present()) {
        listed.insert(resolvedDevicePath(device.path));
        out.emplace_back(port, port ? description(port) : describeDevice(device));
    }
    for (int port = 1; port <= kPortCount; ++port) {
        const auto path = overridePath(port);
        // The listed set keeps a device already described above from appearing again under a
        // second name.
        if (path && !listed.count(resolvedDevicePath(*path)) && checkDevicePath(*path).problem == DevicePathCheck::Problem::None)
            out.emplace_back(port, description(port));
    }
    // The entries just added stand behind those of port 0: ports 2, 0, 1 become 1, 2, 0.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        return (a.first ? a.first : kPortCount + 1) < (b.first ? b.first : kPortCount + 1);
    });
    return out;
}

} // namespace orvessa
