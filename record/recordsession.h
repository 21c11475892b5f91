#pragma once

#include "common/counterclock.h"
#include "common/elapsedstamp.h"
#include "common/noticepanel.h"
#include "common/screentick.h"
#include "common/userfeedback.h"
#include "logs/logwriter.h"
#include "receive/lineassembler.h"
#include "record/framerecorder.h"
#include "record/recordargs.h"
#include "capture/signalrows.h"
#include "lists/liststore.h"
#include "logs/recordfile.h"
#include "serial/portdevices.h"
#include "serial/returnwatch.h"
#include "serial/seriallink.h"
#include "serial/serialportcomm.h"
#include "serial/wallclock.h"
#include "transmit/qtticktimer.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <optional>

namespace orvessa {

// What the recorder tells on standard error: messages, one line each, and
// on a terminal a progress line that they write over.
class RecordReport final : public UserFeedback, public CaptionView {
public:
    explicit RecordReport(std::FILE *out);
    void messageBox(const std::string &text) override { say(text); }
    void beep() override {}
    // The texts of the "COM" and "Notice" panels: what happened to the port.
    void setCaption(const std::string &text) override { say(text); }
    void say(const std::string &text);
    void progress(const std::string &text);
    void endProgress();

private:
    std::FILE *m_out;
    bool m_terminal = false;
    bool m_progressShown = false;
    std::string m_last;
};

// The recorder: the port layer, the receive chain and the formats of the
// window, without a window. It opens the device, records until it is told
// to stop or its limits are reached, and ends with everything written.
class RecordSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushMs = 500;

    explicit RecordSession(const RecordArgs &args);
    ~RecordSession() override;

    // Opens the device and records; returns the exit code once it has ended.
    int run();
    // Ends the recording (a signal, the time): everything read is written.
    void stop();

private:
    // A list that keeps nothing: the recorder shows no lists.
    class NoList final : public ListStore {
    public:
        void addBottom(std::string_view) override {}
        void addTop(std::string_view) override {}
        void clear() override {}
        size_t count() const override { return 0; }
        std::string_view item(size_t) const override { return {}; }
        std::unique_ptr<ListSnapshot> snapshot() const override { return nullptr; }
    };
    class NoCaption final : public CaptionView {
    public:
        void setCaption(const std::string &) override {}
    };

    // Reads the DBC files of --format signals; the exit code when one cannot be read.
    int loadSignalFiles();
    void onLost(const std::string &reason);
    void onTick();
    void finish(int code);
    std::string progressText() const;

    RecordArgs m_args;
    RecordReport m_report{stderr};
    PortDevices m_ports;
    SerialPortComm m_comm;
    SteadyCounterClock m_clock;
    ElapsedStamp m_stamp{m_clock, '.'};
    DbcDatabase m_database;
    SignalRows m_signalRows{m_database};
    LogWriter m_writer;
    RecordFile m_file;
    FrameRecorder m_recorder;
    NoList m_list1;
    NoList m_list2;
    ReceiveOptions m_options;
    LineAssembler m_assembler;
    NoCaption m_noCaption;
    QtTickTimer m_noticeTimer;
    NoticePanel m_notices{m_report, m_noCaption, m_noticeTimer, kScreenTickMs, std::string()};
    QtTickTimer m_watchTimer;
    SystemWallClock m_wallClock;
    ReturnWatch m_watch;
    PortNumbers m_portNumbers{};
    SerialLink m_link;
    QTimer m_tick;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_ending = false;
    std::optional<int> m_exitCode;
    std::string m_lossFailure;
};

} // namespace orvessa
