#pragma once

#include "common/captionview.h"
#include "common/userfeedback.h"

#include <string>
#include <vector>

namespace orvessa {

// A caption that shows nothing, for runs that only count what is done.
class NullCaption final : public CaptionView {
public:
    void setCaption(const std::string &) override {}
};

// A caption that remembers its text and how often it was set.
class RecordingCaption final : public CaptionView {
public:
    explicit RecordingCaption(std::string initial = {}) : text(std::move(initial)) {}
    void setCaption(const std::string &caption) override
    {
        text = caption;
        ++sets;
    }
    std::string text;
    int sets = 0;
};

// Message boxes and beeps as a list instead of on the screen; given a panel,
// each box also notes what the panel showed while it was up.
class RecordingFeedback final : public UserFeedback {
public:
    explicit RecordingFeedback(const RecordingCaption *panel = nullptr) : m_panel(panel) {}
    void messageBox(const std::string &text) override
    {
        messages.push_back(text);
        panelDuringBox.push_back(m_panel ? m_panel->text : std::string());
    }
    void beep() override { ++beeps; }
    std::vector<std::string> messages;
    std::vector<std::string> panelDuringBox;
    int beeps = 0;

private:
    const RecordingCaption *m_panel;
};

} // namespace orvessa
