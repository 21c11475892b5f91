#pragma once

#include <functional>

namespace orvessa {

// A repeating timer as periodic sending drives it; tests step it by hand.
class TickTimer {
public:
    virtual ~TickTimer() = default;
    // (Re)starts the countdown: the first tick comes one interval from now.
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;

    std::function<void()> onTick;
};

} // namespace orvessa
