#pragma once

#include <QColor>
#include <QFont>
#include <QRawFont>
#include <QStyledItemDelegate>

#include <array>

class QGlyphRun;

namespace orvessa {

// Draws the grid's cells: texts centred unless the model asks for another
// alignment, and the cell's right and bottom grid line. The grid repaints a
// screen of short texts every tick while frames pour in, so a text is put
// together from the font's glyphs, not shaped and laid out anew each time,
// and the lines are filled, not stroked.
class CentredCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Whether a cell's background and text colour come from the model's
    // BackgroundRole and ForegroundRole; off, they are not asked for.
    void setModelColours(bool on) { m_modelColours = on; }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    // Texts longer than this, or with a character outside Latin-1 or
    // missing from the font, are drawn the ordinary way.
    static constexpr int kMaxGlyphs = 32;

    // The cell's right and bottom line, one pixel of the screen wide.
    static void drawGridLines(QPainter &painter, const QRect &rect, const QColor &color);
    QColor gridLineColor(const QStyle &style, const QStyleOptionViewItem &option) const;
    void useFont(const QFont &font) const;
    void drawText(QPainter &painter, const QRect &cell, int margin, Qt::Alignment alignment,
                  const QString &text) const;

    bool m_modelColours = false;
    mutable const QStyle *m_lineStyle = nullptr;
    mutable qint64 m_linePalette = 0;
    mutable QColor m_lineColor;
    mutable QFont m_font;
    mutable QRawFont m_rawFont;
    mutable std::array<quint32, 256> m_glyphs{};
    mutable std::array<qreal, 256> m_advances{};
};

} // namespace orvessa
