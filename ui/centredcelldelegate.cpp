#include "ui/centredcelldelegate.h"

#include <QApplication>
#include <QGlyphRun>
#include <QPainter>

#include <cmath>

namespace orvessa {

void CentredCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.data(Qt::TextAlignmentRole).isValid())
        option->displayAlignment = Qt::AlignCenter;
}

void CentredCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const bool selected = option.state & QStyle::State_Selected;
    QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;

    // The grid line takes the last column and row of pixels of the cell.
    const QRect cell = option.rect.adjusted(0, 0, -1, -1);
    if (selected) {
        painter->fillRect(cell, option.palette.brush(group, QPalette::Highlight));
    } else if (m_modelColours) {
        if (const QVariant background = index.data(Qt::BackgroundRole); background.canConvert<QColor>()) {
            // Mixed with the base here: an opaque fill costs less than a blend.
            const QColor over = background.value<QColor>();
            const QColor base = option.palette.color(group, QPalette::Base);
            const float a = over.alphaF();
            painter->fillRect(cell, QColor::fromRgbF(over.redF() * a + base.redF() * (1 - a),
                                                     over.greenF() * a + base.greenF() * (1 - a),
                                                     over.blueF() * a + base.blueF() * (1 - a)));
        }
    }
    drawGridLines(*painter, option.rect, gridLineColor(*style, option));

    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        QColor pen = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        if (m_modelColours && !selected)
            if (const QVariant foreground = index.data(Qt::ForegroundRole); foreground.canConvert<QColor>())
                pen = foreground.value<QColor>();
        painter->setPen(pen);
        painter->setFont(option.font);
        useFont(option.font);
        drawText(*painter, cell, margin,
                 alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::Alignment(Qt::AlignCenter), text);
    }

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect frame;
        frame.QStyleOption::operator=(option);
        frame.rect = cell;
        frame.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        frame.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
    }
}

void CentredCellDelegate::drawGridLines(QPainter &painter, const QRect &rect, const QColor &color)
{
    const QTransform device = painter.deviceTransform();
    if (device.m11() == 1.0 || device.type() > QTransform::TxScale) {
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width() - 1, 1), color);
        return;
    }
    // Scaled by a fraction (a 120 DPI desktop is 1.25), the cell's edges fall
    // between the screen's pixels and a one-pixel line would cover one or two
    // of them. The lines are laid on the screen's pixels instead, each edge
    // where the neighbouring cell puts it too, all equally thick.
    const qreal thick = std::max(1.0, std::round(device.m11()));
    const qreal left = std::round(rect.left() * device.m11() + device.dx());
    const qreal right = std::round((rect.right() + 1) * device.m11() + device.dx());
    const qreal top = std::round(rect.top() * device.m22() + device.dy());
    const qreal bottom = std::round((rect.bottom() + 1) * device.m22() + device.dy());
    const QTransform back = device.inverted();
    painter.fillRect(back.mapRect(QRectF(right - thick, top, thick, bottom - top)), color);
    painter.fillRect(back.mapRect(QRectF(left, bottom - thick, right - thick - left, thick)), color);
}

QColor CentredCellDelegate::gridLineColor(const QStyle &style, const QStyleOptionViewItem &option) const
{
    // The style derives it from the palette anew at every asking.
    if (&style != m_lineStyle || option.palette.cacheKey() != m_linePalette) {
        m_lineStyle = &style;
        m_linePalette = option.palette.cacheKey();
        // The hint comes back as an int that holds a packed ARGB value.
        m_lineColor = QColor::fromRgba(QRgb(style.styleHint(QStyle::SH_Table_GridLineColor, &option, option.widget)));
    }
    return m_lineColor;
}

void CentredCellDelegate::useFont(const QFont &font) const
{
    // A raw font that came out invalid is tried again at each call, even for the same font.
    if (m_rawFont.isValid() && font == m_font)
        return;
    m_font = font;
    m_rawFont = QRawFont::fromFont(font);
    // All 256 Latin-1 characters in order, so that a glyph's place is its character code: the
    // glyph of "A" lands in m_glyphs[65].
    QString latin1(int(m_glyphs.size()), QChar());
    for (int c = 0; c < latin1.size(); ++c)
        latin1[c] = QChar(char16_t(c));
    const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(latin1);
    const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(glyphs);
    // Entries that get no glyph stay 0, which drawText() takes as missing.
    m_glyphs.fill(0);
    m_advances.fill(0);
    for (qsizetype c = 0; c < glyphs.size() && c < qsizetype(m_glyphs.size()); ++c) {
        m_glyphs[size_t(c)] = glyphs[c];
        m_advances[size_t(c)] = advances.value(c).x();
    }
}

void CentredCellDelegate::drawText(QPainter &painter, const QRect &cell, int margin, Qt::Alignment alignment,
                                   const QString &text) const
{
    std::array<quint32, kMaxGlyphs> glyphs;
    std::array<QPointF, kMaxGlyphs> positions;
    const int count = int(text.size());
    qreal width = 0;
    // Tested before the loop, which would otherwise write past the fixed arrays: with 33
    // characters it does not run at all.
    bool laidOut = m_rawFont.isValid() && count <= kMaxGlyphs;
    for (int i = 0; laidOut && i < count; ++i) {
        const char16_t c = text[i].unicode();
        laidOut = c < m_glyphs.size() && m_glyphs[c] != 0;
        if (laidOut) {
            glyphs[size_t(i)] = m_glyphs[c];
            // Each glyph stands at the sum of the advances before it: advances of 7, 7 and 4 give
            // 0, 7 and 14, and a width of 18.
            positions[size_t(i)] = QPointF(width, 0);
            width += m_advances[c];
        }
    }
    // A text may reach into the margins; one too wide for the cell is cut by it.
    const QRect area = cell.adjusted(margin, 0, -margin, 0);
    if (!laidOut || width > cell.width()) {
        painter.drawText(cell, int(alignment) | Qt::TextSingleLine, text);
        return;
    }
    const qreal ascent = m_rawFont.ascent();
    const qreal height = ascent + m_rawFont.descent();
    qreal x = area.left();
    // The slack may be negative: a cell 50 wide at 0 with margin 3 has an area of 44 from 3, so a
    // centred text 47 wide starts at 1.5.
    if (alignment & Qt::AlignHCenter)
        x += (area.width() - width) / 2;
    else if (alignment & Qt::AlignRight)
        x += area.width() - width;
    // Glyph runs are placed by their baseline. With ascent 11, descent 3 and an area 20 high,
    // centring puts it 11 + 3 = 14 below the top.
    qreal baseline = area.top() + ascent;
    if (alignment & Qt::AlignVCenter)
        baseline += (area.height() - height) / 2;
    else if (alignment & Qt::AlignBottom)
        baseline += area.height() - height;
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    // setRawData() keeps the pointers without copying, so both arrays must live until the run is
    // drawn.
    run.setRawData(glyphs.data(), positions.data(), count);
    painter.drawGlyphRun(QPointF(std::round(x), std::round(baseline)), run);
}

} // namespace orvessa
