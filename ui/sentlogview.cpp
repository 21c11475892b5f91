#include "ui/sentlogview.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace orvessa {

// The box's own plain-text layout, except that text added inside the one
// paragraph only marks that paragraph for laying out again. Whatever asks
// for its geometry in between (a paint, a click) lays it out on demand, as
// the base layout does for any paragraph whose layout was cleared.
class FrameLayout final : public QPlainTextDocumentLayout {
public:
    explicit FrameLayout(QTextDocument *document)
        : QPlainTextDocumentLayout(document), m_blockCount(document->blockCount())
    {
    }

    bool hasDeferred() const { return m_deferredFrom >= 0; }

    void catchUp()
    {
        if (!hasDeferred())
            return;
        const QTextBlock block = document()->findBlock(m_deferredFrom);
        m_deferredFrom = -1;
        if (block.isValid())
            pass(block.position(), 0, block.length());
    }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        if (charsRemoved == 0 && charsAdded > 0 && document()->blockCount() == m_blockCount) {
            QTextBlock block = document()->findBlock(from);
            if (block.isValid() && block.contains(from + charsAdded - 1)) {
                block.clearLayout();
                m_deferredFrom = hasDeferred() ? std::min(m_deferredFrom, block.position()) : block.position();
                return;
            }
        }
        pass(from, charsRemoved, charsAdded);
    }

private:
    void pass(int from, int charsRemoved, int charsAdded)
    {
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        m_blockCount = document()->blockCount();
    }

    int m_blockCount = 1;
    int m_deferredFrom = -1; // where the first paragraph waiting for layout starts
};

SentLogView::SentLogView(QPlainTextEdit *box) : m_box(box)
{
    auto *document = new QTextDocument(box);
    m_layout = new FrameLayout(document);
    document->setDocumentLayout(m_layout);
    // A log that only grows and empties needs no undo: it would grow without end.
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(box->font());
    box->setDocument(document);
}

void SentLogView::append(const QString &text)
{
    QTextDocument *document = m_box->document();
    const int end = document->characterCount() - 1;
    // The box's caret at the end moves on with the text; one the user put
    // elsewhere is brought back, which lays the text out once.
    const QTextCursor caret = m_box->textCursor();
    const bool caretAtEnd = caret.position() == end && !caret.hasSelection();
    // Inside an edit block a cursor neither asks for the layout nor keeps its column.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(end);
    cursor.insertText(text);
    cursor.endEditBlock();
    if (!caretAtEnd)
        m_box->setTextCursor(cursor);
    changed();
}

void SentLogView::clear()
{
    QTextCursor cursor(m_box->document());
    cursor.beginEditBlock();
    cursor.setPosition(m_box->document()->characterCount() - 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    changed();
}

// The deferred layout asks for no repaint itself; this one brings the
// window to its catch-up.
void SentLogView::changed()
{
    m_changed = true;
    m_box->viewport()->update();
}

void SentLogView::catchUp()
{
    if (!m_changed)
        return;
    m_changed = false;
    m_layout->catchUp();
    m_box->ensureCursorVisible();
}

} // namespace orvessa
