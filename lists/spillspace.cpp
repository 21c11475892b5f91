/*
 * Keeps list blocks in unnamed files and counts their bytes against a quota and the disk's free
 * space. A SpillSpace hands out SpillFiles that share its Account; an append reserves its bytes
 * there before writing, and the file's destructor gives them back. Because files may be dropped on
 * other threads, the counters are atomic, while the folder and limits are set once in the
 * constructor and only read afterwards. PageBuffer stands apart and supplies memory for blocks.
 */
#include "lists/spillspace.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace orvessa {

namespace {

std::optional<uint64_t> fileSystemFreeBytes(const QString &folder)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
}

std::string sizeText(uint64_t bytes)
{
    constexpr uint64_t kMega = 1000 * 1000;
    // Whole megabytes, rounded down: 2999999 bytes read "2 MB", while 999999 are still given in
    // bytes.
    return bytes >= kMega ? std::to_string(bytes / kMega) + " MB" : std::to_string(bytes) + " bytes";
}

std::string systemReason(int error)
{
    return qt_error_string(error).toStdString();
}

} // namespace

struct SpillSpace::Account {
    QString folder;
    SpillLimits limits;
    std::atomic<uint64_t> used{0};
    std::atomic<uint64_t> releases{0};

    std::string folderText() const { return QDir::toNativeSeparators(folder).toStdString(); }

    // Counts the bytes as used before they are written, so that threads appending at once cannot
    // pass the quota together; on failure the count is left without them.
    Status reserve(uint64_t bytes)
    {
        uint64_t before = used.load();
        do {
            // Testing bytes against the quota first keeps the subtraction from wrapping below
            // zero. When another thread changed the count, the failed exchange reloads `before`
            // and the test runs again.
            if (bytes > limits.quotaBytes || before > limits.quotaBytes - bytes)
                return Failure{"the lists may keep no more than " + sizeText(limits.quotaBytes) + " in " + folderText()};
        } while (!used.compare_exchange_weak(before, before + bytes));
        // What the lists hold must still fit beside them when List2 is saved
        // onto the same disk, so they leave as much free as they fill.
        const std::optional<uint64_t> free = limits.freeBytes(folder);
        // With 300 MB used and 1 MB to add, 302 MB must be free: 1 for the block and 301 to match
        // what the lists then hold. When the free space is unknown, only the quota applies.
        if (free && (*free < bytes || *free - bytes < before + bytes)) {
            used -= bytes;
            return Failure{"the disk of " + folderText() + " keeps its free space for saving the lists"};
        }
        return {};
    }

    void unreserve(uint64_t bytes) { used -= bytes; }

    // For a file that is gone, unlike unreserve(), which takes back a failed append. The bytes go
    // first, so whoever sees the new count of releases also finds them subtracted.
    void release(uint64_t bytes)
    {
        used -= bytes;
        ++releases;
    }
};

SpillSpace::SpillSpace(const QString &folder, SpillLimits limits) : m_account(std::make_shared<Account>())
{
    m_account->folder = folder;
    // reserve() calls this function without checking it, so it must be set before the limits are
    // stored.
    if (!limits.freeBytes)
        limits.freeBytes = fileSystemFreeBytes;
    if (limits.blockBytes < 64)
        limits.blockBytes = 64;
    m_account->limits = std::move(limits);
}

QString SpillSpace::userCacheFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache))
        return cache;
    return QDir::tempPath();
}

const QString &SpillSpace::folder() const
{
    return m_account->folder;
}

size_t SpillSpace::blockBytes() const
{
    return m_account->limits.blockBytes;
}

uint64_t SpillSpace::usedBytes() const
{
    return m_account->used.load();
}

uint64_t SpillSpace::releases() const
{
    return m_account->releases.load();
}

Result<std::shared_ptr<SpillFile>> SpillSpace::createFile() const
{
    const QByteArray folder = QFile::encodeName(m_account->folder);
    // Without a name from the start where the file system allows it; else
    // named for the moment it takes to remove the name again.
    const auto create = [&folder] {
        int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            QByteArray path = folder + "/orvessa-list-XXXXXX";
            // mkostemp() writes the name it picked into `path`, which unlink() then needs; the
            // open descriptor keeps the file alive without a name.
            fd = ::mkostemp(path.data(), O_CLOEXEC);
            if (fd >= 0)
                ::unlink(path.constData());
        }
        return fd;
    };
    int fd = create();
    // A cache folder may be cleaned out while the program runs.
    if (fd < 0 && errno == ENOENT && QDir().mkpath(m_account->folder))
        fd = create();
    if (fd < 0)
        return Failure{"no file can be made in " + m_account->folderText() + ": " + systemReason(errno)};
    // The SpillFile owns the descriptor from here on and closes it.
    return std::make_shared<SpillFile>(fd, m_account);
}

SpillFile::SpillFile(int fd, std::shared_ptr<SpillSpace::Account> account) : m_fd(fd), m_account(std::move(account))
{
}

SpillFile::~SpillFile()
{
    ::close(m_fd);
    // After the close, so the system has let go of the file before its bytes count as free. m_size
    // must therefore always match what this file still has reserved.
    m_account->release(m_size);
}

Status SpillFile::append(const char *data, size_t size)
{
    if (Status reserved = m_account->reserve(size); !reserved.ok())
        return reserved;
    size_t done = 0;
    while (done < size) {
        // Written at an explicit offset past the last whole block; m_size moves only once
        // everything is out, so a short write just continues from `done`.
        const ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(m_size + done));
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        // Saved before ftruncate() can overwrite errno; a write of 0 bytes is treated as a full
        // disk.
        const int error = n < 0 ? errno : ENOSPC;
        if (error == EINTR)
            continue;
        // A block written in part is given back, so the file holds whole blocks only.
        if (::ftruncate(m_fd, off_t(m_size)) != 0) {
            // The bytes stay counted as used: the disk still holds them.
            m_size += done;
        } else {
            done = 0;
        }
        // If 100 of 256 KiB were written, a successful truncation gives back all 256; a failed one
        // gives back 156 and leaves 100 in m_size for the destructor to release.
        m_account->unreserve(size - done);
        return Failure{m_account->folderText() + ": " + systemReason(error)};
    }
    m_size += size;
    return {};
}

Status SpillFile::read(uint64_t offset, char *into, size_t size) const
{
    size_t done = 0;
    while (done < size) {
        // pread() leaves the shared file position alone, so several threads can read at once.
        // Reaching the end of the file early is reported as EIO, and `into` may then be partly
        // filled.
        const ssize_t n = ::pread(m_fd, into + done, size - done, off_t(offset + done));
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return Failure{m_account->folderText() + ": " + systemReason(n < 0 ? errno : EIO)};
    }
    return {};
}

PageBuffer::PageBuffer(size_t size) : m_size(size)
{
    void *memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap() signals failure with MAP_FAILED, not null. Throwing here means the destructor does
    // not run, so nothing unmapped is passed to munmap().
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<char *>(memory);
}

PageBuffer::~PageBuffer()
{
    ::munmap(m_data, m_size);
}

} // namespace orvessa
