#pragma once

#include "common/commcontrol.h"
#include "common/framewatch.h"
#include "common/lineformat.h"
#include "transmit/framefields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

// The send of the send window: port check, the line from the fields or the
// free text, one write with a carriage return, and the sent-text log.
class FrameSender {
public:
    // A log longer than this is emptied, the line just added included.
    static constexpr size_t kLogLimit = 4000;

    explicit FrameSender(CommControl &comm) : m_comm(comm) {}

    // The state of a freshly loaded window: letter 't', empty log, no refusals.
    void reset();

    // The letter rule, run on every change of a field's text.
    void fieldChanged(int index, const FieldTexts &fields);
    char framePrefix() const { return m_prefix; }

    // One send. Returns the line that went out (to show in the free-text
    // box), or nothing when the send ended early: port not open, fields that
    // do not compose, or a refused write. Nothing is logged then. A line
    // the port has no room for, the line being busy, is counted as refused.
    std::optional<std::string> send(bool fieldMode, const FieldTexts &fields, std::string_view freeText);

    // Whether a send can go out at all.
    bool portOpen() const { return m_comm.isOpen(); }

    const std::string &log() const { return m_log; }
    void clearLog() { m_log.clear(); }

    // Sends refused for a busy line since the window loaded or the count was reset.
    uint64_t refusedCount() const { return m_refused; }
    void resetRefused() { m_refused = 0; }
    // What the user is told of them; empty while there are none.
    std::string refusedNotice() const;

    // Told of every line sent and every refusal from here on; none to stop.
    void setWatcher(SendWatcher *watcher) { m_watcher = watcher; }

private:
    void refuse();

    CommControl &m_comm;
    char m_prefix = kStandardDataLetter;
    std::string m_log;
    uint64_t m_refused = 0;
    SendWatcher *m_watcher = nullptr;
};

} // namespace orvessa
