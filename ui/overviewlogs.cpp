#include "ui/overviewlogs.h"

#include "capture/capturenotices.h"
#include "logs/logreader.h"
#include "ui/overview.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

namespace orvessa {

namespace {

QString fileName(const std::string &path)
{
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
}

// The first lines that could not be read, by number, for the notice.
QString unreadableText(const LogContent &log)
{
    if (log.unreadableCount == 0)
        return {};
    QStringList lines;
    for (size_t i = 0; i < log.unreadable.size() && i < 5; ++i)
        lines << QString::number(log.unreadable[i].number);
    QString text = QStringLiteral("; %1 unreadable line%2 skipped (line %3")
                       .arg(log.unreadableCount)
                       .arg(log.unreadableCount == 1 ? "" : "s")
                       .arg(lines.join(", "));
    if (log.unreadableCount > uint64_t(lines.size()))
        text += QStringLiteral(", …");
    text += QStringLiteral(": %1)").arg(QString::fromStdString(log.unreadable.front().reason));
    return text;
}

// As wide as the button's other caption too, so the row keeps its place when it turns.
void keepWidthFor(QPushButton &button, const QString &other)
{
    const QFontMetrics metrics = button.fontMetrics();
    const int now = button.sizeHint().width();
    button.setMinimumWidth(
        std::max(now, now + metrics.horizontalAdvance(other) - metrics.horizontalAdvance(button.text())));
}

} // namespace

OverviewLogs::OverviewLogs(Overview &overview, FrameCapture &capture, CommControl &comm, CounterClock &clock,
                           const DbcDatabase &signalDatabase)
    : m_overview(overview), m_capture(capture), m_comm(comm), m_signalDatabase(signalDatabase), m_replay(comm, clock)
{
    // Replayed frames are the program's sends: the overview and the capture count them as Tx.
    m_replay.setWatcher(&overview);
    QHBoxLayout &row = overview.logRow();
    const auto button = [&overview, &row](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, &overview);
        b->setObjectName(name);
        row.addWidget(b);
        return b;
    };
    m_clear = button("OverviewClearCapture", QStringLiteral("Clear Capture"));
    m_exportButton = button("OverviewExport", QStringLiteral("Export…"));
    m_record = button("OverviewRecord", QStringLiteral("Record…"));
    m_replayButton = button("OverviewReplay", QStringLiteral("Replay…"));
    m_replayPause = button("OverviewReplayPause", QStringLiteral("Pause"));
    m_replayStop = button("OverviewReplayStop", QStringLiteral("Stop"));
    row.addStretch(1);
    keepWidthFor(*m_record, QStringLiteral("Stop Recording"));
    keepWidthFor(*m_replayPause, QStringLiteral("Resume"));
    showReplayButtons();
    m_recordTimer.setInterval(1000);
    m_replayNoticeTimer.setInterval(250);
    connectControls();
}

OverviewLogs::~OverviewLogs()
{
    m_capture.setRecording(nullptr);
    if (m_recording)
        (void)m_recording->close();
}

void OverviewLogs::connectControls()
{
    connect(m_clear, &QPushButton::clicked, this, &OverviewLogs::onOverviewClearCaptureClicked);
    connect(m_exportButton, &QPushButton::clicked, this, &OverviewLogs::onOverviewExportClicked);
    connect(m_record, &QPushButton::clicked, this, &OverviewLogs::onOverviewRecordClicked);
    connect(m_replayButton, &QPushButton::clicked, this, &OverviewLogs::onOverviewReplayClicked);
    connect(m_replayPause, &QPushButton::clicked, this, &OverviewLogs::onOverviewReplayPauseClicked);
    connect(m_replayStop, &QPushButton::clicked, this, &OverviewLogs::onOverviewReplayStopClicked);
    connect(&m_recordTimer, &QTimer::timeout, this, &OverviewLogs::onRecordTick);
    connect(&m_replayNoticeTimer, &QTimer::timeout, this, &OverviewLogs::onReplayProgressed);
    connect(&m_replay, &ReplayEngine::ended, this, &OverviewLogs::onReplayEnded);
    m_reading.progressed = [this](const LogReadProgress &read) { onReadProgressed(read); };
    m_reading.finished = [this](const Status &opened, LogContent &log) { onReadFinished(opened, log); };

    CaptureStore &store = m_capture.store();
    store.onStoppedGrowing = [this, &store](const std::string &why) {
        emit captureStop(captureStoppedNotice(store.count(), why));
    };
    store.onGrewAgain = [this] { emit captureStop(QString()); };
    m_export.progressed = [this](const ExportProgress &now) { emit progress(exportingNotice(now)); };
    m_export.finished = [this](const ExportProgress &done, const Result<WrittenCounts> &written) {
        emit news(written.ok() ? exportedNotice(done, written.value()) : exportFailedNotice(done, written.error()));
    };
}

void OverviewLogs::onOverviewClearCaptureClicked()
{
    m_capture.store().clear();
    emit news(QStringLiteral("The capture is cleared"));
}

void OverviewLogs::onOverviewExportClicked()
{
    if (m_export.isRunning()) {
        emit progress(stillExportingNotice(m_export.progress()));
        return;
    }
    if (const auto choice = askExportFile(&m_overview))
        startExport(*choice);
}

void OverviewLogs::startExport(const RecordChoice &choice)
{
    std::optional<DbcDatabase> decodeBy;
    if (choice.decoded) {
        if (const auto refused = signalExportRefusal(m_signalDatabase)) {
            emit news(QString::fromStdString(*refused));
            return;
        }
        // A copy, as the files stand now: the DBC window may load another
        // while the export runs, and the thread must not read a changing one.
        decodeBy = m_signalDatabase;
    }
    if (!m_export.start(m_capture.store().snapshot(), choice.format, choice.path, std::move(decodeBy)))
        emit progress(stillExportingNotice(m_export.progress()));
    else
        emit progress(exportingNotice(m_export.progress()));
}

void OverviewLogs::onOverviewRecordClicked()
{
    if (m_recording) {
        stopRecording();
        return;
    }
    if (const auto choice = askRecordFile(&m_overview))
        startRecording(*choice);
}

void OverviewLogs::startRecording(const RecordChoice &choice)
{
    if (m_recording)
        stopRecording();
    auto recording = std::make_unique<CaptureRecording>(choice.path, choice.format, choice.splitBytes);
    if (const Status opened = recording->open(); !opened.ok()) {
        emit news(QStringLiteral("Cannot record: %1").arg(QString::fromStdString(opened.error())));
        return;
    }
    m_recording = std::move(recording);
    m_capture.setRecording(m_recording.get());
    m_record->setText(QStringLiteral("Stop Recording"));
    m_recordTimer.start();
    emit progress(recordingNotice(m_recording->currentPath(), 0, m_recording->counts()));
}

void OverviewLogs::stopRecording()
{
    if (!m_recording)
        return;
    const Status closed = m_recording->close();
    endRecording(closed.ok() ? recordedNotice(m_recording->currentPath(), m_recording->bytesWritten(),
                                              m_recording->counts())
                             : recordStoppedNotice(m_recording->currentPath(), m_recording->bytesWritten(),
                                                   closed.error()));
}

void OverviewLogs::onRecordTick()
{
    if (!m_recording)
        return;
    // The recording writes out on its own thread at least once a second; this only tells how far it came.
    if (m_recording->failed()) {
        endRecording(recordStoppedNotice(m_recording->currentPath(), m_recording->bytesWritten(),
                                         *m_recording->failure()));
        return;
    }
    emit progress(recordingNotice(m_recording->currentPath(), m_recording->bytesWritten(), m_recording->counts()));
}

void OverviewLogs::endRecording(const QString &finalNotice)
{
    m_capture.setRecording(nullptr);
    m_recordTimer.stop();
    m_recording.reset();
    m_record->setText(QStringLiteral("Record…"));
    emit news(finalNotice);
}

void OverviewLogs::onOverviewReplayClicked()
{
    if (const auto choice = askReplayFile(&m_overview))
        startReplay(*choice);
}

void OverviewLogs::startReplay(const ReplayChoice &choice)
{
    const QString name = fileName(choice.path);
    if (!m_comm.isOpen()) {
        emit news(QStringLiteral("Cannot replay %1: the port is closed; open it first").arg(name));
        return;
    }
    if (m_reading.isRunning()) {
        emit news(QStringLiteral("Cannot replay %1: %2 is still being read; Stop calls that off").arg(name, m_replayName));
        return;
    }
    m_replayName = name;
    m_readChoice = choice;
    m_reading.start(choice.path);
    showReplayButtons();
    onReadProgressed(m_reading.progress());
}

void OverviewLogs::onReadProgressed(const LogReadProgress &read)
{
    const double megabytes = double(read.total) / 1e6;
    const int percent = read.total > 0 ? int(std::min<uint64_t>(100, read.bytesRead * 100 / read.total)) : 0;
    emit progress(QStringLiteral("Reading %1 for a replay: %2 % of %3 MB")
                      .arg(m_replayName)
                      .arg(percent)
                      .arg(megabytes, 0, 'f', megabytes < 10 ? 1 : 0));
}

void OverviewLogs::onReadFinished(const Status &opened, LogContent &log)
{
    showReplayButtons();
    if (!opened.ok()) {
        emit news(QStringLiteral("Cannot replay %1: %2").arg(m_replayName, QString::fromStdString(opened.error())));
        return;
    }
    if (log.error == kReadCalledOff) {
        emit news(QStringLiteral("Replay stopped: %1 was not read to its end").arg(m_replayName));
        return;
    }
    if (!log.error.empty() || log.frames.empty()) {
        emit news(QStringLiteral("Nothing to replay in %1: %2")
                        .arg(m_replayName, QString::fromStdString(log.error.empty() ? "it holds no frame" : log.error))
                    + unreadableText(log));
        return;
    }
    if (!m_comm.isOpen()) {
        emit news(QStringLiteral("Cannot replay %1: the port closed while the file was read").arg(m_replayName));
        return;
    }
    ReplaySchedule::Options options = m_readChoice.options;
    options.timed = log.timed;
    m_replay.start(std::move(log.frames), options, m_readChoice.withSent);
    if (!m_replay.running())
        return;
    QString read = QStringLiteral("Replaying %1: %2 frames").arg(m_replayName).arg(m_replay.total());
    if (log.noFrameLines > 0)
        read += QStringLiteral(", %1 lines that were no frames skipped").arg(log.noFrameLines);
    emit news(read + unreadableText(log));
    m_replayNoticeTimer.start();
    showReplayButtons();
}

void OverviewLogs::onOverviewReplayPauseClicked()
{
    if (m_replay.paused())
        m_replay.resume();
    else
        m_replay.pause();
    showReplayButtons();
    onReplayProgressed();
}

void OverviewLogs::onOverviewReplayStopClicked()
{
    if (m_reading.isRunning())
        m_reading.cancel();
    else
        m_replay.stop();
}

void OverviewLogs::onReplayProgressed()
{
    if (!m_replay.running())
        return;
    emit progress(QStringLiteral("Replaying %1%2: %3 of %4 frames sent, %5 late")
                    .arg(m_replayName, m_replay.paused() ? QStringLiteral(" (paused)") : QString())
                    .arg(m_replay.sent())
                    .arg(m_replay.total())
                    .arg(m_replay.late()));
}

void OverviewLogs::onReplayEnded(ReplayEngine::End why)
{
    m_replayNoticeTimer.stop();
    showReplayButtons();
    const QString how = why == ReplayEngine::End::Done      ? QStringLiteral("Replayed")
                        : why == ReplayEngine::End::Stopped ? QStringLiteral("Replay stopped:")
                                                            : QStringLiteral("Replay ended, the port closed:");
    emit news(QStringLiteral("%1 %2 frames of %3, %4 late").arg(how).arg(m_replay.sent()).arg(m_replayName).arg(m_replay.late()));
}

void OverviewLogs::showReplayButtons()
{
    const bool running = m_replay.running();
    m_replayPause->setEnabled(running);
    // A file still being read for a replay can be called off too.
    m_replayStop->setEnabled(running || m_reading.isRunning());
    m_replayPause->setText(m_replay.paused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

} // namespace orvessa
