#pragma once

#include "bus/busstats.h"
#include "capture/framecapture.h"
#include "bus/serieshistory.h"
#include "common/commcontrol.h"
#include "common/counterclock.h"
#include "common/framewatch.h"
#include "receive/receiveoptions.h"
#include "ui/overviewmodel.h"

#include <QTimer>
#include <QWidget>

#include <map>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;

namespace orvessa {

class BusSignals;
class PlotBase;

// The bus overview window: a row per identifier with its rates, periods
// and bytes, the line's totals and load, and a plot of the last minutes.
// It sees every line the port delivers and every send, beside the main
// window's views, and counts from the port's opening or its own Reset.
class Overview final : public QWidget, public ReceiveWatcher, public SendWatcher {
    Q_OBJECT
public:
    Overview(CommControl &comm, CounterClock &clock, FrameCapture &capture, QWidget *parent = nullptr);
    ~Overview() override;

    // The main window this one stays above while both are open.
    void setOwner(QWidget &owner) { m_owner = &owner; }
    // The main window's identifier filter, for the identifier tooltips.
    void setGridFilter(const FilterSettings &filter) { m_model.setGridFilter(&filter); }
    // Shows the window above its owner.
    void open();

    // The port was opened: the statistics start, and the capture takes its times from here.
    void portOpened();
    // The line broke off (pause, loss, closing): no interval spans it.
    void lineBroken() { m_stats.breakLine(); }
    // The statistics start again; the capture goes on.
    void reset();

    void bytesReceived(size_t count) override;
    void lineReceived(std::string_view line, int64_t counterNow) override;
    void lineSent(std::string_view line) override;
    void sendRefused() override { m_stats.sendRefused(); }

    const BusStats &stats() const { return m_stats; }
    OverviewModel &model() { return m_model; }
    // Where buttons added later go, after Reset.
    QHBoxLayout &buttonRow() { return *m_buttons; }
    // The table above, the totals and plot below; panels added later go between.
    QSplitter &panes() { return *m_splitter; }
    // Decodes the signals of what the statistics count, from now on.
    void setSignals(BusSignals &decoded);
    // The loaded DBC files changed: names and periods follow.
    void signalsReloaded();
    // A row of its own under the filter, for the log buttons.
    QHBoxLayout &logRow() { return *m_logButtons; }
    // Takes in what arrived since the last tick, at once.
    void refreshNow()
    {
        onTick();
        showTotals(nowNs());
    }
    // One sample of the plot, as taken once a second.
    void sampleNow() { onSecond(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int64_t nowNs();
    int64_t counterNs(int64_t counter) const;
    void connectControls();
    void onOverviewResetClicked();
    void onOverviewFilterChanged();
    void onSelectionChanged();
    void onTick();
    void onSecond();
    void showTotals(int64_t now);
    void redrawPlot(int64_t now);

    CommControl &m_comm;
    CounterClock &m_clock;
    FrameCapture &m_capture;
    int64_t m_frequency = 1'000'000'000;
    QWidget *m_owner = nullptr;
    BusStats m_stats;
    OverviewModel m_model;

    QLineEdit *m_filter = nullptr;
    QLabel *m_filterProblem = nullptr;
    QPushButton *m_reset = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QSplitter *m_splitter = nullptr;
    QHBoxLayout *m_logButtons = nullptr;
    QTableView *m_grid = nullptr;
    BusSignals *m_signals = nullptr;
    QLabel *m_totals = nullptr;
    PlotBase *m_plot = nullptr;

    QTimer m_tick;
    unsigned m_ticks = 0;
    QTimer m_second;
    double m_capacity = 0.0;
    // The plot: frames a second of the whole bus, the line's load, and of each selected row.
    SeriesHistory m_busRate;
    SeriesHistory m_rxLoad;
    SeriesHistory m_txLoad;
    struct Watched {
        uint64_t countBefore;
        SeriesHistory rate;
    };
    std::map<size_t, Watched> m_watched;
    uint64_t m_framesBefore = 0;
    uint64_t m_sentBefore = 0;
};

} // namespace orvessa
