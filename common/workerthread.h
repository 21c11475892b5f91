#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace orvessa {

// One job at a time on a thread of its own: the thread, the flag that asks
// the job to stop early, and whether it has ended. The job hands back what
// to tell of its end, which runs once it counts as ended, so whoever hears
// of it sees running() false. The end of the object waits for the thread,
// so nothing the job reads goes before it; asking it to stop first is the
// owner's choice.
class WorkerThread {
public:
    using Tell = std::function<void()>;
    using Job = std::function<Tell(const std::atomic<bool> &stop)>;

    WorkerThread() = default;
    ~WorkerThread() { join(); }
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // False, with nothing done, while a job still runs.
    bool start(Job job)
    {
        if (running())
            return false;
        join();
        m_stop = false;
        m_finished = false;
        m_thread = std::thread([this, job = std::move(job)] {
            const Tell tell = job(m_stop);
            m_finished = true;
            if (tell)
                tell();
        });
        return true;
    }
    // Asks the job to stop and waits for it.
    void stop()
    {
        m_stop = true;
        join();
    }
    // Waits for the job to end by itself.
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool running() const { return m_thread.joinable() && !m_finished; }
    bool stopAsked() const { return m_stop; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
};

} // namespace orvessa
