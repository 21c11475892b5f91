#pragma once

#include <QTimer>

class QPlainTextEdit;
class QString;

namespace orvessa {

class FrameLayout;

// The sent-text log box, cheap enough for a send every millisecond. Its
// document always holds the whole log, so whoever reads the box's text finds
// every line from the moment it was sent, and its caret is at the end; laying
// the text out, scrolling to the newest line and repainting catch up once
// per screen frame, as the main window's views do. The log is one paragraph
// of up to 4000 characters, and laying that out on every send cost more
// than a millisecond.
class SentLogView {
public:
    static constexpr int kFrameMs = 16;

    explicit SentLogView(QPlainTextEdit *box);
    SentLogView(const SentLogView &) = delete;
    SentLogView &operator=(const SentLogView &) = delete;

    // Appends text at the end of the log and puts the caret after it.
    void append(const QString &text);
    void clear();
    // Lays out, scrolls and repaints now what the sends since the last frame changed.
    void catchUp();

private:
    void scheduleCatchUp();

    QPlainTextEdit *m_box = nullptr;
    FrameLayout *m_layout = nullptr; // owned by the box's document
    QTimer m_frameTimer;
};

} // namespace orvessa
