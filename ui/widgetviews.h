#pragma once

#include "common/captionview.h"
#include "common/userfeedback.h"

class QAbstractButton;
class QLabel;
class QWidget;

namespace orvessa {

// A label (or a status panel) as a caption the logic can set.
class LabelCaption final : public CaptionView {
public:
    explicit LabelCaption(QLabel *label) : m_label(label) {}
    void setCaption(const std::string &text) override;

private:
    QLabel *m_label = nullptr;
};

// A button's caption as the logic sets it.
class ButtonCaption final : public CaptionView {
public:
    explicit ButtonCaption(QAbstractButton *button) : m_button(button) {}
    void setCaption(const std::string &text) override;

private:
    QAbstractButton *m_button = nullptr;
};

// A modal message box with an OK button and no icon, titled with the
// application's name, and the system beep.
class MessageBoxFeedback final : public UserFeedback {
public:
    void messageBox(const std::string &text) override;
    void beep() override;
};

} // namespace orvessa
