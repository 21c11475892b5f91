#pragma once

#include "bus/bussignals.h"

#include <QTimer>
#include <QWidget>

#include <map>
#include <string>

class QCPAxis;
class QCPItemStraightLine;
class QLabel;
class QMouseEvent;
class QPushButton;

namespace orvessa {

class PlotBase;

// The signals picked in the overview drawn over time, live: one value axis
// per unit, pause, zoom and pan along the time axis (wheel and drag), and a
// cursor that reads out every signal's value at a time. Each signal is
// drawn as the least and greatest value of every pixel column from its
// trace's block index, so millions of points redraw quickly.
class SignalPlot final : public QWidget {
    Q_OBJECT
public:
    explicit SignalPlot(const BusSignals &decoded);

    void setOwner(QWidget &owner) { m_owner = &owner; }
    void open();
    // The picked signals changed: one series each, on its unit's axis.
    void rebuild();
    // Draws the traces within the time range shown (following the newest while live).
    void redraw();

    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    // Seconds from the traces' origin shown, and a new range (which pauses).
    double shownFrom() const;
    double shownTo() const;
    void zoomTo(double fromSeconds, double toSeconds);
    // Each signal's value at a time, as the cursor reads it: "Speed 12.5 km/h".
    QString readingsAt(double seconds) const;
    PlotBase &plot() { return *m_plot; }
    // The series as CSV, and the picture as PNG; false when the file cannot be written.
    bool exportCsv(const QString &path) const;
    bool exportPng(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void connectControls();
    void onSignalPlotPauseClicked();
    void onSignalPlotWholeClicked();
    void onSignalPlotCsvClicked();
    void onSignalPlotPngClicked();
    void onPlotMouseMove(QMouseEvent *event);
    void onUserRange();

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
};

} // namespace orvessa
