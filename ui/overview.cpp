/*
 * Shows the live traffic of a bus in a window: a filterable table, totals and a ten-minute plot.
 * Lines come in through lineReceived and lineSent, are parsed once each and feed the statistics,
 * the capture and, once set, the signals. Two timers carry the results to the screen: the screen
 * tick refreshes the table and totals while the window shows, and the one-second timer adds rates
 * to the histories and redraws the plot. reset() starts statistics, histories and the one-second
 * timer over, and portOpened goes through it.
 */
#include "ui/overview.h"

#include "ui/overviewtotals.h"

#include "bus/bussignals.h"
#include "bus/idfilter.h"
#include "bus/lineload.h"
#include "common/screentick.h"
#include "serial/linesettings.h"
#include "ui/centredcelldelegate.h"
#include "ui/linedlabel.h"
#include "ui/plotbase.h"
#include "ui/windowbasics.h"
#include "ui/windowicon.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>

namespace orvessa {

namespace {

constexpr int64_t kPlotSpanNs = 600'000'000'000; // ten minutes
constexpr int kTicksPerTotals = 4;
// The whole bus's frames a second, and the line's load each way.
constexpr int kFixedSeries = 3;
// Rows plotted beside the whole bus; further selected rows are not drawn.
constexpr size_t kMostPlottedRows = 8;
const QColor kRowColours[kMostPlottedRows] = {QColor(200, 0, 0),   QColor(0, 140, 0),   QColor(150, 0, 150),
                                              QColor(230, 120, 0), QColor(0, 150, 150), QColor(120, 80, 0),
                                              QColor(90, 90, 200), QColor(200, 0, 100)};

// Bytes a second the line can carry with these settings, or 0 when they can't be read; onSecond
// then plots a load of 0. A stop setting other than one or one and a half counts as two.
double capacityOf(const std::string &settings)
{
    const Result<LineSettings> read = readLineSettings(settings);
    if (!read.ok())
        return 0.0;
    const LineSettings &s = read.value();
    const double stop = s.stopBits == LineSettings::StopBits::One          ? 1.0
                        : s.stopBits == LineSettings::StopBits::OneAndHalf ? 1.5
                                                                           : 2.0;
    return lineBytesPerSecond(s.baud, s.dataBits, s.parity != 'N', stop);
}

} // namespace

Overview::Overview(CommControl &comm, CounterClock &clock, FrameCapture &capture, QWidget *parent)
    : QWidget(parent),
      m_comm(comm),
      m_clock(clock),
      m_capture(capture),
      m_model(m_stats),
      m_busRate(kPlotSpanNs),
      m_rxLoad(kPlotSpanNs),
      m_txLoad(kPlotSpanNs)
{
    setObjectName("Overview");
    setWindowTitle("Bus Overview");
    setWindowIcon(orvessaWindowIcon());
    setWindowFlag(Qt::Window);
    // A frequency of zero or less is not taken over, since counterNs divides by it.
    if (const int64_t f = m_clock.frequency(); f > 0)
        m_frequency = f;

    auto *layout = new QVBoxLayout(this);
    m_buttons = new QHBoxLayout;
    auto *filterLabel = new QLabel("Filter (IDs, ranges, commas):", this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName("OverviewFilter");
    m_filter->setPlaceholderText("e.g. 100-1FF, 7E8");
    m_filter->setClearButtonEnabled(true);
    m_filterProblem = new QLabel(this);
    m_filterProblem->setObjectName("OverviewFilterProblem");
    QPalette problem = m_filterProblem->palette();
    problem.setColor(QPalette::WindowText, QColor(180, 0, 0));
    m_filterProblem->setPalette(problem);
    m_reset = new QPushButton("Reset", this);
    m_reset->setObjectName("OverviewReset");
    m_buttons->addWidget(filterLabel);
    m_buttons->addWidget(m_filter, 1);
    m_buttons->addWidget(m_filterProblem, 2);
    m_buttons->addWidget(m_reset);
    layout->addLayout(m_buttons);
    m_logButtons = new QHBoxLayout;
    layout->addLayout(m_logButtons);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    m_splitter = splitter;
    m_grid = new QTableView(splitter);
    m_grid->setObjectName("OverviewGrid");
    m_grid->setModel(&m_model);
    // With its own sorting on, QTableView would sort at once. Instead the header just turns its
    // mark when clicked, and connectControls passes that on to the model.
    m_grid->setSortingEnabled(false);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setShowGrid(false); // the cells draw the grid lines
    m_grid->setTabKeyNavigation(false);
    // Every visible cell is drawn again each screen tick while frames arrive.
    auto *cells = new CentredCellDelegate(m_grid);
    cells->setModelColours(true);
    m_grid->setItemDelegate(cells);
    const QFontMetrics fm = m_grid->fontMetrics();
    QHeaderView *header = m_grid->horizontalHeader();
    // Nothing is sorted until a header is clicked.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // A header keeps its text clear of the sort mark beside it.
    const int headerExtra = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header)
                            + 4 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Widths come from sample texts, not from the rows, so arriving frames never move a column. A
    // column is as wide as its sample plus two digits, or as its title plus the room for the sort
    // mark if that is wider.
    for (int c = 0; c < OverviewModel::ColumnCount; ++c) {
        const QString widest = c == OverviewModel::Id      ? QStringLiteral("other identifiers")
                               : c >= OverviewModel::B0 && c < OverviewModel::Last ? QStringLiteral("B0")
                               : c == OverviewModel::Kind ? QStringLiteral("std RTR")
                               : c == OverviewModel::Count ? QStringLiteral("00000000")
                               : c == OverviewModel::Message ? QStringLiteral("0000000000000000")
                               : c >= OverviewModel::Period && c <= OverviewModel::Jitter ? QStringLiteral("0000.000")
                               : m_model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QString title = m_model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int titleWidth = QFontMetrics(header->font()).horizontalAdvance(title) + headerExtra;
        m_grid->setColumnWidth(c, std::max(fm.horizontalAdvance(widest) + fm.horizontalAdvance("00"), titleWidth));
    }
    auto *bottom = new QWidget(splitter);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_totals = new LinedLabel(bottom);
    m_totals->setObjectName("OverviewTotals");
    m_totals->setTextFormat(Qt::PlainText);
    m_totals->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_totals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As wide and tall as the longest totals, so the plot beside them keeps its place.
    // Fixed, so a new text each tick lays out nothing anew.
    m_totals->setFixedSize(QFontMetrics(m_totals->font()).size(0, widestTotalsText()));
    m_plot = new PlotBase(bottom);
    m_plot->setObjectName("OverviewPlot");
    m_plot->setMinimumHeight(fm.height() * 10);
    m_plot->xAxis->setLabel("seconds");
    m_plot->yAxis->setLabel("frames/s");
    m_plot->yAxis2->setLabel("line load %");
    // These three take the series numbers 0 to 2, which redrawPlot fills by number; kFixedSeries
    // has to match their count.
    m_plot->addSeries("bus frames/s", QColor(0, 70, 200));
    m_plot->addSeries("Rx load %", QColor(120, 120, 120), true);
    m_plot->addSeries("Tx load %", QColor(190, 150, 60), true);
    bottomLayout->addWidget(m_totals, 0, Qt::AlignTop);
    bottomLayout->addWidget(m_plot, 1);
    splitter->addWidget(m_grid);
    splitter->addWidget(bottom);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    int tableWidth = 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < OverviewModel::ColumnCount; ++c)
        tableWidth += m_grid->columnWidth(c);
    resize(tableWidth + 2 * layout->contentsMargins().left(), fm.height() * 44);
    connectControls();
    showTotals(0);
}

Overview::~Overview() = default;

void Overview::connectControls()
{
    connect(m_reset, &QPushButton::clicked, this, &Overview::onOverviewResetClicked);
    connect(m_filter, &QLineEdit::textChanged, this, &Overview::onOverviewFilterChanged);
    // The header turns its sort mark at each click; the table follows it.
    connect(m_grid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, &m_model, &OverviewModel::sort);
    // The selection model exists since setModel and would be replaced by another setModel, which
    // would lose this connection.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Overview::onSelectionChanged);
    // A model reset clears the selection without a selectionChanged signal, so it has to be heard
    // separately, or the plot would keep rows no longer selected.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &Overview::onSelectionChanged);
    const QKeySequence key(Qt::CTRL | Qt::Key_B);
    auto *back = new QShortcut(key, this);
    connect(back, &QShortcut::activated, this, [this] {
        if (m_owner) {
            m_owner->raise();
            m_owner->activateWindow();
        }
    });
    // Only the intervals are set here. The screen tick starts and stops with showEvent and
    // hideEvent; the one-second timer starts in reset() and runs on while the window is hidden, so
    // the histories have no gap.
    m_tick.setInterval(kScreenTickMs);
    connect(&m_tick, &QTimer::timeout, this, &Overview::onTick);
    m_second.setInterval(1000);
    connect(&m_second, &QTimer::timeout, this, &Overview::onSecond);
}

void Overview::open()
{
    // Asked before show(), which would make the window visible and the answer always false.
    const bool first = !windowHandle() || !isVisible();
    QWindow *owner = m_owner ? m_owner->windowHandle() : nullptr;
    if (owner) {
        // A widget never shown has no window handle yet; create() makes one, so that the owner is
        // set before the window first appears.
        create();
        windowHandle()->setTransientParent(owner);
    }
    show();
    raise();
    activateWindow();
    // Fills table and totals at once; otherwise they would show old figures until the next ticks.
    if (first) {
        onTick();
        showTotals(nowNs());
    }
}

void Overview::showEvent(QShowEvent *event)
{
    m_tick.start();
    QWidget::showEvent(event);
}

void Overview::hideEvent(QHideEvent *event)
{
    // Hidden, it still counts but draws nothing.
    m_tick.stop();
    QWidget::hideEvent(event);
}

// Turns counter ticks into nanoseconds, rounding toward zero: 25,000,000 ticks at 10 MHz give
// 2,500,000,000 ns. The product needs 128 bits, since at that frequency it would pass the range of
// int64_t once the counter stands for about 15 minutes.
int64_t Overview::counterNs(int64_t counter) const
{
    if (m_frequency == 1'000'000'000)
        return counter;
    return int64_t(__int128(counter) * 1'000'000'000 / m_frequency);
}

// A clock that can't be read gives time 0, and the callers carry on with it.
int64_t Overview::nowNs()
{
    const Result<int64_t> counter = m_clock.read();
    return counter.ok() ? counterNs(counter.value()) : 0;
}

// The capture gets the wall-clock time of the opening, in microseconds since the epoch. It is told
// here and not in reset(), so the Reset button leaves the capture alone.
void Overview::portOpened()
{
    m_capture.portOpened(std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count());
    reset();
}

// The count kept for the next difference goes back to 0 together with the statistics, as onSecond
// subtracts one from the other. The watched rows go as well, because their keys are row numbers of
// the old statistics. Starting the running timer again makes the first interval a whole second.
void Overview::reset()
{
    m_stats.restart();
    if (m_signals)
        m_signals->restart();
    m_busRate.clear();
    m_rxLoad.clear();
    m_txLoad.clear();
    m_watched.clear();
    m_framesBefore = 0;
    m_sentBefore = 0;
    m_capacity = capacityOf(m_comm.settings());
    m_second.start();
    if (isVisible()) {
        onTick();
        showTotals(nowNs());
    }
}

// Keeps a pointer to decoded, not a copy, so decoded has to live as long as lines come in.
void Overview::setSignals(BusSignals &decoded)
{
    m_signals = &decoded;
    m_model.setDatabase(&decoded.database());
    signalsReloaded();
}

// Needed again after the database behind the signals changes, so that statistics and table take up
// the new cycle times.
void Overview::signalsReloaded()
{
    if (!m_signals)
        return;
    m_stats.setCycleTimes(m_signals->cycleTimes());
    m_model.refresh(nowNs());
}

void Overview::bytesReceived(size_t count)
{
    m_stats.bytesReceived(count);
}

void Overview::lineReceived(std::string_view line, int64_t counterNow)
{
    // Read once for the statistics, the capture and the signals.
    const LineReading reading = readFrameLine(line);
    // Statistics and signals take nanoseconds, while the capture takes the raw counter value. All
    // of them thus share the one moment the caller read.
    const int64_t now = counterNs(counterNow);
    m_stats.lineReceived(reading, now);
    m_capture.lineReceived(reading, counterNow);
    if (m_signals)
        m_signals->lineReceived(reading, now);
}

void Overview::lineSent(std::string_view line)
{
    const LineReading reading = readFrameLine(line);
    const int64_t now = nowNs();
    m_stats.lineSent(line, reading, now);
    m_capture.lineSent(reading);
    if (m_signals)
        m_signals->lineSent(reading, now);
}

void Overview::onOverviewResetClicked()
{
    reset();
}

// Runs at every edit of the field, so a problem text stays just until the field reads as a filter
// again.
void Overview::onOverviewFilterChanged()
{
    const Result<IdFilter> read = IdFilter::read(m_filter->text().toLatin1().toStdString());
    if (!read.ok()) {
        // The table keeps the last filter that read.
        m_filterProblem->setText(QString::fromStdString(read.error()));
        return;
    }
    m_filterProblem->clear();
    m_model.setFilter(read.value());
    m_model.refresh(nowNs());
}

// Rebuilds the set of plotted rows from the selection. The key is the row number in the
// statistics, not in the table, so sorting or filtering can't mix up two histories. A row that
// stays selected takes its history along; one no longer selected loses it.
void Overview::onSelectionChanged()
{
    std::map<size_t, Watched> kept;
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    for (const QModelIndex &index : rows) {
        if (kept.size() >= kMostPlottedRows)
            break;
        // Skips rows the model no longer has and the row of other identifiers, which has no row
        // number in the statistics to be kept under.
        if (size_t(index.row()) >= size_t(m_model.rowCount()) || &m_model.busRow(index.row()) == &m_stats.otherRow())
            continue;
        const size_t statsRow = m_model.statsRow(index.row());
        // A new row starts from its present count, so its first rate is not its whole past:
        // selected at 5,000 frames and at 5,010 a second later, it plots 10.
        auto held = m_watched.find(statsRow);
        if (held != m_watched.end())
            kept.emplace(statsRow, std::move(held->second));
        else
            kept.emplace(statsRow, Watched{m_stats.row(statsRow).count, SeriesHistory(kPlotSpanNs)});
    }
    m_watched = std::move(kept);
    // The fixed series stay; the rows' series are added anew in the order of m_watched, which
    // redrawPlot relies on to give each history its own label and colour.
    m_plot->removeSeriesFrom(kFixedSeries);
    size_t n = 0;
    for (const auto &[statsRow, watched] : m_watched) {
        const BusRow &row = m_stats.row(statsRow);
        // Identifier 0x1F reads "Rx 01F" as a standard frame and "Rx 0000001F" as an extended one.
        m_plot->addSeries(QString::asprintf(row.extended ? "%s %08X" : "%s %03X", row.sent ? "Tx" : "Rx",
                                            unsigned(row.id)),
                          kRowColours[n++ % kMostPlottedRows]);
    }
    if (isVisible())
        redrawPlot(nowNs());
}

void Overview::onTick()
{
    const int64_t now = nowNs();
    const int first = m_grid->rowAt(0);
    const int last = m_grid->rowAt(m_grid->viewport()->height() - 1);
    // rowAt gives -1 where there is no row. Below a short table that means all rows are in view,
    // and 64 more are allowed for those about to arrive: with 5 rows the last shown row is set to
    // 69.
    m_model.setShownRows(std::max(0, first), last < 0 ? m_model.rowCount() + 64 : last);
    m_model.refresh(now);
    // Read, not watched: a few times a second is current enough, and the
    // label's text is costly to lay out.
    if (++m_ticks % kTicksPerTotals == 0)
        showTotals(now);
}

// Plots the growth of each count since the last call as a rate, without dividing by the time
// passed: 1,200 frames and then 1,950 give 750 frames/s. The histories grow while the window is
// hidden; just the drawing waits.
void Overview::onSecond()
{
    const int64_t now = nowNs();
    const BusTotals &t = m_stats.totals();
    m_busRate.add(now, double(t.frames - m_framesBefore));
    m_framesBefore = t.frames;
    m_capacity = capacityOf(m_comm.settings());
    // 5,760 bytes in the last second on a line that carries 11,520 give 50 percent. An unknown
    // capacity gives 0 instead of a division by zero.
    m_rxLoad.add(now, m_capacity > 0 ? 100.0 * double(t.byteRate.inLastSecond(now)) / m_capacity : 0.0);
    m_txLoad.add(now, m_capacity > 0 ? 100.0 * double(t.sentByteRate.inLastSecond(now)) / m_capacity : 0.0);
    for (auto &[statsRow, watched] : m_watched) {
        const uint64_t count = statsRow < m_stats.rowCount() ? m_stats.row(statsRow).count : 0;
        watched.rate.add(now, double(count - watched.countBefore));
        watched.countBefore = count;
    }
    if (isVisible())
        redrawPlot(now);
}

void Overview::redrawPlot(int64_t now)
{
    std::vector<double> xs, ys;
    // The axis runs from -600 to 0 seconds, with the present at its right end.
    m_plot->setXRange(-double(kPlotSpanNs) / 1e9, 0.0);
    m_busRate.secondsBefore(now, xs, ys);
    m_plot->setSeries(0, xs, ys);
    m_rxLoad.secondsBefore(now, xs, ys);
    m_plot->setSeries(1, xs, ys);
    m_txLoad.secondsBefore(now, xs, ys);
    m_plot->setSeries(2, xs, ys);
    int series = kFixedSeries;
    for (const auto &[statsRow, watched] : m_watched) {
        watched.rate.secondsBefore(now, xs, ys);
        m_plot->setSeries(series++, xs, ys);
    }
    m_plot->redraw();
}

void Overview::showTotals(int64_t now)
{
    const BusTotals &t = m_stats.totals();
    // The values are matched to the fields by position alone, so their order must follow the
    // struct that totalsText takes.
    const QString text = totalsText({t.frames, t.frameRate.inLastSecond(now), t.standard,
                                     t.standardRate.inLastSecond(now), t.extended, t.extendedRate.inLastSecond(now),
                                     t.remote, t.remoteRate.inLastSecond(now), t.noFrames,
                                     t.byteRate.inLastSecond(now), m_capacity, t.sentFrames,
                                     t.sentFrameRate.inLastSecond(now), t.sentByteRate.inLastSecond(now), t.refused,
                                     m_stats.rowCount(), m_stats.maxRows(), m_stats.otherRow().count});
    // An unchanged text is not set again, which spares the label a repaint.
    if (text != m_totals->text())
        m_totals->setText(text);
}

} // namespace orvessa
