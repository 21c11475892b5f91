#pragma once

#include "common/commcontrol.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

// An in-memory port for unit tests: queue bytes with feed(), see what was
// written in written, make open or output fail on purpose.
class FakeCommControl final : public CommControl {
public:
    std::string settingsInForce = "9600,N,8,1";
    std::optional<std::string> refuseSettings; // set: setSettings fails with this text
    std::optional<std::string> readBack;       // set: settings() reports this, as a port that normalises
    std::optional<std::string> openError;      // set: open fails with this text
    bool refuseOutput = false;
    bool lineBusy = false;                     // set: output does not fit
    int busyAnswers = 0;                       // so many more outputs find the line busy
    bool canComeBack = true;
    bool back = false; // the lost device is there again
    int rThreshold = 0;
    int inputMode = 0;
    int event = kEvReceive;
    std::string pending;
    std::vector<std::string> written;
    int openCount = 0;
    int closeCount = 0;
    int backLooks = 0;

    void setCommPort(int port) override { m_port = port; }
    int commPort() const override { return m_port; }
    Status setSettings(const std::string &text) override
    {
        if (refuseSettings)
            return Failure{*refuseSettings};
        settingsInForce = text;
        return {};
    }
    std::string settings() const override { return readBack ? *readBack : settingsInForce; }
    void setRThreshold(int threshold) override { rThreshold = threshold; }
    void setInputMode(int mode) override { inputMode = mode; }
    Status open() override
    {
        if (openError)
            return Failure{*openError};
        m_open = true;
        ++openCount;
        return {};
    }
    void close() override
    {
        m_open = false;
        ++closeCount;
    }
    bool isOpen() const override { return m_open; }
    bool deviceCanComeBack() const override { return canComeBack; }
    bool deviceBack() override
    {
        ++backLooks;
        return !m_open && back;
    }
    int commEvent() const override { return event; }
    std::string input() override
    {
        const size_t n = pending.size() < size_t(kInputBufferSize) ? pending.size() : size_t(kInputBufferSize);
        std::string chunk = pending.substr(0, n);
        pending.erase(0, n);
        return chunk;
    }
    SendOutcome output(std::string_view text) override
    {
        if (!m_open)
            return SendOutcome::Failed;
        if (busy())
            return SendOutcome::Busy;
        if (refuseOutput)
            return SendOutcome::Failed;
        written.emplace_back(text);
        return SendOutcome::Sent;
    }

    // Queues bytes and raises the notification as a real port would.
    void feed(std::string_view bytes)
    {
        pending.append(bytes);
        if (m_open && rThreshold == 1 && onComm)
            onComm();
    }

    // The device vanishes while open: the port closes and onLost is raised.
    void loseDevice(const std::string &reason)
    {
        if (!m_open)
            return;
        m_open = false;
        back = false;
        if (onLost)
            onLost(reason);
    }

private:
    bool busy()
    {
        if (busyAnswers > 0) {
            --busyAnswers;
            return true;
        }
        return lineBusy;
    }

    int m_port = 1;
    bool m_open = false;
};

} // namespace orvessa
