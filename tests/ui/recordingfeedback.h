#pragma once

#include "common/userfeedback.h"

#include <string>
#include <vector>

namespace orvessa {

// Remembers every message box and beep instead of showing them.
class RecordingFeedback final : public UserFeedback {
public:
    std::vector<std::string> messages;
    int beeps = 0;
    void messageBox(const std::string &text) override { messages.push_back(text); }
    void beep() override { ++beeps; }
};

} // namespace orvessa
