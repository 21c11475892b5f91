#pragma once

#include <string>

namespace orvessa {

// Something that shows one text: a label, a button caption, a status panel.
class CaptionView {
public:
    virtual ~CaptionView() = default;
    virtual void setCaption(const std::string &text) = 0;
};

} // namespace orvessa
