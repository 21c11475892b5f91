/*
 * Draws the picked signals over time, with a graph for each trace and a value axis for each unit,
 * and exports them as CSV or PNG. While the window is visible and not paused, a timer calls
 * redraw(), which moves the time axis to the newest point, thins long traces to the plot's width
 * and fits the value axes. rebuild() makes the graphs and axes afresh when the set of traces
 * changes. m_settingRange marks range changes made by the code itself, so that others count as the
 * user's and pause the plot. In capture mode, redrawing, readings and CSV export take their own
 * path.
 */
#include "ui/signalplot.h"

#include "ui/plotbase.h"
#include "ui/windowicon.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace orvessa {

namespace {

// Five pictures a second: live to the eye, and cheap at the line rate.
constexpr int kRedrawMs = 200;
// How often a CSV export running tells how far it is.
constexpr int kCsvProgressMs = 250;
// Traces take these in turn: with eight colours, the ninth trace has the first colour again.
const QColor kColours[] = {QColor(0, 70, 200),  QColor(200, 0, 0),    QColor(0, 140, 0),  QColor(150, 0, 150),
                           QColor(230, 120, 0), QColor(0, 150, 150), QColor(120, 80, 0), QColor(90, 90, 200)};

} // namespace

QString SignalPlot::seriesName(const DbcMessage &message, const DbcSignal &signal, bool sent)
{
    return QString::fromStdString(message.name + "." + signal.name) + (sent ? QStringLiteral(" (Tx)") : QString());
}

QString SignalPlot::readingText(const DbcSignal &signal, std::optional<double> value)
{
    if (!value)
        return QStringLiteral("–");
    // Fifteen significant digits hide the rounding of binary fractions: 0.1 + 0.2 reads 0.3, not
    // 0.30000000000000004.
    QString text = QString::number(*value, 'g', 15);
    if (!signal.unit.empty())
        text += ' ' + QString::fromStdString(signal.unit);
    return text;
}

SignalPlot::SignalPlot(const BusSignals &decoded) : QWidget(nullptr), m_signals(decoded)
{
    setObjectName("SignalPlot");
    setWindowTitle("Signal Plot");
    setWindowIcon(orvessaWindowIcon());
    setWindowFlag(Qt::Window);
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    m_pause = new QPushButton("Pause", this);
    m_pause->setObjectName("SignalPlotPause");
    m_pause->setCheckable(true);
    m_whole = new QPushButton("Whole Time", this);
    m_whole->setObjectName("SignalPlotWhole");
    m_csv = new QPushButton("Export CSV…", this);
    m_csv->setObjectName("SignalPlotCsv");
    m_png = new QPushButton("Save PNG…", this);
    m_png->setObjectName("SignalPlotPng");
    for (QPushButton *b : {m_pause, m_whole, m_csv, m_png})
        buttons->addWidget(b);
    setUpCapture(*buttons);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_plot = new PlotBase(this);
    m_plot->setObjectName("SignalPlotArea");
    m_plot->xAxis->setLabel("seconds");
    m_plot->xAxis->setRange(0, m_spanSeconds);
    m_plot->yAxis2->setVisible(false);
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // Drag and zoom act on time alone. The value axes are fitted again at a redraw, which would
    // undo a vertical move.
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal);
    m_plot->axisRect()->setRangeZoom(Qt::Horizontal);
    m_cursor = new QCPItemStraightLine(m_plot);
    m_cursor->setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
    m_cursor->setVisible(false);
    layout->addWidget(m_plot, 1);
    m_cursorText = new QLabel(this);
    m_cursorText->setObjectName("SignalPlotCursor");
    m_cursorText->setTextFormat(Qt::PlainText);
    m_cursorText->setText("Tick or double-click signals in the overview's signal rows to plot them");
    layout->addWidget(m_cursorText);
    const QFontMetrics fm = fontMetrics();
    resize(fm.horizontalAdvance(QLatin1Char('0')) * 130, fm.height() * 36);
    m_plot->setMinimumHeight(fm.height() * 12);
    // Connected only after the time axis has its first range: with the connection already made,
    // that setRange() could pass for a move by the user and pause the plot.
    connectControls();
    rebuild();
}

void SignalPlot::connectControls()
{
    connect(m_pause, &QPushButton::clicked, this, &SignalPlot::onSignalPlotPauseClicked);
    connect(m_whole, &QPushButton::clicked, this, &SignalPlot::onSignalPlotWholeClicked);
    connect(m_csv, &QPushButton::clicked, this, &SignalPlot::onSignalPlotCsvClicked);
    connectCsvExport();
    connect(m_png, &QPushButton::clicked, this, &SignalPlot::onSignalPlotPngClicked);
    connect(m_plot, &QCustomPlot::mouseMove, this, &SignalPlot::onPlotMouseMove);
    connect(m_plot->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, &SignalPlot::onUserRange);
    m_tick.setInterval(kRedrawMs);
    connect(&m_tick, &QTimer::timeout, this, &SignalPlot::redraw);
}

void SignalPlot::connectCsvExport()
{
    m_csvTick.setInterval(kCsvProgressMs);
    connect(&m_csvTick, &QTimer::timeout, this,
            [this] { emit csvNotice(QString::fromStdString(signalCsvProgressNotice(m_csvJob.progress())), false); });
    // The job reports from its writing thread, so the call is queued onto the window's own thread,
    // where widgets and timers may be touched. The results are captured by value because the
    // references do not outlast this callback.
    m_csvJob.onWritten = [this](const SignalCsvProgress &done, const Status &written) {
        QMetaObject::invokeMethod(this, [this, done, written] { onCsvWritten(done, written); }, Qt::QueuedConnection);
    };
}

void SignalPlot::open()
{
    // A transient parent can only be set between native windows. The owner must already have one,
    // and create() makes this window's before it is first shown.
    if (m_owner && m_owner->windowHandle()) {
        create();
        windowHandle()->setTransientParent(m_owner->windowHandle());
    }
    rebuild();
    show();
    raise();
    activateWindow();
}

void SignalPlot::showEvent(QShowEvent *event)
{
    // A plot paused before it was hidden stays paused when it is shown again.
    if (!m_paused)
        m_tick.start();
    QWidget::showEvent(event);
}

void SignalPlot::hideEvent(QHideEvent *event)
{
    m_tick.stop();
    QWidget::hideEvent(event);
}

void SignalPlot::rebuild()
{
    // Forgetting what was drawn makes the redraw() at the end draw in any case. Graphs are removed
    // before the axes they stand on, and the plot's two built-in value axes are kept for reuse.
    m_drawnPoints.clear();
    m_plot->removeSeriesFrom(0);
    for (auto &[unit, axis] : m_unitAxes)
        if (axis != m_plot->yAxis && axis != m_plot->yAxis2)
            m_plot->axisRect()->removeAxis(axis);
    m_unitAxes.clear();
    m_seriesAxes.clear();
    m_plot->yAxis2->setVisible(false);
    m_plot->yAxis->setLabel({});
    const auto &traces = m_signals.traces();
    for (size_t k = 0; k < traces.size(); ++k) {
        const std::string &unit = traces[k].dbcSignal().unit;
        // Traces with the same unit share an axis. Units rpm, °C, rpm give two axes: the first and
        // third trace on the left, the second on the right.
        auto found = m_unitAxes.find(unit);
        if (found == m_unitAxes.end()) {
            // The first unit on the left, the second on the right, more further right.
            QCPAxis *axis = m_unitAxes.empty()        ? m_plot->yAxis
                            : m_unitAxes.size() == 1 ? m_plot->yAxis2
                                                     : m_plot->axisRect()->addAxis(QCPAxis::atRight);
            axis->setVisible(true);
            axis->setLabel(unit.empty() ? QStringLiteral("(no unit)") : QString::fromStdString(unit));
            found = m_unitAxes.emplace(unit, axis).first;
        }
        QCPGraph *graph = m_plot->addGraph(m_plot->xAxis, found->second);
        graph->setName(seriesName(*traces[k].message, traces[k].dbcSignal(), traces[k].sent));
        graph->setPen(QPen(kColours[k % std::size(kColours)], 1));
        // redraw() already thins the points to the width of the plot, so the library need not do
        // it a second time.
        graph->setAdaptiveSampling(false);
        // Kept in step with the graphs: entry k is the value axis of graph k, which setSeries()
        // relies on.
        m_seriesAxes.push_back(found->second);
    }
    redraw();
}

double SignalPlot::shownFrom() const
{
    return m_plot->xAxis->range().lower;
}

double SignalPlot::newestSeconds() const
{
    // Starting at the origin gives 0 seconds when no trace has a point yet.
    int64_t newest = m_signals.originNs();
    for (const SignalTrace &trace : m_signals.traces())
        if (!trace.tNs.empty())
            newest = std::max(newest, trace.tNs.back());
    return double(newest - m_signals.originNs()) / 1e9;
}

void SignalPlot::setPaused(bool paused)
{
    m_paused = paused;
    // setChecked() does not emit clicked(), so this does not come back through the button's
    // handler.
    m_pause->setChecked(paused);
    if (paused)
        m_tick.stop();
    else if (isVisible())
        m_tick.start();
    // Going on redraws at once instead of waiting for the next tick, so the plot jumps straight to
    // the newest points.
    if (!paused)
        redraw();
}

void SignalPlot::zoomTo(double fromSeconds, double toSeconds)
{
    // Paused first, because a running plot would move the range back to the newest point in the
    // redraw() below.
    setPaused(true);
    m_settingRange = true;
    m_plot->xAxis->setRange(fromSeconds, toSeconds);
    m_settingRange = false;
    redraw();
}

void SignalPlot::onUserRange()
{
    if (m_settingRange)
        return;
    // A drag or a wheel turn on the time axis: the user looks at a time of
    // their own, which the newest frames must not pull away.
    if (!m_paused)
        setPaused(true);
    // The timer is stopped by now, so the range the user moved to has to be drawn from here.
    redraw();
}

void SignalPlot::redraw()
{
    if (m_captureMode)
        return redrawCapture();
    const auto &traces = m_signals.traces();
    // rebuild() adds one graph for each trace and calls redraw() again, which then finds the
    // counts equal and goes on.
    if (int(traces.size()) != m_plot->graphCount())
        return rebuild();
    const int64_t origin = m_signals.originNs();
    if (!m_paused) {
        const double to = newestSeconds();
        // The width comes from the axis itself, so a zoom made before or during a pause is kept
        // when the plot follows again. It is held to at least a millisecond.
        m_spanSeconds = std::max(1e-3, m_plot->xAxis->range().size());
        m_settingRange = true;
        // The newest point sits at the right edge once the span is filled. With a span of 10 s, a
        // newest point at 25 s shows 15 to 25, and one at 4 s shows 0 to 10.
        m_plot->xAxis->setRange(std::max(to, m_spanSeconds) - m_spanSeconds, std::max(to, m_spanSeconds));
        m_settingRange = false;
    }
    const QCPRange shown = m_plot->xAxis->range();
    // Nothing new and nothing moved: the picture stays.
    std::vector<size_t> points;
    for (const SignalTrace &trace : traces)
        points.push_back(trace.values.size());
    // An empty list must not stop here: after the last trace is dropped, both lists are empty and
    // the range may be unchanged, yet a replot is needed to take the old curve off the screen.
    if (points == m_drawnPoints && std::make_pair(shown.lower, shown.upper) == m_drawnRange && m_plot->size() == m_drawnSize && !points.empty())
        return;
    m_drawnPoints = std::move(points);
    m_drawnRange = {shown.lower, shown.upper};
    m_drawnSize = m_plot->size();
    const int64_t fromNs = origin + int64_t(shown.lower * 1e9);
    const int64_t toNs = origin + int64_t(shown.upper * 1e9);
    const size_t columns = size_t(std::max(1, m_plot->axisRect()->width()));
    std::map<QCPAxis *, QCPRange> fitted;
    for (size_t k = 0; k < traces.size(); ++k) {
        const SignalTrace &trace = traces[k];
        QVector<double> xs, ys;
        // Both searches need the times of a trace in ascending order. They give the points from
        // fromNs to toNs, ends included.
        const auto first = std::lower_bound(trace.tNs.begin(), trace.tNs.end(), fromNs);
        const auto last = std::upper_bound(first, trace.tNs.end(), toNs);
        // On a plot 800 pixels wide, up to 1600 points are drawn one by one. Beyond that a column
        // adds its lowest and highest value, so short peaks stay visible while the number of
        // points drawn stays bounded.
        if (size_t(last - first) <= 2 * columns) {
            // Few enough to draw each, with the points just outside so the line reaches the edges.
            const size_t a = size_t(std::max<std::ptrdiff_t>(0, first - trace.tNs.begin() - 1));
            // For points 5 to 8 in view, first is 5 and last is 9, so a is 4 and b is 10, and
            // points 4 to 9 are drawn. At the ends of the trace both are held to its bounds.
            const size_t b = std::min(trace.tNs.size(), size_t(last - trace.tNs.begin()) + 1);
            for (size_t i = a; i < b; ++i) {
                xs << double(trace.tNs[i] - origin) / 1e9;
                ys << trace.values[i];
            }
        } else {
            const ColumnEnvelope e = traceEnvelope(trace, fromNs, toNs, columns);
            for (size_t c = 0; c < e.low.size(); ++c) {
                // A column without points is skipped, so the line runs on to the next one that has
                // some instead of dropping to a made-up value.
                if (!e.filled[c])
                    continue;
                const double x = (e.columnX(c) - double(origin)) / 1e9;
                // Two points at the same time make a vertical stroke from the lowest to the
                // highest value of the column.
                xs << x << x;
                ys << e.low[c] << e.high[c];
            }
        }
        setSeries(k, xs, ys, shown, fitted);
    }
    fitAxesAndReplot(fitted);
}

void SignalPlot::setSeries(size_t k, const QVector<double> &xs, const QVector<double> &ys, const QCPRange &shown,
                           std::map<QCPAxis *, QCPRange> &fitted)
{
    // Points just outside the view are drawn but do not count for the fit, so a value the user
    // cannot see does not stretch the axis. Series on the same axis widen one common range. An
    // axis with no point in view gets no entry and keeps its old range.
    for (qsizetype i = 0; i < ys.size(); ++i) {
        if (xs[i] < shown.lower || xs[i] > shown.upper)
            continue;
        auto [at, made] = fitted.try_emplace(m_seriesAxes[k], QCPRange(ys[i], ys[i]));
        if (!made)
            at->second.expand(ys[i]);
    }
    // The last argument tells the graph that the times are already sorted, so xs must never be
    // handed over out of order.
    m_plot->graph(int(k))->setData(xs, ys, true);
}

void SignalPlot::fitAxesAndReplot(const std::map<QCPAxis *, QCPRange> &fitted)
{
    for (const auto &[axis, range] : fitted) {
        // Values from 0 to 100 get an axis from -5 to 105. A flat line has no height to take 5 %
        // of, so its own size is used, with at least 1: a steady 50 gets 47.5 to 52.5, a steady 3
        // gets 2 to 4.
        const double margin = range.size() > 0 ? range.size() * 0.05 : std::max(1.0, std::abs(range.lower) * 0.05);
        axis->setRange(range.lower - margin, range.upper + margin);
    }
    // Queued, so that several requests before the next pass of the event loop give one drawing.
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

QString SignalPlot::readingsAt(double seconds) const
{
    if (m_captureMode)
        return captureReadingsAt(seconds);
    // Rounded rather than cut off, so a product a hair below a whole nanosecond does not miss the
    // point at that time.
    const int64_t t = m_signals.originNs() + int64_t(std::llround(seconds * 1e9));
    QStringList parts;
    parts << QStringLiteral("%1 s").arg(seconds, 0, 'f', 3);
    for (const SignalTrace &trace : m_signals.traces()) {
        // A reading is the last value at or before the time, held until the next one and not
        // interpolated. With 10 at 1 s and 20 at 2 s, the reading at 1.5 s is 10, and at 0.5 s it
        // is a dash.
        const auto after = std::upper_bound(trace.tNs.begin(), trace.tNs.end(), t);
        std::optional<double> value;
        if (after != trace.tNs.begin())
            value = trace.values[size_t(after - trace.tNs.begin()) - 1];
        parts << seriesName(*trace.message, trace.dbcSignal(), trace.sent) + ' '
                     + readingText(trace.dbcSignal(), value);
    }
    return parts.join(QStringLiteral("   "));
}

void SignalPlot::onPlotMouseMove(QMouseEvent *event)
{
    if (!m_plot->axisRect()->rect().contains(event->pos()))
        return;
    const double x = m_plot->xAxis->pixelToCoord(event->position().x());
    // The line runs endlessly through its two points; the same x with two different heights makes
    // it vertical.
    m_cursor->point1->setCoords(x, 0);
    m_cursor->point2->setCoords(x, 1);
    m_cursor->setVisible(true);
    m_cursorText->setText(readingsAt(x));
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void SignalPlot::onSignalPlotPauseClicked()
{
    setPaused(m_pause->isChecked());
}

void SignalPlot::onSignalPlotWholeClicked()
{
    if (m_captureMode) {
        if (m_index)
            zoomTo(0.0, std::max(1e-3, m_index->seconds()));
        return;
    }
    // The lower limit keeps the range from being empty when no point has arrived yet.
    zoomTo(0.0, std::max(1e-3, newestSeconds()));
}

// True means that the export was started, not that the file is written; how it ended comes later
// through csvNotice. False means that another export is still running.
bool SignalPlot::exportCsv(const QString &path)
{
    if (m_csvJob.running()) {
        emit csvNotice(QString::fromStdString(signalCsvRefusal(m_csvJob.progress())), false);
        return false;
    }
    if (m_captureMode)
        return exportCaptureCsv(path);
    // The traces go on growing and drop their older half when full while
    // the file is written, so the thread writes a copy of their points.
    m_csvJob.start(QFile::encodeName(path).toStdString(), copyTraces(m_signals.traces()), m_signals.originNs());
    m_csvTick.start();
    return true;
}

void SignalPlot::onCsvWritten(const SignalCsvProgress &done, const Status &written)
{
    // Another export may have started since this one's thread ended.
    if (!m_csvJob.running())
        m_csvTick.stop();
    // The end of an export is passed as news, unlike the progress texts, so the receiver can keep
    // it for good.
    emit csvNotice(QString::fromStdString(signalCsvEndNotice(done, written)), true);
}

bool SignalPlot::exportPng(const QString &path)
{
    return m_plot->savePng(path);
}

void SignalPlot::onSignalPlotCsvClicked()
{
    // Refused before asking for a file: only one export runs at a time.
    if (m_csvJob.running()) {
        emit csvNotice(QString::fromStdString(signalCsvRefusal(m_csvJob.progress())), false);
        return;
    }
    // exportCsv() checks for a running export again, as the state may have changed by the time the
    // dialog is closed.
    const QString path = QFileDialog::getSaveFileName(this, "Export the series", "signals.csv", "CSV (*.csv)");
    if (!path.isEmpty())
        exportCsv(path);
}

void SignalPlot::onSignalPlotPngClicked()
{
    const QString path = QFileDialog::getSaveFileName(this, "Save the picture", "signals.png", "PNG (*.png)");
    // Leaving the dialog without a name does nothing. A failed save is told in the cursor line,
    // where the next mouse move over the plot replaces it.
    if (!path.isEmpty() && !exportPng(path))
        m_cursorText->setText(QStringLiteral("%1 could not be written").arg(path));
}

} // namespace orvessa
