#pragma once

#include <string>

namespace orvessa {

// The two ways the logic speaks to the user directly: a modal message box
// with an OK button, and the system beep.
class UserFeedback {
public:
    virtual ~UserFeedback() = default;
    virtual void messageBox(const std::string &text) = 0;
    virtual void beep() = 0;
};

} // namespace orvessa
