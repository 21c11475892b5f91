#pragma once

#include "common/commcontrol.h"
#include "common/noticepanel.h"
#include "common/ticktimer.h"
#include "serial/wallclock.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <string>

namespace orvessa {

// Waits for the device of a lost port to come back and opens the port
// again, with the settings in force, looking every kLookMs. Keeps the
// Notice record: the loss, the return and how long the device was away,
// and each new reason an opening of the returned device failed.
class ReturnWatch {
public:
    // Often enough that a device is back in use well within a second of
    // appearing; rarely enough that looking costs nothing.
    static constexpr int kLookMs = 250;

    ReturnWatch(CommControl &comm, TickTimer &timer, WallClock &clock, NoticePanel &notices);
    ~ReturnWatch();
    ReturnWatch(const ReturnWatch &) = delete;
    ReturnWatch &operator=(const ReturnWatch &) = delete;

    // The open port was lost for the reason given: notes it and starts
    // looking, unless the device cannot come back. Returns whether it looks.
    bool begin(const std::string &reason);
    // The user has taken the port in hand: looks no more.
    void stop();
    bool isWatching() const { return m_watching; }

    // Raised once the port is open again.
    std::function<void()> onBack;

private:
    void look();
    std::string portName() const;

    CommControl &m_comm;
    TickTimer &m_timer;
    WallClock &m_clock;
    NoticePanel &m_notices;
    bool m_watching = false;
    QDateTime m_lostAt;
    std::string m_lastFailure;
};

// How long a device was away: "1.4 s", "2 min 5 s", "3 h 12 min".
std::string awayText(int64_t ms);

} // namespace orvessa
