#pragma once

#include "sim/ptypair.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace orvessa::bench {

// Plays the converter on a pseudo-terminal from its own thread: writes the
// simulator's counting frames 0 to count - 1 as fast as the terminal takes
// them, or at the line rate.
class Feeder {
public:
    enum class Pace { AsFastAsTaken, LineRate };

    Feeder(sim::PtyPair &pty, uint64_t count, Pace pace);
    ~Feeder();
    Feeder(const Feeder &) = delete;
    Feeder &operator=(const Feeder &) = delete;

    void start();
    // Waits for the last frame to be written.
    void join();
    uint64_t written() const { return m_written.load(); }
    // The processor time the thread used, known after join().
    double cpuSeconds() const { return m_cpuSeconds; }
    bool failed() const { return m_failed.load(); }
    std::chrono::steady_clock::time_point startTime() const { return m_start; }

private:
    void run();
    bool writeFrames(uint64_t first, uint64_t count);

    sim::PtyPair &m_pty;
    const uint64_t m_count;
    const Pace m_pace;
    std::chrono::steady_clock::time_point m_start;
    std::atomic<uint64_t> m_written{0};
    std::atomic<bool> m_failed{false};
    double m_cpuSeconds = 0;
    std::string m_block;
    std::thread m_thread;
};

} // namespace orvessa::bench
