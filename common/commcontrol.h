#pragma once

#include "common/result.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orvessa {

// What became of a text handed to the port: it went out whole; nothing of
// it went, the line being busy with earlier output; or nothing went, the
// port being closed or failing.
enum class SendOutcome { Sent, Busy, Failed };

// The serial port as the program uses it: port number, settings text,
// receive threshold, input mode, open/close, waiting bytes in, a text out,
// and a receive notification.
class CommControl {
public:
    static constexpr int kEvReceive = 2;   // CommEvent: received bytes are waiting
    static constexpr int kInputBufferSize = 1024;

    virtual ~CommControl() = default;

    virtual void setCommPort(int port) = 0;
    virtual int commPort() const = 0;

    // Hands over "baud,parity,data bits,stop bits". On refusal returns why;
    // the settings in force stay as they were.
    virtual Status setSettings(const std::string &text) = 0;
    // The settings in force, in the same form, as the port reports them;
    // while closed, those the next opening applies.
    virtual std::string settings() const = 0;

    virtual void setRThreshold(int threshold) = 0;
    virtual void setInputMode(int mode) = 0;

    // Opens the port; on failure returns a description a user can act on.
    virtual Status open() = 0;
    // Lets the device take what is still queued for it (for as long as the
    // line needs for that), hands every byte already read to onComm, then
    // closes.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // After a loss: whether the device the port lost can come back at all,
    // and whether it is there again for the port number in force, so that
    // open() would reach it; the latter looks afresh at each call.
    virtual bool deviceCanComeBack() const = 0;
    virtual bool deviceBack() = 0;

    // The code of the event being reported to onComm.
    virtual int commEvent() const = 0;
    // Every byte waiting, at most kInputBufferSize; the rest waits for the
    // next notification, which comes without new data having to arrive.
    virtual std::string input() = 0;
    // Writes the whole text in one write, or nothing of it. The port keeps
    // its unsent output within a bound of its own; while the line is busy
    // with earlier output a new text is refused as busy.
    virtual SendOutcome output(std::string_view text) = 0;

    // Raised while the port is open and the threshold is 1, on the thread
    // that owns the port.
    std::function<void()> onComm;
    // Raised once when an open port is lost (device gone); the port is
    // already closed when it is raised.
    std::function<void(const std::string &reason)> onLost;
};

} // namespace orvessa
