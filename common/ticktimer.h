#pragma once

#include <functional>

namespace orvessa {

// A repeating timer, as periodic sending and the watch for a lost device
// drive it; tests step it by hand.
class TickTimer {
public:
    virtual ~TickTimer() = default;
    // (Re)starts the countdown: the first tick comes one interval from now.
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;

    std::function<void()> onTick;
};

} // namespace orvessa
