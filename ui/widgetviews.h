#pragma once

#include "common/captionview.h"
#include "common/userfeedback.h"
#include "grid/screenticker.h"

#include <functional>
#include <memory>
#include <utility>

class QAbstractButton;
class QLabel;
class QMessageBox;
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

// A label as a caption in the system's own (UTF-8) wording, for texts
// that name files and tell the system's reasons.
class WordingCaption final : public CaptionView {
public:
    explicit WordingCaption(QLabel *label) : m_label(label) {}
    void setCaption(const std::string &text) override;

private:
    QLabel *m_label = nullptr;
};

// A widget's tooltip as a caption; the text may carry the system's own
// (UTF-8) wording.
class ToolTipCaption final : public CaptionView {
public:
    explicit ToolTipCaption(QWidget *widget) : m_widget(widget) {}
    void setCaption(const std::string &text) override;

private:
    QWidget *m_widget = nullptr;
};

// A label's caption that the logic may set for every received line: the
// label shows the latest text at the next screen tick.
class PerTickCaption final : public CaptionView {
public:
    PerTickCaption(QLabel *label, ScreenTicker &ticker);
    void setCaption(const std::string &text) override;
    // Shows the latest text now.
    void flush();

private:
    QLabel *m_label = nullptr;
    ScreenTicker &m_ticker;
    std::string m_text;
    std::string m_shown;
};

// A button's caption as the logic sets it.
class ButtonCaption final : public CaptionView {
public:
    explicit ButtonCaption(QAbstractButton *button) : m_button(button) {}
    void setCaption(const std::string &text) override;

private:
    QAbstractButton *m_button = nullptr;
};

// The message box the program shows: an OK button, no icon, titled with the
// application's name, above parent.
std::unique_ptr<QMessageBox> makeMessageBox(const QString &text, QWidget *parent);

// A modal message box (as makeMessageBox makes it) and the system beep.
class MessageBoxFeedback final : public UserFeedback {
public:
    void messageBox(const std::string &text) override;
    void beep() override;
};

} // namespace orvessa
