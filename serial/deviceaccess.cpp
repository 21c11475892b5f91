/*
 * Tells who may open a device file and which processes hold it, from the user database, lock files
 * and /proc. deviceAccess reads owner, group and mode with one stat, then asks separately about
 * this process and about the user's next login. deviceHolders gathers pids from the lock files
 * first and then from the open descriptors in /proc, and addHolder merges the two into one entry
 * per process. On systems other than Linux both answer with nothing.
 */
#include "serial/deviceaccess.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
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
    // The effective group is tested by itself because getgroups need not list it.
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
    // Copied out because pw points to storage that a later lookup in the user database may
    // overwrite.
    const std::string name = pw->pw_name;
    const gid_t primary = pw->pw_gid;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the array is too small, the call returns -1 and puts the number it needs into count. A
    // user in 80 groups thus fails with 64 places, and the second call gets 80.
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

bool isRunning(long pid)
{
    // Signal 0 sends nothing and only tests that the process exists; EPERM means it does but
    // belongs to someone else. Zero and negative pids are shut out because kill takes them as
    // process groups.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The lock folders serial programs use, the one Qt picks among them first.
constexpr const char *kLockFolders[] = {"/var/lock", "/run/lock", "/var/spool/locks", "/var/spool/uucp",
                                        "/etc/locks", "/var/lock/lockdev", "/tmp", "/var/tmp"};

// Lock files hold the pid on their first line, in ASCII, often padded;
// Qt's add the program's name on the second.
std::optional<DeviceHolder> lockFileHolder(const std::string &lockPath)
{
    std::ifstream in(lockPath);
    if (!in)
        return std::nullopt;
    std::string pidLine, program;
    std::getline(in, pidLine);
    std::getline(in, program);
    long pid = 0;
    try {
        // stol skips leading blanks, so "      1234" gives 1234. It throws on an empty line, on
        // text or on a number too large, and such a file names no holder.
        pid = std::stol(pidLine);
    } catch (...) {
        return std::nullopt;
    }
    // A lock file can outlast the program that made it, so a pid that no longer runs does not
    // count.
    if (!isRunning(pid))
        return std::nullopt;
    const std::string comm = firstLine("/proc/" + std::to_string(pid) + "/comm");
    return DeviceHolder{pid, comm.empty() ? program : comm};
}

std::string lockName(const std::string &path)
{
    // "/dev/ttyUSB0" becomes "LCK..ttyUSB0" and "/dev/serial/by-id/x" becomes
    // "LCK..serial_by-id_x". A slash left in would name a file in a subfolder.
    std::string name = path.rfind("/dev/", 0) == 0 ? path.substr(5) : path;
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

void addHolder(std::vector<DeviceHolder> &holders, const DeviceHolder &holder)
{
    // The same process can turn up through several lock folders and again in /proc. It keeps its
    // first entry, and a later sighting only fills in a missing name.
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

// Every process whose open files include the device.
void addOpeners(std::vector<DeviceHolder> &holders, dev_t device)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return;
    while (const dirent *entry = ::readdir(proc)) {
        // Folders named by digits alone are processes; the other entries of /proc are skipped.
        if (!isNumber(entry->d_name))
            continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        // Fails for processes whose descriptors this user may not list, and for those that ended
        // in the meantime.
        DIR *fds = ::opendir((base + "/fd").c_str());
        if (!fds)
            continue;
        bool holds = false;
        while (const dirent *fd = ::readdir(fds)) {
            struct stat st {};
            // stat follows the descriptor's link to the open file itself. Comparing device numbers
            // finds the holder under whatever name it opened the device.
            if (isNumber(fd->d_name) && ::stat((base + "/fd/" + fd->d_name).c_str(), &st) == 0
                && S_ISCHR(st.st_mode) && st.st_rdev == device) {
                holds = true;
                break;
            }
        }
        ::closedir(fds);
        if (holds)
            addHolder(holders, DeviceHolder{std::stol(entry->d_name), firstLine(base + "/comm")});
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
    // Drops the file type bits: 020660 for a character device becomes 0660.
    access.mode = unsigned(st.st_mode & 07777);
    // AT_EACCESS asks with the effective user and group, the ones an open would be judged by.
    access.mayOpen = ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
    access.inGroupNow = processHasGroup(st.st_gid);
    access.inGroupAtLogin = userDatabaseHasGroup(st.st_gid);
    return access;
}

std::vector<DeviceHolder> deviceHolders(const std::string &path)
{
    std::vector<DeviceHolder> holders;
    const std::string name = lockName(path);
    for (const char *folder : kLockFolders)
        if (const auto holder = lockFileHolder(std::string(folder) + "/" + name))
            addHolder(holders, *holder);
    struct stat st {};
    // Lock files are looked up even when the path is gone, but without a character device there is
    // no device number to search for.
    if (::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
        addOpeners(holders, st.st_rdev);
    return holders;
}

#else

std::optional<DeviceAccess> deviceAccess(const std::string &)
{
    return std::nullopt;
}

std::vector<DeviceHolder> deviceHolders(const std::string &)
{
    return {};
}

#endif

} // namespace orvessa
