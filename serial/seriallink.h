#pragma once

#include "common/captionview.h"
#include "common/commcontrol.h"
#include "common/elapsedstamp.h"
#include "common/portnumbers.h"
#include "common/userfeedback.h"
#include "serial/returnwatch.h"

#include <functional>
#include <string>

namespace orvessa {

inline constexpr const char *kOpenCaption = "Open Com";
inline constexpr const char *kCloseCaption = "Close Com";
inline constexpr const char *kPauseCaption = "Pause";
inline constexpr const char *kEnableCaption = "Enable";
inline constexpr const char *kCounterNotSupported = "High-resolution counter not supported.";

// Port selection, open/close, pause/resume and the "COM" panel of the main
// window. Each button caption is set only by its own steps, so it records
// the button's last action, not the port's state. A lost port is waited
// for and opened again when its device is back; while it is waited for,
// it counts as open for the buttons, the port selection and the closing of
// the window, so each of them ends the waiting as it would close the port.
class SerialLink {
public:
    // Takes over comm.onLost and watch.onBack.
    SerialLink(CommControl &comm, const PortNumbers &ports, ElapsedStamp &stamp,
               std::function<void()> clearLine, CaptionView &command4, CaptionView &command3,
               CaptionView &comPanel, UserFeedback &feedback, ReturnWatch &watch);
    SerialLink(const SerialLink &) = delete;
    SerialLink &operator=(const SerialLink &) = delete;

    void onCombo1Click(int listIndex, const std::string &comBaudText); // -1: nothing selected
    void onCommand4Click(int selectedIndex);                            // -1: nothing selected
    void onCommand3Click();
    void onForm1Unload();
    void onPortLost(const std::string &reason);

private:
    // Closes the port, or stops waiting for it; false when it was neither open nor waited for.
    bool letGo();
    void showOpenFailure(const std::string &description, int port);
    void showConfiguration();
    void showLoss(bool waiting);
    void clearLossNotice();

    CommControl &m_comm;
    const PortNumbers &m_ports;
    ElapsedStamp &m_stamp;
    std::function<void()> m_clearLine;
    CaptionView &m_command4;
    CaptionView &m_command3;
    CaptionView &m_comPanel;
    UserFeedback &m_feedback;
    ReturnWatch &m_watch;
    bool m_showingLoss = false;
    std::string m_lossReason;
};

// " 3": port numbers are shown with one blank in front.
std::string portNumberText(int port);

} // namespace orvessa
