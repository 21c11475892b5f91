/*
 * Asks for a log file and its options in modal dialogs and returns the answers as a struct, or
 * nothing when the user cancels. Exporting and recording share the save filters and choiceOf,
 * which turns the chosen filter into a format and completes the file name. Recording then runs
 * RecordSplitDialog and replaying runs ReplayOptionsDialog, each read after it is accepted.
 */
#include "ui/logdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace orvessa {

namespace {

// Entry i goes with entry i of kFormats, and choiceOf compares the whole text, so both arrays have
// to keep the same order.
const QString kFormatFilters[] = {QStringLiteral("candump log (*.log)"), QStringLiteral("ASC trace (*.asc)"),
                                  QStringLiteral("CSV (*.csv)")};
constexpr LogFormat kFormats[] = {LogFormat::Candump, LogFormat::Asc, LogFormat::Csv};
// Only the export offers it; the window's recordings keep to the frame formats.
const QString kSignalsFilter = QStringLiteral("Signals CSV (*.csv)");

QString filters()
{
    return kFormatFilters[0] + ";;" + kFormatFilters[1] + ";;" + kFormatFilters[2];
}

// The chosen file with the extension of its format when it has none.
RecordChoice choiceOf(QString path, const QString &filter)
{
    RecordChoice choice;
    for (int i = 0; i < 3; ++i)
        if (filter == kFormatFilters[i])
            choice.format = kFormats[i];
    // The signals share the csv pattern with the CSV log, so the full filter text tells them
    // apart.
    if (filter == kSignalsFilter) {
        choice.format = LogFormat::Csv;
        choice.decoded = true;
    }
    // A suffix the user typed stays, even one of another format: run.txt saved as ASC keeps its
    // name and is still an ASC trace, while plain run gets the format's extension.
    if (QFileInfo(path).suffix().isEmpty())
        path += '.' + QString::fromLatin1(formatExtension(choice.format).data(), int(formatExtension(choice.format).size()));
    choice.path = QFile::encodeName(path).toStdString();
    return choice;
}

} // namespace

std::optional<RecordChoice> askExportFile(QWidget *parent)
{
    QString filter = kFormatFilters[0];
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export the capture"), QString(),
                                                      filters() + ";;" + kSignalsFilter, &filter);
    if (path.isEmpty())
        return std::nullopt;
    return choiceOf(path, filter);
}

// Cancelling the size dialog drops the file chosen before it, too, so the caller never gets a
// half-filled choice.
std::optional<RecordChoice> askRecordFile(QWidget *parent)
{
    QString filter = kFormatFilters[0];
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Record frames to"), QString(),
                                                      filters(), &filter);
    if (path.isEmpty())
        return std::nullopt;
    RecordChoice choice = choiceOf(path, filter);
    RecordSplitDialog split(parent);
    if (split.exec() != QDialog::Accepted)
        return std::nullopt;
    choice.splitBytes = split.splitBytes();
    return choice;
}

std::optional<ReplayChoice> askReplayFile(QWidget *parent)
{
    const QString path = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Replay a log"), QString(),
        QStringLiteral("Logs (*.log *.asc *.csv *.txt);;All files (*)"));
    if (path.isEmpty())
        return std::nullopt;
    ReplayOptionsDialog ask(parent);
    if (ask.exec() != QDialog::Accepted)
        return std::nullopt;
    return ask.choice(QFile::encodeName(path).toStdString());
}

RecordSplitDialog::RecordSplitDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName("OverviewRecordSplit");
    setWindowTitle(QStringLiteral("Record"));
    auto *form = new QFormLayout(this);
    m_size = new QSpinBox(this);
    m_size->setObjectName("OverviewRecordSplitMB");
    // A spin box shows its special text at its minimum, so 0 reads "no parts" rather than 0 MB.
    m_size->setRange(0, 1'000'000);
    m_size->setSpecialValueText(QStringLiteral("no parts"));
    m_size->setSuffix(QStringLiteral(" MB"));
    form->addRow(QStringLiteral("Cut into parts of at most:"), m_size);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

uint64_t RecordSplitDialog::splitBytes() const
{
    // Megabytes are decimal: 5 gives 5,000,000 bytes. The value is widened before the product
    // because the largest setting gives 10^12, too much for a 32-bit int.
    return uint64_t(m_size->value()) * 1'000'000;
}

ReplayOptionsDialog::ReplayOptionsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName("OverviewReplayOptions");
    setWindowTitle(QStringLiteral("Replay"));
    auto *form = new QFormLayout(this);
    m_speed = new QComboBox(this);
    m_speed->setObjectName("OverviewReplaySpeed");
    // Items go in the order of kReplaySpeeds because choice() looks the speed up by the item's
    // index.
    for (const double s : kReplaySpeeds)
        m_speed->addItem(s == 0 ? QStringLiteral("as fast as the line takes them") : QStringLiteral("x%1").arg(s));
    // Entry 3 of kReplaySpeeds is 1, so the dialog starts at x1.
    m_speed->setCurrentIndex(3);
    form->addRow(QStringLiteral("Speed:"), m_speed);
    m_rate = new QSpinBox(this);
    m_rate->setObjectName("OverviewReplayRate");
    m_rate->setRange(1, 100'000);
    m_rate->setValue(100);
    m_rate->setSuffix(QStringLiteral(" frames/s"));
    form->addRow(QStringLiteral("A list without stamps at:"), m_rate);
    m_loop = new QCheckBox(QStringLiteral("Over and over until stopped"), this);
    m_loop->setObjectName("OverviewReplayLoop");
    form->addRow(m_loop);
    m_sent = new QCheckBox(QStringLiteral("The frames sent, too"), this);
    m_sent->setObjectName("OverviewReplayWithSent");
    form->addRow(m_sent);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ReplayChoice ReplayOptionsDialog::choice(const std::string &path) const
{
    ReplayChoice choice;
    choice.path = path;
    // A combo box with nothing selected reports -1; that falls to entry 0 instead of reading
    // before the array.
    choice.options.speed = kReplaySpeeds[std::max(0, m_speed->currentIndex())];
    choice.options.loop = m_loop->isChecked();
    // Frames a second become microseconds between frames: 100 gives 10,000. The spin box starts at
    // 1, so the divisor is never zero.
    choice.options.untimedSpacingUs = 1'000'000 / m_rate->value();
    choice.withSent = m_sent->isChecked();
    return choice;
}

} // namespace orvessa
