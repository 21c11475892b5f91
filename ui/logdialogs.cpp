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
    if (filter == kSignalsFilter) {
        choice.format = LogFormat::Csv;
        choice.decoded = true;
    }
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

std::optional<RecordChoice> askRecordFile(QWidget *parent)
{
    QString filter = kFormatFilters[0];
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Record frames to"), QString(),
                                                      filters(), &filter);
    if (path.isEmpty())
        return std::nullopt;
    RecordChoice choice = choiceOf(path, filter);

    QDialog split(parent);
    split.setObjectName("OverviewRecordSplit");
    split.setWindowTitle(QStringLiteral("Record"));
    auto *form = new QFormLayout(&split);
    auto *size = new QSpinBox(&split);
    size->setObjectName("OverviewRecordSplitMB");
    size->setRange(0, 1'000'000);
    size->setSpecialValueText(QStringLiteral("no parts"));
    size->setSuffix(QStringLiteral(" MB"));
    form->addRow(QStringLiteral("Cut into parts of at most:"), size);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &split);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &split, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &split, &QDialog::reject);
    if (split.exec() != QDialog::Accepted)
        return std::nullopt;
    choice.splitBytes = uint64_t(size->value()) * 1'000'000;
    return choice;
}

std::optional<ReplayChoice> askReplayFile(QWidget *parent)
{
    const QString path = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Replay a log"), QString(),
        QStringLiteral("Logs (*.log *.asc *.csv *.txt);;All files (*)"));
    if (path.isEmpty())
        return std::nullopt;

    QDialog ask(parent);
    ask.setObjectName("OverviewReplayOptions");
    ask.setWindowTitle(QStringLiteral("Replay"));
    auto *form = new QFormLayout(&ask);
    auto *speed = new QComboBox(&ask);
    speed->setObjectName("OverviewReplaySpeed");
    for (const double s : kReplaySpeeds)
        speed->addItem(s == 0 ? QStringLiteral("as fast as the line takes them") : QStringLiteral("x%1").arg(s));
    speed->setCurrentIndex(3);
    form->addRow(QStringLiteral("Speed:"), speed);
    auto *rate = new QSpinBox(&ask);
    rate->setObjectName("OverviewReplayRate");
    rate->setRange(1, 100'000);
    rate->setValue(100);
    rate->setSuffix(QStringLiteral(" frames/s"));
    form->addRow(QStringLiteral("A list without stamps at:"), rate);
    auto *loop = new QCheckBox(QStringLiteral("Over and over until stopped"), &ask);
    loop->setObjectName("OverviewReplayLoop");
    form->addRow(loop);
    auto *sent = new QCheckBox(QStringLiteral("The frames sent, too"), &ask);
    sent->setObjectName("OverviewReplayWithSent");
    form->addRow(sent);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    if (ask.exec() != QDialog::Accepted)
        return std::nullopt;
    ReplayChoice choice;
    choice.path = QFile::encodeName(path).toStdString();
    choice.options.speed = kReplaySpeeds[std::max(0, speed->currentIndex())];
    choice.options.loop = loop->isChecked();
    choice.options.untimedSpacingUs = 1'000'000 / rate->value();
    choice.withSent = sent->isChecked();
    return choice;
}

} // namespace orvessa
