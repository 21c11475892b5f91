#pragma once

#include "common/result.h"
#include "logs/logwriter.h"

#include <cstdint>
#include <string>

namespace orvessa {

// Where a recording or an export goes: standard output, one file, or a file cut into
// parts NAME-0001.EXT, NAME-0002.EXT... none of them larger than the size
// given. Frames gather in a buffer the caller appends to and are written
// when it has grown and at each flush.
class RecordFile {
public:
    // The longest text one frame or line can add.
    static constexpr size_t kMostPerLine = 4096 + 64;
    static constexpr size_t kWriteBytes = 256 * 1024;

    // path empty: standard output. splitBytes 0: no parts.
    RecordFile(std::string path, uint64_t splitBytes, LogWriter &writer);
    ~RecordFile();
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    Status open();
    // The buffer to append one frame or line to; first the next part is
    // begun when this one could pass its size with it.
    Result<std::string *, std::string> room();
    // Writes what gathered once it is a good piece.
    Status written()
    {
        if (m_buffer.size() < kWriteBytes)
            return {};
        return flush();
    }
    Status flush();
    // Flushes and closes the file.
    Status close();

    // The part written to now ("-" for standard output), bytes written in all.
    const std::string &currentPath() const { return m_currentPath; }
    uint64_t bytesWritten() const { return m_total; }
    int parts() const { return m_part; }

    // NAME-0003.EXT of NAME.EXT.
    static std::string partPath(const std::string &path, int part);

private:
    Status openPart();

    std::string m_path;
    uint64_t m_splitBytes;
    LogWriter &m_writer;
    std::string m_currentPath;
    std::string m_buffer;
    int m_fd = -1;
    bool m_ownFd = false;
    int m_part = 0;
    uint64_t m_partBytes = 0; // written to the part, not counting the buffer
    uint64_t m_total = 0;
};

} // namespace orvessa
