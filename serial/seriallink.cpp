#include "serial/seriallink.h"

#include <utility>

namespace orvessa {

std::string portNumberText(int port)
{
    return " " + std::to_string(port);
}

SerialLink::SerialLink(CommControl &comm, const PortNumbers &ports, ElapsedStamp &stamp,
                       std::function<void()> clearLine, CaptionView &command4, CaptionView &command3,
                       CaptionView &comPanel, UserFeedback &feedback, ReturnWatch &watch)
    : m_comm(comm), m_ports(ports), m_stamp(stamp), m_clearLine(std::move(clearLine)),
      m_command4(command4), m_command3(command3), m_comPanel(comPanel), m_feedback(feedback), m_watch(watch)
{
    m_comm.onLost = [this](const std::string &reason) { onPortLost(reason); };
    // The settings as the port reports them again, and no new origin: the
    // capture goes on as one.
    m_watch.onBack = [this] { showConfiguration(); };
}

void SerialLink::onCombo1Click(int listIndex, const std::string &comBaudText)
{
    if (listIndex < 0 || listIndex >= kPortCount)
        return;
    if (letGo())
        m_command4.setCaption(kOpenCaption);
    const int port = m_ports[size_t(listIndex)];
    m_comm.setCommPort(port);
    if (const Status applied = m_comm.setSettings(comBaudText); !applied.ok())
        m_feedback.messageBox("COM" + portNumberText(port) + " cannot use the settings \"" + comBaudText
                              + "\": " + applied.error() + ". The settings in force stay " + m_comm.settings()
                              + ".");
    m_comm.setRThreshold(1);
    m_comm.setInputMode(1);
    showConfiguration();
}

void SerialLink::onCommand4Click(int selectedIndex)
{
    if (letGo()) {
        m_command4.setCaption(kOpenCaption);
        return;
    }
    if (const Status opened = m_comm.open(); !opened.ok()) {
        const bool selected = selectedIndex >= 0 && selectedIndex < kPortCount;
        showOpenFailure(opened.error(), selected ? m_ports[size_t(selectedIndex)] : m_comm.commPort());
        return;
    }
    m_command4.setCaption(kCloseCaption);
    clearLossNotice();
    if (const Result<int64_t> start = m_stamp.clock().read(); start.ok()) {
        m_stamp.setCounterStart(start.value());
        m_stamp.setCounterFreq(m_stamp.clock().frequency());
    } else {
        m_feedback.messageBox(kCounterNotSupported);
    }
}

void SerialLink::onCommand3Click()
{
    if (letGo()) {
        if (m_clearLine)
            m_clearLine();
        m_command3.setCaption(kEnableCaption);
        return;
    }
    m_command3.setCaption(kPauseCaption);
    m_comm.setRThreshold(0);
    const Status opened = m_comm.open();
    // Restored on failure too, or a later opening by Command4 would get no receive events.
    m_comm.setRThreshold(1);
    if (!opened.ok()) {
        // Reception did not resume: the button offers the resume again.
        m_command3.setCaption(kEnableCaption);
        showOpenFailure(opened.error(), m_comm.commPort());
        return;
    }
    clearLossNotice();
}

void SerialLink::onForm1Unload()
{
    letGo();
}

void SerialLink::onPortLost(const std::string &reason)
{
    // Unlike a close, a loss breaks the line off: whatever the device sends
    // when it is back cannot continue it.
    if (m_clearLine)
        m_clearLine();
    m_lossReason = reason;
    const bool waiting = m_watch.begin(reason);
    showLoss(waiting);
    // While it is waited for, Command4 keeps "Close Com": to the user the
    // port is still in use, and one click ends the waiting.
    if (!waiting)
        m_command4.setCaption(kOpenCaption);
}

bool SerialLink::letGo()
{
    if (m_comm.isOpen()) {
        m_comm.close();
        return true;
    }
    if (!m_watch.isWatching())
        return false;
    m_watch.stop();
    showLoss(false);
    return true;
}

void SerialLink::showLoss(bool waiting)
{
    m_comPanel.setCaption("COM " + portNumberText(m_comm.commPort()) + (waiting ? " lost, waiting for it: " : " lost: ")
                          + m_lossReason);
    m_showingLoss = true;
}

void SerialLink::showConfiguration()
{
    m_comPanel.setCaption("COM " + portNumberText(m_comm.commPort()) + "   " + m_comm.settings());
    m_showingLoss = false;
}

void SerialLink::clearLossNotice()
{
    // The loss notice is the only panel text that an opening replaces.
    if (m_showingLoss)
        showConfiguration();
}

void SerialLink::showOpenFailure(const std::string &description, int port)
{
    m_feedback.messageBox(description);
    m_comPanel.setCaption("Open COM" + portNumberText(port) + " Error !");
    m_showingLoss = false;
}

} // namespace orvessa
