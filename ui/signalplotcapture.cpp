// The signal plot's whole-capture mode: the picked signals drawn over every
// frame of the capture from a signal index that a thread builds once.
#include "capture/capturestore.h"
#include "ui/captureindexsource.h"
#include "ui/plotbase.h"
#include "ui/signalplot.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

#include <cmath>

namespace orvessa {

namespace {

// Often enough for the build's progress, and to follow a resize.
constexpr int kCaptureTickMs = 200;
const char kCaptureText[] = "Whole Capture";
const char kLiveText[] = "Live";

// What tells the signals an index was built for from others, across a
// reload of the DBC files too.
std::vector<std::string> indexKeys(const std::vector<SignalTrace> &traces)
{
    std::vector<std::string> keys;
    for (const SignalTrace &trace : traces)
        keys.push_back(std::to_string(messageKey(trace.message->id, trace.message->extended))
                       + (trace.sent ? "T" : "R") + std::to_string(trace.signal) + trace.dbcSignal().name);
    return keys;
}

} // namespace

SignalPlot::~SignalPlot()
{
    // A CSV export running is let finish, so its file is whole.
    m_csvJob.finish();
    // Its thread may still post its end to this window.
    m_indexJob.stop();
}

void SignalPlot::setUpCapture(QHBoxLayout &buttons)
{
    m_wholeCapture = new QPushButton(kCaptureText, this);
    m_wholeCapture->setObjectName("SignalPlotCapture");
    m_wholeCapture->setToolTip("Draw the picked signals over every frame captured since start-up, or back to live");
    m_wholeCapture->setEnabled(false);
    // Wide enough for either text, so the buttons beside it stay put.
    m_wholeCapture->setMinimumWidth(m_wholeCapture->sizeHint().width());
    buttons.insertWidget(2, m_wholeCapture);
    connect(m_wholeCapture, &QPushButton::clicked, this, &SignalPlot::onSignalPlotCaptureClicked);
    m_captureTick.setInterval(kCaptureTickMs);
    connect(&m_captureTick, &QTimer::timeout, this, &SignalPlot::onCaptureTick);
    m_indexJob.onBuilt = [this](uint64_t build, const Result<std::shared_ptr<const SignalIndex>> &built) {
        QMetaObject::invokeMethod(this, [this, build, built] { onIndexBuilt(build, built); }, Qt::QueuedConnection);
    };
}

void SignalPlot::setCapture(const CaptureStore &store)
{
    m_captureStore = &store;
    m_wholeCapture->setEnabled(true);
}

void SignalPlot::onSignalPlotCaptureClicked()
{
    if (m_captureMode)
        return showLive();
    if (!m_captureStore)
        return;
    m_captureMode = true;
    setPaused(true);
    m_pause->setEnabled(false);
    m_wholeCapture->setText(kLiveText);
    m_plot->xAxis->setLabel("seconds from the capture's first frame");
    startIndexBuild();
}

void SignalPlot::showLive()
{
    m_indexJob.stop();
    m_index.reset();
    m_indexKeys.clear();
    m_captureDrawn = nullptr;
    m_captureTick.stop();
    m_captureMode = false;
    m_wholeCapture->setText(kCaptureText);
    m_pause->setEnabled(true);
    m_plot->xAxis->setLabel("seconds");
    m_cursor->setVisible(false);
    m_cursorText->clear();
    // Whatever the capture's picture was, the live one is drawn afresh.
    m_drawnPoints.clear();
    setPaused(false);
}

void SignalPlot::startIndexBuild()
{
    const auto &traces = m_signals.traces();
    m_indexKeys = indexKeys(traces);
    m_index.reset();
    m_captureDrawn = nullptr;
    for (int k = 0; k < m_plot->graphCount(); ++k)
        m_plot->graph(k)->data()->clear();
    m_plot->replot(QCustomPlot::rpQueuedReplot);
    if (traces.empty()) {
        m_indexJob.stop();
        m_cursorText->setText("Tick or double-click signals in the overview's signal rows to plot them");
        return;
    }
    std::vector<IndexedSignal> wanted;
    for (const SignalTrace &trace : traces)
        wanted.push_back({trace.sent, *trace.message, trace.signal});
    m_indexBuild = m_indexJob.start(captureIndexSource(m_captureStore->snapshot()), std::move(wanted));
    m_cursorText->setText("Building the signal index of the whole capture…");
    m_captureTick.start();
}

void SignalPlot::onIndexBuilt(uint64_t build, const Result<std::shared_ptr<const SignalIndex>> &built)
{
    if (!m_captureMode || build != m_indexBuild)
        return;
    if (!built.ok()) {
        const QString why = QString::fromStdString(built.error());
        m_cursorText->setText("The signal index could not be built: " + why);
        emit indexNotice("Signal index not built: " + why);
        return;
    }
    m_index = built.value();
    emit indexNotice(QString::fromStdString(signalIndexNotice(*m_index)));
    m_cursorText->setText(QStringLiteral("Whole capture: %1 frames over %2 s")
                              .arg(m_index->frames())
                              .arg(m_index->seconds(), 0, 'f', 3));
    zoomTo(0.0, std::max(1e-3, m_index->seconds()));
}

void SignalPlot::onCaptureTick()
{
    if (!m_captureMode || !isVisible()) {
        m_captureTick.stop();
        return;
    }
    if (m_indexJob.running()) {
        const uint64_t total = std::max<uint64_t>(1, m_indexJob.framesTotal());
        m_cursorText->setText(QStringLiteral("Building the signal index of the whole capture… %1 %")
                                  .arg(m_indexJob.framesRead() * 100 / total));
        return;
    }
    // Follows a resize, which changes the number of columns.
    redrawCapture();
}

void SignalPlot::redrawCapture()
{
    if (!m_captureStore)
        return;
    if (indexKeys(m_signals.traces()) != m_indexKeys)
        return startIndexBuild();
    if (int(m_signals.traces().size()) != m_plot->graphCount())
        return rebuild();
    if (isVisible() && !m_captureTick.isActive())
        m_captureTick.start();
    if (!m_index || int(m_index->indexed().size()) != m_plot->graphCount())
        return;
    const QCPRange shown = m_plot->xAxis->range();
    if (m_captureDrawn == m_index.get() && m_captureRange == std::make_pair(shown.lower, shown.upper)
        && m_captureSize == m_plot->size())
        return;
    const size_t columns = size_t(std::max(1, m_plot->axisRect()->width()));
    const Result<std::vector<IndexLine>> lines = m_index->lines(shown.lower, shown.upper, columns);
    if (!lines.ok()) {
        m_cursorText->setText("The capture could not be read: " + QString::fromStdString(lines.error()));
        return;
    }
    m_captureDrawn = m_index.get();
    m_captureRange = {shown.lower, shown.upper};
    m_captureSize = m_plot->size();
    std::map<QCPAxis *, QCPRange> fitted;
    for (size_t k = 0; k < lines.value().size(); ++k) {
        const IndexLine &line = lines.value()[k];
        const QVector<double> xs(line.seconds.begin(), line.seconds.end());
        const QVector<double> ys(line.values.begin(), line.values.end());
        setSeries(k, xs, ys, shown, fitted);
    }
    fitAxesAndReplot(fitted);
}

QString SignalPlot::captureReadingsAt(double seconds) const
{
    QStringList parts;
    parts << QStringLiteral("%1 s").arg(seconds, 0, 'f', 3);
    if (!m_index)
        return parts.front();
    const Result<std::vector<std::optional<double>>> values = m_index->valuesAt(seconds);
    if (!values.ok())
        return parts.front() + "   the capture could not be read: " + QString::fromStdString(values.error());
    for (size_t k = 0; k < m_index->indexed().size(); ++k) {
        const IndexedSignal &signal = m_index->indexed()[k];
        parts << seriesName(signal.message, signal.dbcSignal(), signal.sent) + ' '
                     + readingText(signal.dbcSignal(), values.value()[k]);
    }
    return parts.join(QStringLiteral("   "));
}

bool SignalPlot::exportCaptureCsv(const QString &path)
{
    if (!m_index) {
        emit csvNotice(QStringLiteral("CSV export: the whole capture's index is still being built; export again when "
                                      "it is drawn"),
                       false);
        return false;
    }
    // The index holds the capture as it was read, so the thread reads the
    // same frames whatever the capture takes or the window shows meanwhile.
    m_csvJob.start(QFile::encodeName(path).toStdString(), m_index);
    m_csvTick.start();
    return true;
}

void SignalPlot::closeEvent(QCloseEvent *event)
{
    // A build still running ends with the window; showing it again starts one afresh.
    if (m_indexJob.running()) {
        m_indexJob.stop();
        m_indexKeys.clear();
    }
    QWidget::closeEvent(event);
}

} // namespace orvessa
