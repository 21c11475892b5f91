#pragma once

#include "bus/bussignals.h"
#include "ui/signaltreemodel.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTreeView;

namespace orvessa {

class DbcFiles;
class Overview;

// The signals of the bus overview: the "DBC…" button and the loaded files,
// the signal rows of the known messages seen, and the buttons that open
// sending by signal and the signal plot. It places itself into the
// overview, between the table and the totals.
class SignalPanel final : public QWidget {
    Q_OBJECT
public:
    SignalPanel(Overview &overview, DbcDatabase &database, BusSignals &decoded, char decimalPoint);

    SignalTreeModel &model() { return m_model; }
    DbcFiles &files() { return *m_files; }
    // The database was filled from outside: everything shown of it follows.
    void reload();
    // Takes in what arrived since the last tick, at once.
    void refreshNow() { onTick(); }

signals:
    void sendRequested();
    void plotRequested();
    // The loaded files changed.
    void reloaded();
    // What loading files is to leave in the Notice panel's record.
    void loadNotice(const QString &notice);
    // A signal was picked for the plot or dropped from it.
    void pickedChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void connectControls();
    void onOverviewDbcClicked();
    void onOverviewGridDoubleClicked(const QModelIndex &index);
    void onOverviewSignalsDoubleClicked(const QModelIndex &index);
    void onTick();
    void showSummary();

    Overview &m_overview;
    DbcDatabase &m_database;
    BusSignals &m_signals;
    SignalTreeModel m_model;
    DbcFiles *m_files = nullptr;
    QPushButton *m_dbc = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_plot = nullptr;
    QLabel *m_summary = nullptr;
    QTreeView *m_tree = nullptr;
    QTimer m_tick;
};

} // namespace orvessa
