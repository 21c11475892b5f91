/*
 * Sorts out paths that cannot be opened as a serial port and says what they name instead.
 * checkDevicePath judges by stat before an opening, while whyNoSerialPort opens the device briefly
 * after one failed and passes the descriptor to whyNoSerialLine. Outside Linux nothing is ever
 * objected to.
 */
#include "serial/devicecheck.h"

#include "serial/deviceidentity.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <string_view>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvessa {

#if defined(Q_OS_LINUX)

namespace {

// Counts the characters that go into the lock's name: "/dev/ttyUSB0" counts 7, while a path
// outside /dev counts in full.
size_t lockedNameLength(std::string_view path)
{
    constexpr std::string_view kDevFolder = "/dev/";
    if (path.substr(0, kDevFolder.size()) == kDevFolder)
        path.remove_prefix(kDevFolder.size());
    return path.size();
}

} // namespace

DevicePathCheck checkDevicePath(const std::string &path)
{
    using Problem = DevicePathCheck::Problem;
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as Missing too.
    if (::stat(path.c_str(), &st) != 0) {
        // Saved at once, since later calls may change errno before strerror needs it.
        const int error = errno;
        const Problem problem = error == ENOENT || error == ENOTDIR ? Problem::Missing
            : error == ENAMETOOLONG                                 ? Problem::NameTooLong
                                                                    : Problem::Other;
        return {problem, std::strerror(error)};
    }
    if (S_ISREG(st.st_mode))
        return {Problem::NotASerialPort, "a regular file"};
    if (S_ISDIR(st.st_mode))
        return {Problem::NotASerialPort, "a folder"};
    if (S_ISFIFO(st.st_mode))
        return {Problem::NotASerialPort, "a named pipe"};
    if (S_ISSOCK(st.st_mode))
        return {Problem::NotASerialPort, "a socket"};
    if (S_ISBLK(st.st_mode))
        return {Problem::NotASerialPort, "a block device"};
    if (!S_ISCHR(st.st_mode))
        return {Problem::NotASerialPort, "no device"};
    // The lock is named after the device a link leads to, not the link.
    if (lockedNameLength(resolvedDevicePath(path)) > kLockableNameLength)
        return {Problem::NameTooLong, std::strerror(ENAMETOOLONG)};
    return {};
}

std::optional<std::string> whyNoSerialPort(const std::string &path)
{
    // Only reached for a device that failed to open as a port: one another
    // program holds, or none at all, so this opening disturbs no line.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> why = whyNoSerialLine(fd);
    ::close(fd);
    return why;
}

std::optional<std::string> whyNoSerialLine(int fd)
{
    if (::isatty(fd) != 1)
        return "a device that is no terminal";
#ifdef TIOCGPTN
    unsigned int number = 0;
    // The request for a slave's number succeeds only on a master, so success is itself the answer
    // and the number goes unused.
    if (::ioctl(fd, TIOCGPTN, &number) == 0)
        return "the master side of a pseudo-terminal";
#endif
    return std::nullopt;
}

#else

DevicePathCheck checkDevicePath(const std::string &)
{
    return {};
}

std::optional<std::string> whyNoSerialPort(const std::string &)
{
    return std::nullopt;
}

std::optional<std::string> whyNoSerialLine(int)
{
    return std::nullopt;
}

#endif

} // namespace orvessa
