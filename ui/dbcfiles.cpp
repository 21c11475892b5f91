/*
 * Shows the DBC files held by the database as a tree and loads further ones into it. The dialog
 * keeps no file data of its own: load passes each path to the database, sends out a notice built
 * from the returned report, then has showFiles rebuild the tree from what the database holds. The
 * files come from the Add button's chooser or straight from a caller of load. The same summary
 * text heads a file's entry in the tree and its notice.
 */
#include "ui/dbcfiles.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orvessa {

QString dbcFileSummary(const DbcFileReport &file)
{
    QString text = QStringLiteral("%1: %2 %3").arg(QFileInfo(QString::fromStdString(file.file)).fileName())
                       .arg(file.messages)
                       .arg(file.messages == 1 ? "message" : "messages");
    // With 12 messages, 2 errors and 1 replacement the line ends "12 messages, 2 errors, 1
    // replaced"; a count of zero adds nothing.
    if (!file.errors.empty())
        text += QStringLiteral(", %1 %2").arg(file.errors.size()).arg(file.errors.size() == 1 ? "error" : "errors");
    if (!file.replacements.empty())
        text += QStringLiteral(", %1 replaced").arg(file.replacements.size());
    if (file.windows1252)
        text += QStringLiteral(" (read as Windows-1252)");
    return text;
}

DbcFiles::DbcFiles(DbcDatabase &database, QWidget *parent) : QDialog(parent), m_database(database)
{
    setObjectName("OverviewDbcFiles");
    setWindowTitle("DBC Files");
    auto *layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName("OverviewDbcList");
    m_list->setHeaderHidden(true);
    m_list->setWordWrap(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *add = buttons->addButton("Add…", QDialogButtonBox::ActionRole);
    add->setObjectName("OverviewDbcAdd");
    layout->addWidget(buttons);
    connect(add, &QPushButton::clicked, this, &DbcFiles::onOverviewDbcAddClicked);
    // Close carries the reject role, so it lands here. Hiding keeps the dialog and its tree for
    // the next showing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    const QFontMetrics fm = fontMetrics();
    resize(fm.horizontalAdvance(QLatin1Char('0')) * 90, fm.height() * 24);
    showFiles();
}

void DbcFiles::load(const QStringList &paths)
{
    for (const QString &path : paths) {
        const DbcFileReport &report = m_database.addFile(path.toStdString());
        QString notice = QStringLiteral("Loaded ") + dbcFileSummary(report);
        for (const std::string &replaced : report.replacements)
            notice += QStringLiteral("; ") + QString::fromStdString(replaced);
        emit loadNotice(notice);
    }
    // Rebuilt once after the last file, and before loaded goes out, so a listener finds the list
    // up to date.
    showFiles();
    emit loaded();
}

void DbcFiles::showFiles()
{
    // Clearing deletes the old items with their children, so no pointer to an item may be kept
    // across a call.
    m_list->clear();
    if (m_database.files().empty()) {
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList("No DBC file loaded: \"Add…\" reads one")));
        return;
    }
    for (const DbcFileReport &file : m_database.files()) {
        auto *item = new QTreeWidgetItem(QStringList(dbcFileSummary(file)));
        item->setToolTip(0, QString::fromStdString(file.file));
        for (const DbcError &error : file.errors)
            item->addChild(new QTreeWidgetItem(QStringList(QString::fromStdString(error.text()))));
        for (const std::string &replaced : file.replacements)
            item->addChild(new QTreeWidgetItem(QStringList(QString::fromStdString(replaced))));
        m_list->addTopLevelItem(item);
        // Expanding works only on an item that is already in a tree, hence after addTopLevelItem.
        item->setExpanded(true);
    }
}

void DbcFiles::onOverviewDbcAddClicked()
{
    const QStringList paths
        = QFileDialog::getOpenFileNames(this, "Load DBC files", QString(), "DBC files (*.dbc *.DBC);;All files (*)");
    // A cancelled chooser returns an empty list; without this test loaded would be emitted for
    // nothing.
    if (!paths.isEmpty())
        load(paths);
}

} // namespace orvessa
