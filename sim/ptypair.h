#pragma once

#include <atomic>
#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

namespace orvessa::sim {

// A pseudo-terminal pair in raw mode: the program opens slavePath() as its
// serial device, and the owner plays the other end of the wire on the master.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0; }
    const std::string &error() const { return m_error; }
    const std::string &slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Writes every byte, waiting while the terminal's buffer is full.
    bool writeAll(std::string_view bytes);
    // Writes a burst in pieces of at most 4 KB as fast as the terminal takes
    // them, adding each piece to *written (when given) as it goes, so
    // another thread can tell how far the burst has come; ends early when a
    // write fails or a stop is requested. True when every byte was written.
    bool writeBurst(std::string_view bytes, std::atomic<size_t> *written = nullptr, std::stop_token stop = {});
    // One write without waiting: the number of bytes taken, 0 when the
    // terminal's buffer is full, -1 on an error.
    long writeSome(std::string_view bytes);
    // Bytes written to the master that no reader of the slave has taken yet;
    // 0 unless holdSlave() was called.
    size_t unreadBytes() const;
    // Appends what arrives on the master within the timeout to out; returns
    // the number of bytes read (0 on timeout).
    size_t readSome(std::string &out, std::chrono::milliseconds timeout);
    // Closes the master: the slave side then sees a hang-up.
    void closeMaster();
    // Keeps the slave open from this side too, so the pair survives the
    // program closing and reopening its end.
    void holdSlave();

private:
    int m_master = -1;
    int m_slaveHold = -1;
    std::string m_slavePath;
    std::string m_error;
};

} // namespace orvessa::sim
