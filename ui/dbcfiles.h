#pragma once

#include "dbc/dbcdatabase.h"

#include <QDialog>

class QTreeWidget;

namespace orvessa {

// The list of DBC files loaded: each with its message count, its errors by
// line and the messages it took over from a file loaded before; "Add…"
// loads more.
class DbcFiles final : public QDialog {
    Q_OBJECT
public:
    DbcFiles(DbcDatabase &database, QWidget *parent = nullptr);

    // Loads the files in their order and lists them.
    void load(const QStringList &paths);
    // Lists what the database holds now.
    void showFiles();

signals:
    // Files were loaded: what shows their messages is to read them again.
    void loaded();
    // One line for each file loaded here: its summary and what it replaced.
    void loadNotice(const QString &notice);

private:
    void onOverviewDbcAddClicked();

    DbcDatabase &m_database;
    QTreeWidget *m_list = nullptr;
};

// One line of the list: "powertrain.dbc: 12 messages, 2 errors".
QString dbcFileSummary(const DbcFileReport &file);

} // namespace orvessa
