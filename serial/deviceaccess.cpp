/*
 * Collects, on Linux, the facts behind a serial device that will not open: who may use its node,
 * which lock file covers it and which processes have it open. The device itself is never opened
 * here; the answers come from stat, the user and group databases, the lock folders and /proc.
 * deviceRefusal joins the lock that portLock finds with the openers found under /proc, one entry
 * per process. removeStaleLock takes a PortLock found earlier and reads its file again before
 * deleting it. On other systems every function gives an empty or false result.
 */
#include "serial/deviceaccess.h"

#include "serial/deviceidentity.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#endif

namespace orvessa {

#if defined(Q_OS_LINUX)

namespace {

std::string userName(uid_t uid)
{
    const passwd *pw = ::getpwuid(uid);
    return pw ? std::string(pw->pw_name) : std::to_string(uid);
}

std::string groupName(gid_t gid)
{
    const group *gr = ::getgrgid(gid);
    return gr ? std::string(gr->gr_name) : std::to_string(gid);
}

bool processHasGroup(gid_t gid)
{
    // The effective group is tested by itself because getgroups need not list it among the
    // supplementary groups.
    if (::getegid() == gid)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

bool userDatabaseHasGroup(gid_t gid)
{
    const passwd *pw = ::getpwuid(::geteuid());
    if (!pw)
        return false;
    // Copied out of the record first: getpwuid returns static storage that a later lookup in the
    // user database may overwrite.
    const std::string name = pw->pw_name;
    const gid_t primary = pw->pw_gid;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // 64 entries are a first try. When they are too few, getgrouplist fails but leaves the needed
    // number in count, so the second call has room; after success count is the number filled in,
    // and the vector is cut to it.
    if (::getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (::getgrouplist(name.c_str(), primary, groups.data(), &count) < 0)
            return false;
    }
    groups.resize(size_t(count));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

std::string firstLine(const std::string &file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Signal 0 delivers nothing and only checks that the process exists. EPERM also means it runs,
// under another user. The pid must be positive, since kill takes 0 and negative numbers as process
// groups.
bool isRunning(long pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The lock folders serial programs use, the one Qt picks among them first.
constexpr const char *kLockFolders[] = {"/var/lock", "/run/lock", "/var/spool/locks", "/var/spool/uucp",
                                        "/etc/locks", "/var/lock/lockdev", "/tmp", "/var/tmp"};

// Lock files hold the pid on their first line, in ASCII, often padded;
// Qt's add the program's name on the second.
PortLock readLock(const std::string &lockPath)
{
    PortLock lock;
    struct stat st {};
    if (::stat(lockPath.c_str(), &st) != 0)
        return lock;
    lock.file = lockPath;
    lock.owner = userName(st.st_uid);
    // Set before the file is opened, so each early return below reports a lock that exists but
    // names no usable process.
    lock.state = PortLock::State::Unreadable;
    std::ifstream in(lockPath);
    if (!in)
        return lock;
    std::string pidLine, program;
    std::getline(in, pidLine);
    std::getline(in, program);
    long pid = 0;
    try {
        // stol skips leading blanks and stops at the first character that is no digit, so "
        // 1234" gives 1234. An empty or non-numeric line, or a number too large for long, throws
        // and leaves the lock Unreadable.
        pid = std::stol(pidLine);
    } catch (...) {
        return lock;
    }
    if (pid <= 0)
        return lock;
    const std::string comm = firstLine("/proc/" + std::to_string(pid) + "/comm");
    // The running process's own name wins; the second line of the file serves only where /proc
    // gives none, as for a process that has ended.
    lock.holder = DeviceHolder{pid, comm.empty() ? program : comm};
    lock.state = isRunning(pid) ? PortLock::State::Held : PortLock::State::Stale;
    return lock;
}

// Builds the lock file's name from the device behind any links: "/dev/ttyUSB0" gives
// "LCK..ttyUSB0" and "/dev/pts/3" gives "LCK..pts_3". Slashes must go, as the result is a single
// file name inside a lock folder.
std::string lockName(const std::string &path)
{
    const std::string device = resolvedDevicePath(path);
    std::string name = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

// Keeps one entry per pid, in the order found. A process met again only fills in a program name
// that was empty so far.
void addHolder(std::vector<DeviceHolder> &holders, const DeviceHolder &holder)
{
    for (DeviceHolder &known : holders)
        if (known.pid == holder.pid) {
            if (known.program.empty())
                known.program = holder.program;
            return;
        }
    holders.push_back(holder);
}

bool isNumber(const char *text)
{
    if (!*text)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// The number of a pseudo-terminal slave, if device is one.
std::optional<unsigned> pseudoTerminalIndex(dev_t device)
{
    const unsigned major = ::major(device);
    if (major < 136 || major > 143)
        return std::nullopt;
    // Each major number covers 256 slaves: major 136, minor 5 is terminal 5, and major 137, minor
    // 3 is terminal 259.
    return (major - 136) * 256 + ::minor(device);
}

// Whether fd of a process is the master side of pseudo-terminal index, as
// /dev/ptmx hands them out.
bool isMasterOf(const std::string &fdPath, const std::string &fdInfoPath, unsigned index)
{
    char target[64] = {};
    // readlink adds no terminating zero; reading one byte less into the zeroed buffer keeps the
    // text terminated for strcmp.
    const ssize_t n = ::readlink(fdPath.c_str(), target, sizeof target - 1);
    if (n <= 0 || (std::strcmp(target, "/dev/ptmx") != 0 && std::strcmp(target, "/dev/pts/ptmx") != 0))
        return false;
    std::ifstream info(fdInfoPath);
    const std::string wanted = "tty-index:\t" + std::to_string(index);
    for (std::string line; std::getline(info, line);)
        if (line == wanted)
            return true;
    return false;
}

// Every process whose open files include the device node; those that hold a
// pseudo-terminal's master go to farEnds instead, whatever else they hold.
// Each container or chroot may mount a terminal folder of its own whose
// numbers repeat ours, so a pseudo-terminal is the same one only in the same
// folder; any other device is the same wherever its node lives.
void addOpeners(std::vector<DeviceHolder> &holders, std::vector<DeviceHolder> *farEnds, const struct stat &node)
{
    const dev_t device = node.st_rdev;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return;
    const std::optional<unsigned> index = pseudoTerminalIndex(device);
    while (const dirent *entry = ::readdir(proc)) {
        // Only the numeric entries of /proc are processes; the test passes over names such as
        // "self" and "..".
        if (!isNumber(entry->d_name))
            continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        DIR *fds = ::opendir((base + "/fd").c_str());
        // The fd folder of another user's process is usually closed to this one, so such a process
        // is skipped and the list may be incomplete.
        if (!fds)
            continue;
        bool holds = false;
        bool master = false;
        while (const dirent *fd = ::readdir(fds)) {
            if (!isNumber(fd->d_name))
                continue;
            const std::string fdPath = base + "/fd/" + fd->d_name;
            struct stat st {};
            if (::stat(fdPath.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
                continue;
            // stat follows the fd entry to the open file, so device numbers are compared and not
            // paths. For a pseudo-terminal the file system holding the node must match too.
            if (st.st_rdev == device && (!index || st.st_dev == node.st_dev))
                holds = true;
            else if (index && isMasterOf(fdPath, base + "/fdinfo/" + fd->d_name, *index))
                master = true;
        }
        ::closedir(fds);
        const DeviceHolder process {std::stol(entry->d_name), firstLine(base + "/comm")};
        if (master) {
            if (farEnds)
                addHolder(*farEnds, process);
        } else if (holds) {
            addHolder(holders, process);
        }
    }
    ::closedir(proc);
}

} // namespace

std::optional<DeviceAccess> deviceAccess(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    DeviceAccess access;
    access.owner = userName(st.st_uid);
    access.group = groupName(st.st_gid);
    access.mode = unsigned(st.st_mode & 07777);
    // AT_EACCESS asks for the effective user and group, the ones an open is judged by; without it
    // the real ones would be checked.
    access.mayOpen = ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
    access.inGroupNow = processHasGroup(st.st_gid);
    access.inGroupAtLogin = userDatabaseHasGroup(st.st_gid);
    return access;
}

PortLock portLock(const std::string &path)
{
    const std::string name = lockName(path);
    // The first folder with a lock file decides, whatever its state; later folders are not read
    // then.
    for (const char *folder : kLockFolders)
        if (PortLock lock = readLock(std::string(folder) + "/" + name); lock.state != PortLock::State::Free)
            return lock;
    return {};
}

bool removeStaleLock(const PortLock &lock)
{
    if (lock.state != PortLock::State::Stale)
        return false;
    const int fd = ::open(lock.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // A file that is already gone counts as success, since the caller only wants the lock out of
    // the way.
    if (fd < 0)
        return errno == ENOENT;
    // A program that holds its lock file locked is alive, whatever number
    // the file names (one in another process namespace, say).
    bool gone = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The lock passed in may be out of date, so the file is read again under the flock and
        // deleted only if it is still stale and names the same pid.
        const PortLock again = readLock(lock.file);
        gone = again.state == PortLock::State::Stale && again.holder.pid == lock.holder.pid
            && ::unlink(lock.file.c_str()) == 0;
    }
    ::close(fd);
    return gone;
}

std::string refusalStamp(const std::string &path)
{
    // A file that cannot be looked at gives "-;", so a lock file that appears or vanishes changes
    // the stamp. With no lock files, the stamp is the device path, the device's facts and eight
    // times "-;".
    const auto facts = [](const std::string &file) {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0)
            return std::string("-;");
        return std::to_string(st.st_ino) + ':' + std::to_string(st.st_rdev) + ':' + std::to_string(st.st_mode) + ':'
            + std::to_string(st.st_uid) + ':' + std::to_string(st.st_gid) + ':' + std::to_string(st.st_ctim.tv_sec)
            + '.' + std::to_string(st.st_ctim.tv_nsec) + ':' + std::to_string(st.st_mtim.tv_nsec) + ';';
    };
    const std::string device = resolvedDevicePath(path);
    std::string stamp = device + ';' + facts(device);
    const std::string name = lockName(device);
    for (const char *folder : kLockFolders)
        stamp += facts(std::string(folder) + "/" + name);
    return stamp;
}

DeviceRefusal deviceRefusal(const std::string &path, const std::string &systemReason)
{
    DeviceRefusal refusal;
    refusal.lock = portLock(path);
    // The lock's holder goes in first, so it leads the list; addOpeners then merges the same
    // process by pid instead of listing it twice.
    if (refusal.lock.state == PortLock::State::Held)
        addHolder(refusal.holders, refusal.lock.holder);
    // The system's words are compared with strerror's, so systemReason must arrive unchanged for
    // EBUSY to be recognised.
    refusal.exclusive = systemReason == std::strerror(EBUSY);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
        refusal.pseudoTerminal = pseudoTerminalIndex(st.st_rdev).has_value();
        addOpeners(refusal.holders, &refusal.farEnds, st);
    }
    return refusal;
}

#else

std::optional<DeviceAccess> deviceAccess(const std::string &)
{
    return std::nullopt;
}

PortLock portLock(const std::string &)
{
    return {};
}

bool removeStaleLock(const PortLock &)
{
    return false;
}

std::string refusalStamp(const std::string &)
{
    return {};
}

// With a free lock and no holders, refusalAdvice falls back to saying that the system does not
// tell which program it is.
DeviceRefusal deviceRefusal(const std::string &, const std::string &)
{
    return {};
}

#endif

} // namespace orvessa
