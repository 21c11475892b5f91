#pragma once

#include "common/commcontrol.h"
#include "serial/linesettings.h"
#include "serial/outputbudget.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace orvessa {

// Writes an open device on the thread that owns the port: a text goes to
// the device at once; only the tail the device does not take at once waits
// here, and while it waits (or while the device took nothing of the last
// text) no new text is taken. Keeps what the line was handed within the
// output budget, counting what the driver still holds, and at a close lets
// the device take what is queued for no longer than the line needs.
class PortWriter {
public:
    // How long a close waits for a device that takes nothing, and how much
    // longer than the line needs for the unsent output it waits at most.
    static constexpr int kCloseAllowanceMs = 250;

    explicit PortWriter(const LineSettings &settings);
    ~PortWriter();
    PortWriter(const PortWriter &) = delete;
    PortWriter &operator=(const PortWriter &) = delete;

    void setSettings(const LineSettings &settings);

    // The port was opened on fd: the line carries nothing yet.
    void start(int fd);
    // Lets the device take what is queued for it, as a close does first.
    void drain();
    // The port closes: what was not taken is forgotten.
    void stop();

    // Whether a text of bytes would be taken now.
    bool fits(size_t bytes) const;
    // One text in one write: sent (an empty text too), busy (nothing of
    // it sent, the line has no room now) or failed (closed or failing).
    SendOutcome write(std::string_view text);

private:
    // Bytes the device took of data, 0 when it takes none now, -1 on a failure.
    long long writeToDevice(std::string_view data) const;
    void writeUnsent();
    size_t driverQueued() const;

    int m_fd = -1;
    OutputBudget m_budget;
    std::string m_unsent; // the part of the latest text the device has not taken yet
    bool m_deviceFull = false; // took nothing of the latest text; no room until it says so
    std::unique_ptr<QSocketNotifier> m_writable;
};

} // namespace orvessa
