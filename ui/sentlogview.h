#pragma once

class QPlainTextEdit;
class QString;

namespace orvessa {

class FrameLayout;

// The sent-text log box, cheap enough for a send every millisecond. Its
// document always holds the whole log, so whoever reads the box's text finds
// every line from the moment it was sent, and its caret is at the end; laying
// the text out and scrolling to the newest line wait for catchUp(), which
// the window runs right before it repaints (see FrameRepaints), so a frame
// lays the text out once however many lines came. The log is one paragraph
// of up to 4000 characters, and laying that out on every send cost more
// than a millisecond.
class SentLogView {
public:
    explicit SentLogView(QPlainTextEdit *box);
    SentLogView(const SentLogView &) = delete;
    SentLogView &operator=(const SentLogView &) = delete;

    // Appends text at the end of the log and puts the caret after it.
    void append(const QString &text);
    void clear();
    // Lays out what changed since the last catch-up and scrolls to the newest text.
    void catchUp();

private:
    void changed();

    QPlainTextEdit *m_box = nullptr;
    FrameLayout *m_layout = nullptr; // owned by the box's document
    bool m_changed = false;
};

} // namespace orvessa
