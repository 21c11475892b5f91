#pragma once

#include "grid/screenticker.h"

#include <QElapsedTimer>
#include <QListView>

#include <array>
#include <climits>

namespace orvessa {

// A list view for lists of millions of one-line items (List1, List2). All
// rows share one height, so its geometry is arithmetic and nothing is laid
// out per row; it catches up with inserted rows at the next screen tick, its
// scroll bars repaint a few times a second, and it paints only the rows in
// view, each cut to the characters in view. Left at the end, it follows the
// rows added there.
// It keeps QListView's interface but replaces its layout, painting and hit
// testing; it adds no signals or slots, hence no Q_OBJECT.
class LineListView : public QListView {
public:
    // Catches up at the ticks of ticker, which the window's models and views share.
    explicit LineListView(ScreenTicker &ticker, QWidget *parent = nullptr);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void doItemsLayout() override;
    void reset() override;

    int rowHeight() const { return m_rowHeight; }
    // The width of the widest row painted since the last reset.
    int contentWidth() const { return m_contentWidth; }

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    QSize viewportSizeHint() const override;

private:
    // The characters of a text that fall in view, and where they start.
    struct TextCut {
        int first = 0;
        int count = 0;
        qreal left = 0;
        qreal width = 0;
        qreal fullWidth = 0;
    };

    int rowCount() const;
    int topRow() const;
    // Rows that fit the viewport whole; at least one.
    int pageRows() const;
    int rowAtY(int y) const;
    QModelIndex rowIndex(int row) const;
    // Rows from `first` on have changed; the view catches up at the next tick.
    void rowsChanged(int first);
    void scheduleCatchUp();
    void onTick();
    void catchUp();
    void measureFont();
    qreal advance(QChar c) const;
    TextCut cutToView(const QString &text, qreal textLeft) const;
    void paintRow(QPainter &painter, const QStyleOptionViewItem &base, const QModelIndex &index, bool focus);

    ScreenTicker &m_ticker;
    bool m_catchUpPending = false;
    bool m_followEnd = false; // rows were added at the end while the view was there
    QElapsedTimer m_sinceFollow;
    int m_firstChangedRow = INT_MAX; // since the last catch-up
    int m_rowHeight = 1;
    int m_textMargin = 0;
    int m_contentWidth = 0;
    QFont m_textFont;
    std::array<qreal, 256> m_latin1Advances{};
};

} // namespace orvessa
