#pragma once

#include "common/captionview.h"

#include <cstddef>
#include <deque>
#include <string>

namespace orvessa {

// The "Notice" panel's short record of what happened to the port: the
// latest entry on the panel (its first line; the panel is one line), the
// last few in full, oldest first, in the panel's tooltip.
class NoticeRecord {
public:
    static constexpr size_t kKept = 8;

    NoticeRecord(CaptionView &panel, CaptionView &tooltip) : m_panel(panel), m_tooltip(tooltip) {}

    void add(const std::string &entry);

private:
    CaptionView &m_panel;
    CaptionView &m_tooltip;
    std::deque<std::string> m_entries;
};

} // namespace orvessa
