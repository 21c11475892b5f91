#pragma once

#include "common/result.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace orvessa {

class SpillFile;

// How much of its folder a spill space may fill, and in what pieces.
struct SpillLimits {
    static constexpr size_t kDefaultBlockBytes = 256 * 1024;

    // What the files of the space may hold together.
    uint64_t quotaBytes = std::numeric_limits<uint64_t>::max();
    // The size of a store's blocks; an item too long for one gets a multiple of it.
    size_t blockBytes = kDefaultBlockBytes;
    // The bytes still free on the folder's file system, nullopt when the
    // system cannot tell; the system's own figure when not given.
    std::function<std::optional<uint64_t>(const QString &folder)> freeBytes;
};

// A folder where list stores keep their items, and the account of what
// they keep there. The files have no name from the moment they exist, so
// they vanish when the process ends, however it ends. Copies share the
// account; a file gives its bytes back when its last user lets go of it,
// on whatever thread that is.
class SpillSpace {
public:
    explicit SpillSpace(const QString &folder, SpillLimits limits = {});

    // The user's cache folder for this program, made when missing; the
    // temporary folder when it cannot be made.
    static QString userCacheFolder();

    const QString &folder() const;
    size_t blockBytes() const;
    uint64_t usedBytes() const;
    // How often files gave their bytes back.
    uint64_t releases() const;

    // A new empty file, or why none can be made.
    Result<std::shared_ptr<SpillFile>> createFile() const;

    struct Account;

private:
    std::shared_ptr<Account> m_account;
};

// One store's file: blocks appended one after another by the store's
// thread and read back by any thread.
class SpillFile {
public:
    SpillFile(int fd, std::shared_ptr<SpillSpace::Account> account);
    ~SpillFile();
    SpillFile(const SpillFile &) = delete;
    SpillFile &operator=(const SpillFile &) = delete;

    uint64_t size() const { return m_size; }
    // Writes the bytes at the end of the file when the space can take them;
    // when not, the file is as it was.
    Status append(const char *data, size_t size);
    Status read(uint64_t offset, char *into, size_t size) const;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    std::shared_ptr<SpillSpace::Account> m_account;
};

// Memory for one block, taken straight from the system and given straight
// back to it, so that what a cleared list held leaves the process.
class PageBuffer {
public:
    explicit PageBuffer(size_t size);
    ~PageBuffer();
    PageBuffer(const PageBuffer &) = delete;
    PageBuffer &operator=(const PageBuffer &) = delete;

    char *data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    char *m_data = nullptr;
    size_t m_size = 0;
};

} // namespace orvessa
