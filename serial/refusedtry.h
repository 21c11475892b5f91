#pragma once

#include <cstdint>
#include <string>

namespace orvessa {

// Paces the openings of a returned device that refuses them. Each refused
// opening costs far more than a look (the system's list of devices, who
// holds the device), so one is tried again at once when something it
// depends on changed, as its stamp shows, and else only once in a while,
// for the reasons no file shows.
class RefusedTry {
public:
    static constexpr int64_t kRetryNs = 5'000'000'000;

    // Whether to try now; counts the answer yes as a try.
    bool worthTrying(const std::string &stamp, int64_t nowNs)
    {
        if (m_tried && stamp == m_stamp && nowNs - m_at < kRetryNs)
            return false;
        m_tried = true;
        m_stamp = stamp;
        m_at = nowNs;
        return true;
    }
    // The device opened: the next loss starts afresh.
    void opened() { m_tried = false; }

private:
    bool m_tried = false;
    std::string m_stamp;
    int64_t m_at = 0;
};

} // namespace orvessa
