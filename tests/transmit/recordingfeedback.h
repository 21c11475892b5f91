#pragma once

#include "common/userfeedback.h"

#include <string>
#include <vector>

namespace orvessa {

// Feedback that records the message boxes and beeps instead of showing them.
class RecordingFeedback final : public UserFeedback {
public:
    int beeps = 0;
    std::vector<std::string> messages;
    void messageBox(const std::string &text) override { messages.push_back(text); }
    void beep() override { ++beeps; }
};

} // namespace orvessa
