/*
 * Records what a device name leads to, link by link, so that a later look can tell whether the
 * lost device is back. DeviceIdentity::of takes the snapshot; backAs compares the one kept from
 * the opening with a fresh one.
 */
#include "serial/deviceidentity.h"

#include <QtGlobal>

#include <filesystem>

#if defined(Q_OS_LINUX)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace orvessa {

namespace {

// A chain longer than this is a loop, as the system counts it.
constexpr int kMaxLinks = 40;

#if defined(Q_OS_LINUX)
bool isPseudoTerminalSlave(dev_t device)
{
    // The major numbers the kernel gives the slaves of /dev/ptmx.
    const unsigned major = ::major(device);
    return major >= 136 && major <= 143;
}

std::string readLink(const std::string &path)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return {};
        // A completely filled buffer may hold a cut-off target, so only a shorter result is
        // accepted; otherwise the buffer doubles, from 256 to 512 and on, and the link is read
        // again.
        if (size_t(n) < target.size()) {
            target.resize(size_t(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}
#endif

} // namespace

std::string resolvedDevicePath(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

DeviceIdentity DeviceIdentity::of(const std::string &path)
{
    DeviceIdentity identity;
    identity.m_device = resolvedDevicePath(path);
#if defined(Q_OS_LINUX)
    std::filesystem::path step = path;
    for (int n = 0; n < kMaxLinks; ++n) {
        struct stat st {};
        if (::lstat(step.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        Link link;
        link.device = uint64_t(st.st_dev);
        link.inode = uint64_t(st.st_ino);
        link.changedNs = int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
        link.target = readLink(step.string());
        identity.m_links.push_back(link);
        const std::filesystem::path target = link.target;
        // A relative target counts from the folder of the link: "/dev/serial/by-id/x" saying
        // "../../ttyUSB0" leads to "/dev/serial/by-id/../../ttyUSB0".
        step = target.is_absolute() ? target : step.parent_path() / target;
    }
    struct stat st {};
    identity.m_exists = ::stat(path.c_str(), &st) == 0;
    identity.m_pseudoTerminal = identity.m_exists && S_ISCHR(st.st_mode) && isPseudoTerminalSlave(st.st_rdev);
#else
    std::error_code error;
    identity.m_exists = std::filesystem::exists(path, error);
#endif
    return identity;
}

bool DeviceIdentity::backAs(const DeviceIdentity &now) const
{
    if (!now.m_exists)
        return false;
    // The links compare by inode and change time as well as by target, so a link made anew with
    // the same text still counts as a change.
    if (m_pseudoTerminal && throughLink())
        return now.m_links != m_links;
    return true;
}

} // namespace orvessa
