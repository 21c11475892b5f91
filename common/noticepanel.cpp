/*
 * Turns texts from many writers into two captions, the one-line panel and its tooltip. Each change
 * ends up in the latest text, the kept news or the standing slots, and update() then rebuilds both
 * captions from these. Refused sends alone are held back until a timer tick.
 */
#include "common/noticepanel.h"

namespace orvessa {

NoticePanel::NoticePanel(CaptionView &panel, CaptionView &tooltip, TickTimer &refusalTick, int tickMs,
                         std::string idleText)
    : m_panel(panel), m_tooltip(tooltip), m_refusalTick(refusalTick), m_tickMs(tickMs),
      m_idleText(std::move(idleText)), m_latest(m_idleText)
{
    m_refusalTick.onTick = [this] { showRefusals(); };
}

// The timer is only borrowed and its callback holds this object, so both the ticking and the
// callback must end here.
NoticePanel::~NoticePanel()
{
    m_refusalTick.stop();
    m_refusalTick.onTick = nullptr;
}

void NoticePanel::record(const std::string &entry)
{
    m_kept.push_back(entry);
    if (m_kept.size() > kKept)
        m_kept.pop_front();
    m_latest = entry;
    m_latestKept = true;
    m_showingRefusals = m_showingPeriodic = false;
    update();
}

void NoticePanel::show(const std::string &text)
{
    m_latest = text;
    m_latestKept = false;
    m_showingRefusals = m_showingPeriodic = false;
    update();
}

void NoticePanel::listStopped(size_t list, const std::string &text)
{
    // Stored before record(), whose update() already reads the slots. The list must be below
    // kLists, as the slots from there on belong to the filter and the capture.
    m_standing[list] = text;
    record(text);
}

void NoticePanel::listGrewAgain(size_t list)
{
    m_standing[list].clear();
    showIdle();
}

void NoticePanel::sendsRefused(const std::string &notice)
{
    m_refusals = notice;
    if (notice.empty()) {
        m_refusalTick.stop();
        m_tickPending = false;
        if (m_showingRefusals)
            showIdle();
        return;
    }
    // A pending tick is left alone, because start() begins the countdown anew. With a refusal
    // every 1 ms and a 60 ms tick, restarting each time would put the tick off for as long as
    // refusals come.
    if (!m_tickPending) {
        m_tickPending = true;
        m_refusalTick.start(m_tickMs);
    }
}

void NoticePanel::showPeriodic(const std::string &notice)
{
    if (!notice.empty()) {
        show(notice);
        // Set after show(), which clears both showing flags.
        m_showingPeriodic = true;
    } else if (m_showingPeriodic) {
        showIdle();
    }
}

void NoticePanel::filterNotice(const std::string &notice)
{
    std::string &standing = m_standing[kLists];
    if (notice == standing)
        return;
    standing = notice;
    notice.empty() ? showIdle() : show(notice);
}

void NoticePanel::captureStopped(const std::string &text)
{
    m_standing[kLists + 1] = text;
    text.empty() ? showIdle() : record(text);
}

void NoticePanel::showRefusals()
{
    m_refusalTick.stop();
    m_tickPending = false;
    show(m_refusals);
    m_showingRefusals = true;
}

void NoticePanel::update()
{
    std::string shown = m_latest.substr(0, m_latest.find('\n'));
    // A stop that is itself the latest text is skipped, or the panel would say it twice.
    for (const std::string &stop : m_standing)
        if (!stop.empty() && stop != m_latest)
            shown += "; " + stop;
    m_panel.setCaption(shown);

    std::string tooltip;
    for (const std::string &kept : m_kept) {
        if (!tooltip.empty())
            tooltip += '\n';
        tooltip += kept;
    }
    // Kept news is already the tooltip's last entry, and the idle text is not worth a line.
    if (!m_latestKept && m_latest != m_idleText) {
        if (!tooltip.empty())
            tooltip += '\n';
        tooltip += m_latest;
    }
    // The panel is narrow; its whole text is a hover away.
    m_tooltip.setCaption(tooltip.empty() ? shown : tooltip);
}

} // namespace orvessa
