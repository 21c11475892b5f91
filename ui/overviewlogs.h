#pragma once

#include "capture/captureexport.h"
#include "capture/capturerecording.h"
#include "capture/framecapture.h"
#include "transmit/logreadjob.h"
#include "transmit/replayengine.h"
#include "ui/logdialogs.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QPushButton;

namespace orvessa {

class Overview;

// The overview's log buttons: Clear Capture, Export..., Record... and
// Replay..., with the export job, the running recording and the replay
// behind them. What they do and how it ends is told as a notice.
class OverviewLogs : public QObject {
    Q_OBJECT
public:
    // The export of signals decodes by the DBC files loaded into signalDatabase at its start.
    OverviewLogs(Overview &overview, FrameCapture &capture, CommControl &comm, CounterClock &clock,
                 const DbcDatabase &signalDatabase);
    // A recording ends flushed and closed, a running export is finished.
    ~OverviewLogs() override;

    // What the dialogs start, for the buttons and for tests.
    void startExport(const RecordChoice &choice);
    void startRecording(const RecordChoice &choice);
    void stopRecording();
    void startReplay(const ReplayChoice &choice);

    bool recording() const { return m_recording != nullptr; }
    CaptureExportJob &exportJob() { return m_export; }
    ReplayEngine &replay() { return m_replay; }
    LogReadJob &replayReading() { return m_reading; }
    // Waits until the recording has written out what it took, then tells its size.
    void recordTick()
    {
        if (m_recording)
            (void)m_recording->flush();
        onRecordTick();
    }

signals:
    // How an export, a recording or a replay stands now, for the "Notice" panel.
    void progress(const QString &text);
    // News for the "Notice" panel to keep: how one ended, what a file held.
    void news(const QString &text);
    // Why the capture stopped, kept with every notice until its clear; empty then.
    void captureStop(const QString &why);

private:
    void connectControls();
    void onOverviewClearCaptureClicked();
    void onOverviewExportClicked();
    void onOverviewRecordClicked();
    void onOverviewReplayClicked();
    void onOverviewReplayPauseClicked();
    void onOverviewReplayStopClicked();
    void onRecordTick();
    void endRecording(const QString &finalNotice);
    void onReadProgressed(const LogReadProgress &read);
    void onReadFinished(const Status &opened, LogContent &log);
    void onReplayProgressed();
    void onReplayEnded(ReplayEngine::End why);
    void showReplayButtons();

    Overview &m_overview;
    FrameCapture &m_capture;
    CommControl &m_comm;
    const DbcDatabase &m_signalDatabase;
    CaptureExportJob m_export;
    std::unique_ptr<CaptureRecording> m_recording;
    QTimer m_recordTimer;
    ReplayEngine m_replay;
    // The file being read for a replay, and how it is to be replayed.
    LogReadJob m_reading;
    ReplayChoice m_readChoice;
    QString m_replayName;
    QTimer m_replayNoticeTimer;

    QPushButton *m_clear = nullptr;
    QPushButton *m_exportButton = nullptr;
    QPushButton *m_record = nullptr;
    QPushButton *m_replayButton = nullptr;
    QPushButton *m_replayPause = nullptr;
    QPushButton *m_replayStop = nullptr;
};

} // namespace orvessa
