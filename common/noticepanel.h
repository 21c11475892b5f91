#pragma once

#include "common/captionview.h"
#include "common/ticktimer.h"

#include <array>
#include <cstddef>
#include <deque>
#include <string>

namespace orvessa {

// The "Notice" panel and its tooltip, the one place that decides what they
// say. Its writers give either news to keep (a port lost or back, a list
// that stopped growing, a file saved) or how something stands now (a
// save's progress, refused sends, periodic sending, a copy, a typed port),
// which the next text replaces. The panel is one line: the first line of
// the latest text, followed by what still stands (why each list that has
// stopped growing did so, that no identifier filter is ticked) for as long
// as it does. The tooltip holds the last kKept pieces of news in full,
// oldest first, and after them the latest text when that is not news of
// its own.
class NoticePanel {
public:
    static constexpr size_t kKept = 8;
    static constexpr size_t kLists = 2;
    // What stands: a stop of each list, the filter's notice, then a stop of the capture.
    static constexpr size_t kStanding = kLists + 2;

    // idleText is what the panel says when there is nothing to tell. Refused
    // sends come as often as every millisecond; the panel takes the latest
    // count once a tick of refusalTick, started at tickMs.
    NoticePanel(CaptionView &panel, CaptionView &tooltip, TickTimer &refusalTick, int tickMs, std::string idleText);
    ~NoticePanel();
    NoticePanel(const NoticePanel &) = delete;
    NoticePanel &operator=(const NoticePanel &) = delete;

    // News to keep.
    void record(const std::string &entry);
    // How something stands now, until the next text.
    void show(const std::string &text);
    // Back to the idle text.
    void showIdle() { show(m_idleText); }

    // A list stopped growing (text says why) or grows again.
    void listStopped(size_t list, const std::string &text);
    void listGrewAgain(size_t list);

    // What is told of refused sends; empty when there are none any more,
    // and then the panel, while it still tells of them, goes idle.
    void sendsRefused(const std::string &notice);
    // What is told of periodic sending, when that changes; empty once there
    // is nothing to tell, and then the panel, while it still tells of it,
    // goes idle.
    void showPeriodic(const std::string &notice);
    // What stands while no identifier filter is ticked; empty once one is.
    void filterNotice(const std::string &notice);
    // The bus overview's capture stopped (text says why); empty once its
    // own clear lets it take frames again.
    void captureStopped(const std::string &text);

private:
    void showRefusals();
    void update();

    CaptionView &m_panel;
    CaptionView &m_tooltip;
    TickTimer &m_refusalTick;
    const int m_tickMs;
    const std::string m_idleText;
    std::deque<std::string> m_kept;
    std::string m_latest;
    bool m_latestKept = false;
    std::array<std::string, kStanding> m_standing;
    std::string m_refusals;
    bool m_tickPending = false;
    bool m_showingRefusals = false;
    bool m_showingPeriodic = false;
};

} // namespace orvessa
