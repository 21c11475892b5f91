/*
 * Shows the decoded bus signals as a tree inside the overview window, under a summary line, and
 * puts three buttons into the overview's button row. A timer that runs while the panel is visible
 * tells the model which rows are in view and refreshes it. Loading DBC files ends in reload(),
 * which brings the decoded signals, the overview, the tree and the file window up to date before
 * it emits reloaded(). Double-clicks open message rows or pick signals for the plot, while
 * requests to send or plot are passed on as Qt signals.
 */
#include "ui/signalpanel.h"

#include "common/screentick.h"
#include "ui/dbcfiles.h"
#include "ui/overview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace orvessa {

SignalPanel::SignalPanel(Overview &overview, DbcDatabase &database, BusSignals &decoded, char decimalPoint)
    : QWidget(nullptr),
      m_overview(overview),
      m_database(database),
      m_signals(decoded),
      m_model(decoded, decimalPoint)
{
    setObjectName("OverviewSignalPanel");
    // The overview is the parent and so deletes the file window; the window flag set next keeps it
    // a window of its own instead of a child drawn inside the overview.
    m_files = new DbcFiles(database, &overview);
    m_files->setWindowFlag(Qt::Window);

    m_dbc = new QPushButton("DBC…", &overview);
    m_dbc->setObjectName("OverviewDbc");
    m_send = new QPushButton("Send Signals…", &overview);
    m_send->setObjectName("OverviewSignalSend");
    m_plot = new QPushButton("Plot Signals…", &overview);
    m_plot->setObjectName("OverviewSignalPlot");
    overview.buttonRow().addWidget(m_dbc);
    overview.buttonRow().addWidget(m_send);
    overview.buttonRow().addWidget(m_plot);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_summary = new QLabel(this);
    m_summary->setObjectName("OverviewSignalSummary");
    m_summary->setTextFormat(Qt::PlainText);
    m_tree = new QTreeView(this);
    m_tree->setObjectName("OverviewSignals");
    m_tree->setModel(&m_model);
    // The model cannot see which rows are open, so it asks the tree through this callback.
    m_model.setChildrenShown([this](int row) { return m_tree->isExpanded(m_model.index(row, 0)); });
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Double-clicks are handled in onOverviewSignalsDoubleClicked(). With the tree's own expansion
    // left on, a message row would be toggled twice and end as it began.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->header()->setStretchLastSection(false);
    const QFontMetrics fm = m_tree->fontMetrics();
    const int digit = fm.horizontalAdvance(QLatin1Char('0'));
    // Widths are counted in digits of the current font, so the columns grow with it. The array
    // needs one entry for each column of the model.
    const int widths[SignalTreeModel::ColumnCount] = {34, 18, 16, 12, 18, 18};
    for (int c = 0; c < SignalTreeModel::ColumnCount; ++c)
        m_tree->setColumnWidth(c, digit * widths[c]);
    layout->addWidget(m_summary);
    layout->addWidget(m_tree, 1);
    overview.panes().insertWidget(1, this);
    overview.panes().setStretchFactor(1, 2);

    connectControls();
    showSummary();
}

void SignalPanel::connectControls()
{
    connect(m_dbc, &QPushButton::clicked, this, &SignalPanel::onOverviewDbcClicked);
    connect(m_send, &QPushButton::clicked, this, &SignalPanel::sendRequested);
    connect(m_plot, &QPushButton::clicked, this, &SignalPanel::plotRequested);
    connect(m_files, &DbcFiles::loaded, this, &SignalPanel::reload);
    connect(m_files, &DbcFiles::loadNotice, this, &SignalPanel::loadNotice);
    connect(&m_model, &SignalTreeModel::pickedChanged, this, &SignalPanel::pickedChanged);
    connect(m_tree, &QTreeView::doubleClicked, this, &SignalPanel::onOverviewSignalsDoubleClicked);
    // The grid is found by its object name. Renaming it there would silently drop this connection,
    // and a double-click on a bus row would no longer open its signals.
    if (auto *grid = m_overview.findChild<QTableView *>("OverviewGrid"))
        connect(grid, &QTableView::doubleClicked, this, &SignalPanel::onOverviewGridDoubleClicked);
    m_tick.setInterval(kScreenTickMs);
    connect(&m_tick, &QTimer::timeout, this, &SignalPanel::onTick);
}

void SignalPanel::reload()
{
    // The decoded signals come first, since the model and the views are built on them. reloaded()
    // is emitted last, so that its listeners find the new state already in place.
    m_signals.reload();
    m_overview.signalsReloaded();
    m_model.refresh();
    m_files->showFiles();
    showSummary();
    emit reloaded();
}

void SignalPanel::showEvent(QShowEvent *event)
{
    // Ticks run only between show and hide, so a hidden panel costs no refreshes. The first one
    // after showing comes a full interval later.
    m_tick.start();
    QWidget::showEvent(event);
}

void SignalPanel::hideEvent(QHideEvent *event)
{
    m_tick.stop();
    QWidget::hideEvent(event);
}

void SignalPanel::onTick()
{
    // The model is told about top-level rows, so a signal row counts as the message row it belongs
    // to.
    const auto topRow = [this](const QModelIndex &index) {
        return index.parent().isValid() ? index.parent().row() : index.row();
    };
    const QModelIndex first = m_tree->indexAt(QPoint(0, 0));
    const QModelIndex last = m_tree->indexAt(QPoint(0, m_tree->viewport()->height() - 1));
    // No row at the bottom edge means the rows end above it. The range then reaches 64 past the
    // last row, so that rows added while there is still space below count as shown.
    m_model.setShownRows(first.isValid() ? topRow(first) : 0,
                         last.isValid() ? topRow(last) : m_model.rowCount() + 64);
    m_model.refresh();
}

void SignalPanel::showSummary()
{
    const size_t files = m_database.files().size();
    if (files == 0) {
        m_summary->setText("Signals: no DBC file loaded (\"DBC…\" loads one)");
        return;
    }
    const bool errors = m_database.hasErrors();
    m_summary->setText(QStringLiteral("Signals: %1 %2 from %3 DBC %4%5; double-click a row above to show its signals")
                           .arg(m_database.messageCount())
                           .arg(m_database.messageCount() == 1 ? "message" : "messages")
                           .arg(files)
                           .arg(files == 1 ? "file" : "files")
                           .arg(errors ? QStringLiteral(", with errors (\"DBC…\" lists them)") : QString()));
}

void SignalPanel::onOverviewDbcClicked()
{
    m_files->showFiles();
    m_files->show();
    m_files->raise();
    m_files->activateWindow();
}

void SignalPanel::onOverviewGridDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const BusRow &row = m_overview.model().busRow(index.row());
    if (row.other || row.remote)
        return;
    // The message may have arrived since the last tick; refreshing first gives the model a chance
    // to hold its row before it is looked up.
    m_model.refresh();
    const QModelIndex message = m_model.messageRow(row.sent, row.id, row.extended);
    if (!message.isValid())
        return;
    m_tree->setExpanded(message, !m_tree->isExpanded(message));
    m_tree->scrollTo(message, QAbstractItemView::PositionAtTop);
}

void SignalPanel::onOverviewSignalsDoubleClicked(const QModelIndex &index)
{
    // A signal row is picked for the plot or dropped from it; any other valid row opens or closes.
    // QTreeView keeps the expanded state on column 0, so a click in another column is moved there
    // first.
    if (m_model.signalOf(index) >= 0)
        m_model.togglePicked(index);
    else if (index.isValid())
        m_tree->setExpanded(index.siblingAtColumn(0), !m_tree->isExpanded(index.siblingAtColumn(0)));
}

} // namespace orvessa
