#include "ui/plotbase.h"

#include "bus/columnenvelope.h"

namespace orvessa {

namespace {

// The bottom picture buffer, cleared to the plot's background instead of
// to transparent: the window's update then copies it as it is, where the
// library's buffer is blended over a background painted first.
class OpaqueBuffer final : public QCPAbstractPaintBuffer {
public:
    OpaqueBuffer(const QSize &size, double ratio, const QColor &background)
        : QCPAbstractPaintBuffer(size, ratio), m_background(background)
    {
        OpaqueBuffer::reallocateBuffer();
    }

    QCPPainter *startPainting() override { return new QCPPainter(&m_image); }
    void draw(QCPPainter *painter) const override
    {
        if (painter && painter->isActive())
            painter->drawImage(QPointF(0, 0), m_image);
    }
    void clear(const QColor &) override { m_image.fill(m_background); }
    const QColor &background() const { return m_background; }

protected:
    void reallocateBuffer() override
    {
        setInvalidated();
        m_image = QImage(qFuzzyCompare(1.0, mDevicePixelRatio) ? mSize : mSize * mDevicePixelRatio,
                         QImage::Format_RGB32);
        m_image.setDevicePixelRatio(mDevicePixelRatio);
    }

private:
    QColor m_background;
    QImage m_image;
};

// A legend entry drawn from a picture of itself, made again only when what
// it shows changes: the library lays out and shapes the entry's text at
// every replot, once for its size and once to draw it, which at the line
// rate costs more than the traces themselves. Exports, which draw without
// cached pictures, get the library's own drawing.
class CachedLegendItem final : public QCPPlottableLegendItem {
public:
    using QCPPlottableLegendItem::QCPPlottableLegendItem;

protected:
    QSize minimumOuterSizeHint() const override
    {
        const Look now = look(QSize(), 0);
        if (!(now == m_sizedFor)) {
            m_size = QCPPlottableLegendItem::minimumOuterSizeHint();
            m_sizedFor = now;
        }
        return m_size;
    }

    void draw(QCPPainter *painter) override
    {
        if (!mPlottable || painter->modes().testFlag(QCPPainter::pmNoCaching)
            || painter->modes().testFlag(QCPPainter::pmVectorized))
            return QCPPlottableLegendItem::draw(painter);
        const double ratio = painter->device()->devicePixelRatioF();
        const Look now = look(mRect.size(), ratio);
        if (!(now == m_drawnFor) || m_picture.isNull()) {
            m_picture = QImage(mRect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            m_picture.setDevicePixelRatio(ratio);
            m_picture.fill(Qt::transparent);
            QCPPainter onPicture(&m_picture);
            onPicture.translate(-mRect.topLeft());
            QCPPlottableLegendItem::draw(&onPicture);
            m_drawnFor = now;
        }
        painter->drawImage(QPointF(mRect.topLeft()), m_picture);
    }

private:
    // Everything the entry's text and icon are drawn from.
    struct Look {
        QString name;
        QFont font;
        QColor text;
        QPen pen, border;
        QBrush brush;
        QSize iconSize, rect;
        int padding = 0;
        double ratio = 0;
        int lineStyle = -1;
        bool selected = false;
        bool operator==(const Look &o) const
        {
            return name == o.name && font == o.font && text == o.text && pen == o.pen && border == o.border
                   && brush == o.brush && iconSize == o.iconSize && rect == o.rect && padding == o.padding
                   && ratio == o.ratio && lineStyle == o.lineStyle && selected == o.selected;
        }
    };

    Look look(QSize rect, double ratio) const
    {
        const auto *graph = qobject_cast<const QCPGraph *>(mPlottable);
        return {mPlottable->name(),
                getFont(),
                getTextColor(),
                mPlottable->pen(),
                getIconBorderPen(),
                mPlottable->brush(),
                mParentLegend->iconSize(),
                rect,
                mParentLegend->iconTextPadding(),
                ratio,
                graph ? int(graph->lineStyle()) : -1,
                mSelected};
    }

    mutable Look m_sizedFor;
    mutable QSize m_size;
    Look m_drawnFor;
    QImage m_picture;
};

} // namespace

PlotBase::PlotBase(QWidget *parent) : QCustomPlot(parent)
{
    // The buffer covers every pixel, so nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(this, &QCustomPlot::beforeReplot, this, &PlotBase::onBeforeReplot);
    setNoAntialiasingOnDrag(true);
    setNotAntialiasedElements(QCP::aeAll);
    // Every layer in one picture buffer: the overlay layer, kept for a
    // selection rectangle these plots never show, would otherwise have a
    // buffer of its own, the plot's whole size, to clear and blend at every
    // redraw.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    yAxis2->setVisible(true);
    legend->setVisible(true);
    legend->setBrush(QColor(255, 255, 255, 200));
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
}

int PlotBase::addSeries(const QString &name, const QColor &colour, bool rightAxis)
{
    QCPGraph *graph = addGraph(xAxis, rightAxis ? yAxis2 : yAxis);
    graph->setName(name);
    graph->setPen(QPen(colour, 1));
    graph->setAdaptiveSampling(false);
    return graphCount() - 1;
}

void PlotBase::removeSeriesFrom(int first)
{
    while (graphCount() > first)
        removeGraph(graphCount() - 1);
}

void PlotBase::setSeries(int series, const std::vector<double> &xs, const std::vector<double> &ys)
{
    QCPGraph *g = graph(series);
    if (!g)
        return;
    const int columns = std::max(1, axisRect()->width());
    if (xs.size() <= size_t(2 * columns)) {
        g->setData(QVector<double>(xs.begin(), xs.end()), QVector<double>(ys.begin(), ys.end()), true);
        return;
    }
    const ColumnEnvelope e = envelopeOf(xs, ys, xAxis->range().lower, xAxis->range().upper, size_t(columns));
    QVector<double> x, y;
    x.reserve(int(2 * e.low.size()));
    y.reserve(int(2 * e.low.size()));
    for (size_t c = 0; c < e.low.size(); ++c) {
        if (!e.filled[c])
            continue;
        x << e.columnX(c) << e.columnX(c);
        y << e.low[c] << e.high[c];
    }
    g->setData(x, y, true);
}

void PlotBase::redraw()
{
    for (QCPAxis *axis : {yAxis, yAxis2}) {
        bool found = false;
        QCPRange range(0, 1);
        for (QCPAbstractPlottable *p : axis->plottables()) {
            bool ok = false;
            const QCPRange r = p->getValueRange(ok, QCP::sdBoth, xAxis->range());
            if (ok)
                range = found ? QCPRange(std::min(range.lower, r.lower), std::max(range.upper, r.upper)) : r;
            found = found || ok;
        }
        axis->setRange(std::min(0.0, range.lower), std::max(1.0, range.upper * 1.1));
    }
    replot(QCustomPlot::rpQueuedReplot);
}

bool PlotBase::opaqueBuffer() const
{
    const auto *bottom = mPaintBuffers.isEmpty() ? nullptr : dynamic_cast<const OpaqueBuffer *>(mPaintBuffers.first().data());
    return bottom && mBackgroundBrush.style() == Qt::SolidPattern && bottom->background() == mBackgroundBrush.color()
           && mBackgroundPixmap.isNull();
}

void PlotBase::onBeforeReplot()
{
    // A series added since the last replot has the library's legend entry:
    // one that draws from a picture takes its place in the same cell.
    for (int i = 0; i < legend->itemCount(); ++i) {
        auto *item = qobject_cast<QCPPlottableLegendItem *>(legend->item(i));
        if (!item || dynamic_cast<CachedLegendItem *>(item) || !item->plottable())
            continue;
        int row = 0, column = 0;
        legend->indexToRowCol(i, row, column);
        QCPAbstractPlottable *plottable = item->plottable();
        legend->take(item);
        delete item;
        legend->addElement(row, column, new CachedLegendItem(legend, plottable));
    }
    // Before the library sizes and clears its buffers for this replot: it
    // keeps a bottom buffer it finds and makes only the missing ones.
    if (opaqueBuffer() || mBackgroundBrush.style() != Qt::SolidPattern || !mBackgroundPixmap.isNull())
        return;
    auto bottom = QSharedPointer<QCPAbstractPaintBuffer>(
        new OpaqueBuffer(viewport().size(), bufferDevicePixelRatio(), mBackgroundBrush.color()));
    if (mPaintBuffers.isEmpty())
        mPaintBuffers.append(bottom);
    else
        mPaintBuffers.first() = bottom;
}

void PlotBase::paintEvent(QPaintEvent *event)
{
    // A new screen resolution, or a background the opaque buffer cannot
    // hold, goes the library's way, which replots where it must.
    if (!opaqueBuffer() || !qFuzzyCompare(bufferDevicePixelRatio(), devicePixelRatioF()))
        return QCustomPlot::paintEvent(event);
    QCPPainter painter(this);
    if (!painter.isActive())
        return;
    for (const QSharedPointer<QCPAbstractPaintBuffer> &buffer : std::as_const(mPaintBuffers))
        buffer->draw(&painter);
}

} // namespace orvessa
