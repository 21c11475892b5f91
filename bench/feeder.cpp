/*
 * Writes numbered frames from a second thread, in blocks whose size comes from a constant or from
 * the time elapsed. The counter and failure flag are atomic so that another thread can watch them
 * during the run; the processor time is plain and must be read after join().
 */
#include "bench/feeder.h"

#include "bench/benchsupport.h"
#include "sim/traffic.h"

#include <algorithm>

#include <pthread.h>

namespace orvessa::bench {

namespace {

// About 64 KiB a write when not paced.
constexpr uint64_t kBlockFrames = 65536 / kFrameLineBytes;
constexpr auto kPaceTick = std::chrono::milliseconds(1);

} // namespace

Feeder::Feeder(sim::PtyPair &pty, uint64_t count, Pace pace) : m_pty(pty), m_count(count), m_pace(pace) {}

Feeder::~Feeder()
{
    // Destroying a thread that is still joinable would terminate the program.
    join();
}

void Feeder::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Feeder::start()
{
    m_start = std::chrono::steady_clock::now();
    m_thread = std::thread([this] { run(); });
}

void Feeder::run()
{
    pthread_setname_np(pthread_self(), "feeder");
    if (m_pace == Pace::AsFastAsTaken) {
        // The last block is cut to the frames left.
        for (uint64_t first = 0; first < m_count && writeFrames(first, std::min(kBlockFrames, m_count - first));)
            first += kBlockFrames;
    } else {
        auto tick = m_start;
        while (m_written.load() < m_count && !m_failed.load()) {
            tick += kPaceTick;
            std::this_thread::sleep_until(tick);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_start;
            // Counting from the start lets a late tick catch up: 10 ms in, 41 frames are due in
            // total.
            const uint64_t due = std::min(m_count, uint64_t(elapsed.count() * kLineRateFrames));
            if (due > m_written.load())
                writeFrames(m_written.load(), due - m_written.load());
        }
    }
    // Must be read on this thread, since the figure covers the calling thread alone.
    m_cpuSeconds = threadCpuSeconds();
}

bool Feeder::writeFrames(uint64_t first, uint64_t count)
{
    m_block.clear();
    for (uint64_t n = first; n < first + count; ++n) {
        m_block += sim::formatFrameLine(sim::CountingTraffic::frame(n));
        m_block += '\r';
    }
    if (!m_pty.writeAll(m_block)) {
        m_failed = true;
        return false;
    }
    m_written = first + count;
    return true;
}

} // namespace orvessa::bench
