#include "logs/recordfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvessa {

RecordFile::RecordFile(std::string path, uint64_t splitBytes, LogWriter &writer)
    : m_path(std::move(path)), m_splitBytes(splitBytes), m_writer(writer)
{
    m_buffer.reserve(kWriteBytes + kMostPerLine);
}

RecordFile::~RecordFile()
{
    if (m_ownFd && m_fd >= 0)
        ::close(m_fd);
}

std::string RecordFile::partPath(const std::string &path, int part)
{
    char number[16];
    std::snprintf(number, sizeof number, "-%04d", part);
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1);
    if (!hasExtension)
        return path + number;
    return path.substr(0, dot) + number + path.substr(dot);
}

Status RecordFile::open()
{
    if (m_path.empty()) {
        m_fd = STDOUT_FILENO;
        m_currentPath = "-";
        m_writer.startFile(m_buffer);
        return {};
    }
    return openPart();
}

Status RecordFile::openPart()
{
    ++m_part;
    m_currentPath = m_splitBytes != 0 ? partPath(m_path, m_part) : m_path;
    m_fd = ::open(m_currentPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return Failure{"cannot write " + m_currentPath + ": " + std::strerror(errno)};
    m_ownFd = true;
    m_partBytes = 0;
    m_writer.startFile(m_buffer);
    return {};
}

Result<std::string *, std::string> RecordFile::room()
{
    if (m_splitBytes != 0 && m_partBytes + m_buffer.size() + kMostPerLine > m_splitBytes
        && m_partBytes + m_buffer.size() > 0) {
        if (const Status closed = close(); !closed.ok())
            return Failure{closed.error()};
        if (const Status opened = openPart(); !opened.ok())
            return Failure{opened.error()};
    }
    return &m_buffer;
}

Status RecordFile::flush()
{
    size_t done = 0;
    while (done < m_buffer.size()) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            const int error = n < 0 ? errno : ENOSPC;
            m_buffer.erase(0, done);
            m_partBytes += done;
            m_total += done;
            return Failure{"writing " + (m_currentPath == "-" ? std::string("to standard output") : m_currentPath)
                           + " failed: " + std::strerror(error)};
        }
    }
    m_buffer.clear();
    m_partBytes += done;
    m_total += done;
    return {};
}

Status RecordFile::close()
{
    Status flushed = flush();
    if (m_ownFd && m_fd >= 0) {
        if (::close(m_fd) != 0 && flushed.ok())
            flushed = Failure{"closing " + m_currentPath + " failed: " + std::strerror(errno)};
        m_fd = -1;
        m_ownFd = false;
    }
    return flushed;
}

} // namespace orvessa
