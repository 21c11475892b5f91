#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvessa {

// Sees everything the port delivers, beside the receive views: every chunk's
// size and every line with the counter reading of its end. Whatever the
// views' check boxes and filter say, it sees it all.
class ReceiveWatcher {
public:
    virtual ~ReceiveWatcher() = default;
    virtual void bytesReceived(size_t count) = 0;
    virtual void lineReceived(std::string_view line, int64_t counterNow) = 0;
};

// Sees every send of the program: the line that went out (without its
// carriage return), or a send the busy line refused.
class SendWatcher {
public:
    virtual ~SendWatcher() = default;
    virtual void lineSent(std::string_view line) = 0;
    virtual void sendRefused() = 0;
};

} // namespace orvessa
