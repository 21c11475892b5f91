#include "common/noticepanel.h"

namespace orvessa {

void NoticeRecord::add(const std::string &entry)
{
    m_entries.push_back(entry);
    if (m_entries.size() > kKept)
        m_entries.pop_front();
    m_panel.setCaption(entry.substr(0, entry.find('\n')));
    std::string record;
    for (const std::string &kept : m_entries) {
        if (!record.empty())
            record += '\n';
        record += kept;
    }
    m_tooltip.setCaption(record);
}

} // namespace orvessa
