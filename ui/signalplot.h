#pragma once

#include "bus/bussignals.h"
#include "bus/signalcsv.h"
#include "bus/signalindex.h"

#include <QTimer>
#include <QVector>
#include <QWidget>

#include <map>
#include <optional>
#include <string>

class QCPAxis;
class QCPRange;
class QCPItemStraightLine;
class QHBoxLayout;
class QLabel;
class QMouseEvent;
class QPushButton;

namespace orvessa {

class CaptureStore;
class PlotBase;

// The signals picked in the overview drawn over time, live: one value axis
// per unit, pause, zoom and pan along the time axis (wheel and drag), and a
// cursor that reads out every signal's value at a time. Each signal is
// drawn as the least and greatest value of every pixel column from its
// trace's block index, so millions of points redraw quickly.
//
// "Whole Capture" draws the same signals over every frame the capture kept
// since start-up instead, from an index of each signal's extremes per time
// slice that a thread builds once; the button then reads "Live" and goes
// back. Its seconds count from the capture's first frame.
class SignalPlot final : public QWidget {
    Q_OBJECT
public:
    explicit SignalPlot(const BusSignals &decoded);
    ~SignalPlot() override;

    void setOwner(QWidget &owner) { m_owner = &owner; }
    void open();
    // The picked signals changed: one series each, on its unit's axis.
    void rebuild();
    // Draws the traces within the time range shown (following the newest while live).
    void redraw();

    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    // Seconds from the traces' origin where the range shown starts, and a new range (which pauses).
    double shownFrom() const;
    void zoomTo(double fromSeconds, double toSeconds);
    // Each signal's value at a time, as the cursor reads it: "Speed 12.5 km/h".
    QString readingsAt(double seconds) const;
    PlotBase &plot() { return *m_plot; }
    // Starts writing the series as CSV on a thread of its own: every point
    // the traces hold now, or in "Whole Capture" every point of the capture.
    // False, saying why in csvNotice, while an export still runs (or before
    // the capture's index is built). Its progress and end come as csvNotice.
    bool exportCsv(const QString &path);
    bool csvExportRunning() const { return m_csvJob.running(); }
    // The picture as PNG; false when the file cannot be written.
    bool exportPng(const QString &path);

    // The capture "Whole Capture" draws; without one the button is off.
    void setCapture(const CaptureStore &store);
    bool showingCapture() const { return m_captureMode; }
    // The index drawn, once built.
    const SignalIndex *captureIndex() const { return m_index.get(); }

signals:
    // News for the Notice panel: the index built, and in how long, or why not.
    void indexNotice(const QString &text);
    // The CSV export for the Notice panel: how far it is or why a second
    // one is refused (news false), or how it ended (news true).
    void csvNotice(const QString &text, bool news);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The same words in the legend and the cursor's read-out, live or over the whole capture.
    static QString seriesName(const DbcMessage &message, const DbcSignal &signal, bool sent);
    // A value with its unit, or a dash before the signal has one.
    static QString readingText(const DbcSignal &signal, std::optional<double> value);
    void connectControls();
    void onSignalPlotPauseClicked();
    void onSignalPlotWholeClicked();
    void onSignalPlotCsvClicked();
    void connectCsvExport();
    void onCsvWritten(const SignalCsvProgress &done, const Status &written);
    void onSignalPlotPngClicked();
    void onPlotMouseMove(QMouseEvent *event);
    void onUserRange();
    // Seconds from the traces' origin to the newest point any of them holds.
    double newestSeconds() const;
    // Hands series k its points, widening its unit axis's fitted range by the points shown.
    void setSeries(size_t k, const QVector<double> &xs, const QVector<double> &ys, const QCPRange &shown,
                   std::map<QCPAxis *, QCPRange> &fitted);
    // Each value axis to its fitted range with a margin, then a redraw.
    void fitAxesAndReplot(const std::map<QCPAxis *, QCPRange> &fitted);
    void setUpCapture(QHBoxLayout &buttons);
    void onSignalPlotCaptureClicked();
    void onIndexBuilt(uint64_t build, const Result<std::shared_ptr<const SignalIndex>> &built);
    void onCaptureTick();
    void startIndexBuild();
    void showLive();
    void redrawCapture();
    QString captureReadingsAt(double seconds) const;
    bool exportCaptureCsv(const QString &path);

    const BusSignals &m_signals;
    QWidget *m_owner = nullptr;
    PlotBase *m_plot = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_whole = nullptr;
    QPushButton *m_csv = nullptr;
    QPushButton *m_png = nullptr;
    QLabel *m_cursorText = nullptr;
    QCPItemStraightLine *m_cursor = nullptr;
    std::map<std::string, QCPAxis *> m_unitAxes;
    std::vector<QCPAxis *> m_seriesAxes;
    QTimer m_tick;
    bool m_paused = false;
    double m_spanSeconds = 60.0;
    bool m_settingRange = false;
    // What the last picture showed: points of each trace and the time range.
    std::vector<size_t> m_drawnPoints;
    std::pair<double, double> m_drawnRange;
    QSize m_drawnSize;

    // The whole capture's mode: the index of the picked signals, the
    // signals it was started for, and what its last picture showed.
    QPushButton *m_wholeCapture = nullptr;
    const CaptureStore *m_captureStore = nullptr;
    bool m_captureMode = false;
    SignalIndexJob m_indexJob;
    uint64_t m_indexBuild = 0;
    std::shared_ptr<const SignalIndex> m_index;
    std::vector<std::string> m_indexKeys;
    QTimer m_captureTick;
    const SignalIndex *m_captureDrawn = nullptr;
    std::pair<double, double> m_captureRange;
    QSize m_captureSize;

    // The CSV export running, if any, and the tick that tells how far it is.
    SignalCsvJob m_csvJob;
    QTimer m_csvTick;
};

} // namespace orvessa
