#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvessa {

// What a device name led to when a port opened: every symbolic link on the
// way (which file it was and what it said) and the device at its end. A
// lost port compares it with what the name leads to now, so that it comes
// back only to the device it lost.
class DeviceIdentity {
public:
    DeviceIdentity() = default;
    // Looks at path now.
    static DeviceIdentity of(const std::string &path);

    // The device at the end of the links, or the path itself where none
    // resolves; what the port opens and locks.
    const std::string &device() const { return m_device; }
    bool exists() const { return m_exists; }
    bool throughLink() const { return !m_links.empty(); }
    // A pseudo-terminal slave, by its device number.
    bool isPseudoTerminal() const { return m_pseudoTerminal; }

    // Whether the name that gave this identity names the lost device again,
    // as now says. A link to a pseudo-terminal does only once the link was
    // made anew or points elsewhere: the kernel hands the old number to the
    // next terminal at once, so a link left behind starts to name another
    // program's terminal by itself. Any other name does as soon as what it
    // names is there again.
    bool backAs(const DeviceIdentity &now) const;

private:
    struct Link {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t changedNs = 0;
        std::string target;
        bool operator==(const Link &) const = default;
    };

    std::string m_device;
    bool m_exists = false;
    bool m_pseudoTerminal = false;
    std::vector<Link> m_links;
};

// The device a name leads to (links resolved), or the name where it leads nowhere.
std::string resolvedDevicePath(const std::string &path);

} // namespace orvessa
