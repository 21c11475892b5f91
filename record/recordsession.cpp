/*
 * Runs a recording from opening the port to the exit code. Bytes pass from the port to the line
 * assembler, on to the recorder and into the file, all driven by the Qt event loop. A periodic
 * tick flushes the file, shows progress and watches the deadline. The limit, a failed write, a
 * stop request and a final loss of the device all lead to finish(), which closes the port before
 * the file and sets the exit code. Messages and progress share one stream through the report.
 */
#include "record/recordsession.h"

#include <QCoreApplication>

#include <chrono>
#include <unistd.h>

namespace orvessa {

namespace {

PortOverrides overridesFor(const RecordArgs &args)
{
    // A path or link is given as the device of port 1, as --port 1=DEV gives it to the window.
    if (args.comPort)
        return {};
    // Matches run(), which opens port 1 when no COMn was given.
    return {{1, args.device}};
}

int64_t wallClockUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string sizeText(uint64_t bytes)
{
    char text[32];
    // Decimal units: 1'500'000 bytes give "1.5 MB".
    if (bytes < 1'000'000)
        std::snprintf(text, sizeof text, "%.1f kB", double(bytes) / 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

} // namespace

RecordReport::RecordReport(std::FILE *out) : m_out(out), m_terminal(::isatty(::fileno(out)) == 1) {}

void RecordReport::say(const std::string &text)
{
    // Only a text equal to the one just before is dropped; A, B, A prints three lines. Progress
    // texts do not count as messages here.
    if (text.empty() || text == m_last)
        return;
    m_last = text;
    endProgress();
    std::fprintf(m_out, "orvessa-record: %s\n", text.c_str());
    std::fflush(m_out);
}

void RecordReport::progress(const std::string &text)
{
    if (!m_terminal)
        return;
    // Returns to the line's start and erases what is left of a longer earlier text. No newline
    // follows, so the next progress text overwrites this one.
    std::fprintf(m_out, "\r%s\033[K", text.c_str());
    std::fflush(m_out);
    m_progressShown = true;
}

void RecordReport::endProgress()
{
    if (!m_progressShown)
        return;
    std::fputc('\n', m_out);
    m_progressShown = false;
}

// Many members hold references to others, so they depend on the order of declaration in the class,
// which is also the order of construction. A member must stay declared after those it is given
// here.
RecordSession::RecordSession(const RecordArgs &args)
    : m_args(args),
      m_ports(overridesFor(args)),
      m_comm(m_ports),
      m_writer(args.format),
      m_file(args.output, args.splitBytes, m_writer),
      m_recorder(m_writer, m_file, m_stamp, args.count),
      m_assembler(m_list1, m_list2, m_recorder, m_stamp, m_options),
      m_watch(m_comm, m_watchTimer, m_wallClock, m_notices),
      m_link(m_comm, m_portNumbers, m_stamp, [this] { m_assembler.clearLine(); }, m_noCaption, m_noCaption,
             m_report, m_report, m_watch)
{
    // The advice on a port that does not open speaks of --device, not of the window's --port.
    m_ports.setNaming(PortNaming::Recorder);
    m_comm.onComm = [this] { m_assembler.onComm(m_comm); };
    // Lost as the window loses it, unless told to end then.
    m_comm.onLost = [this](const std::string &reason) { onLost(reason); };
    // The recorder raises this from inside processCanLine(), while the assembler is still at work,
    // and finish() closes the port under it.
    m_recorder.onEnd = [this] {
        // Ends after the chunk being handled, from the event loop.
        QTimer::singleShot(0, this, [this] { finish(m_recorder.failure() ? 1 : 0); });
    };
    m_tick.setInterval(kFlushMs);
    connect(&m_tick, &QTimer::timeout, this, &RecordSession::onTick);
}

RecordSession::~RecordSession() = default;

int RecordSession::loadSignalFiles()
{
    if (!m_args.signalRows)
        return 0;
    for (const std::string &path : m_args.dbcFiles) {
        // Files are added in the order given, which lets a later file's message win.
        const DbcFileReport &report = m_database.addFile(path);
        for (const DbcError &error : report.errors) {
            m_report.say(error.text());
            // A file that cannot be read at all is a mistake in the arguments.
            if (error.line == 0 && report.messages == 0) {
                std::fputs(recordUsage().c_str(), stderr);
                return 2;
            }
        }
        for (const std::string &replaced : report.replacements)
            m_report.say(replaced);
    }
    // The writer needs the rows only for signals; its format is Csv in that case too.
    m_writer.setRows(&m_signalRows);
    return 0;
}

int RecordSession::run()
{
    const int port = m_args.comPort.value_or(1);
    m_comm.setCommPort(port);
    if (const Status applied = m_comm.setSettings(m_args.settings); !applied.ok()) {
        m_report.say("the settings \"" + m_args.settings + "\" cannot be used: " + applied.error());
        return 2;
    }
    m_comm.setRThreshold(1);
    m_comm.setInputMode(1);
    // Done before the port is opened, so a file that cannot be read ends the run without touching
    // the device.
    if (const int loaded = loadSignalFiles(); loaded != 0)
        return loaded;
    m_link.onCommand4Click(-1);
    if (!m_comm.isOpen())
        return 1; // the link has told why, with the window's advice
    // Made once the port is open, so a file there says the recording runs.
    if (const Status opened = m_file.open(); !opened.ok()) {
        m_report.say(opened.error());
        m_link.onForm1Unload();
        return 1;
    }
    m_report.say("recording " + m_args.device + " (" + m_comm.settings() + ") as "
                 + std::string(m_args.signalRows ? "signals" : formatName(m_args.format))
                 + " to " + (m_args.output.empty() ? std::string("standard output") : m_file.currentPath()));
    // Frame times are this origin plus the elapsed time. It is set before the event loop starts;
    // left at 0, times would count from 1970.
    m_recorder.setOrigin(wallClockUs());
    m_tick.start();
    if (m_args.seconds) {
        // Both ways of ending use the same time. The timer below is the finer one, with 1.5
        // seconds giving 1500 ms, while the tick may be up to about kFlushMs late.
        m_deadline = std::chrono::steady_clock::now()
                     + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(*m_args.seconds));
        // A timer's wait is an int of milliseconds; longer runs end at the tick past their time.
        if (*m_args.seconds < 1e6)
            QTimer::singleShot(std::chrono::milliseconds(int64_t(*m_args.seconds * 1000)), this, [this] { stop(); });
    }
    // finish() may already have run. Its exit() has no effect before exec(), so entering the loop
    // then would wait for an end that has passed.
    if (!m_exitCode)
        QCoreApplication::exec();
    m_report.endProgress();
    return m_exitCode.value_or(0);
}

// The exit code still becomes 1 if finish() finds a failed write or close.
void RecordSession::stop()
{
    finish(0);
}

void RecordSession::onLost(const std::string &reason)
{
    if (m_args.noWait) {
        m_report.say("COM" + portNumberText(m_comm.commPort()) + " lost: " + reason);
        finish(1);
        return;
    }
    m_link.onPortLost(reason);
    // Without a running watch nothing would ever reopen the port, so the recording ends instead of
    // waiting.
    if (!m_watch.isWatching()) {
        m_report.say("the device cannot come back: " + reason);
        finish(1);
    }
}

void RecordSession::onTick()
{
    if (m_deadline && std::chrono::steady_clock::now() >= *m_deadline) {
        stop();
        return;
    }
    // A failed flush does not set the recorder's failure, so it is told and turned into exit code
    // 1 here.
    if (const Status flushed = m_file.flush(); !flushed.ok()) {
        m_report.say(flushed.error());
        finish(1);
        return;
    }
    m_report.progress(progressText());
}

std::string RecordSession::progressText() const
{
    const FrameRecorder::Counts &c = m_recorder.counts();
    std::string text = std::to_string(c.frames) + (m_writer.format() == LogFormat::Lines ? " lines, " : " frames, ")
                       + sizeText(m_file.bytesWritten()) + " to " + m_file.currentPath();
    // Counts lines left out of the file: 3 without a frame and 2 with short data show as 5. Frames
    // with length 9 are written and so not included.
    if (c.noFrames + c.shortData > 0)
        text += ", " + std::to_string(c.noFrames + c.shortData) + " lines no frames";
    if (m_watch.isWatching())
        text += ", waiting for the device";
    return text;
}

void RecordSession::finish(int code)
{
    // More than one cause can ask for the end, such as a second signal or a limit reached by the
    // last lines handed on below. The first call does the work.
    if (m_ending)
        return;
    m_ending = true;
    m_tick.stop();
    // The close hands on every byte already read, so those lines are written too.
    m_link.onForm1Unload();
    // Looked at only after the port is closed, because writing those last lines can itself fail.
    if (const auto &failure = m_recorder.failure()) {
        m_report.say(*failure);
        code = 1;
    }
    // Comes after the port's close, when no more lines can arrive. If the error repeats the text
    // just told, say() drops it.
    if (const Status closed = m_file.close(); !closed.ok()) {
        m_report.say(closed.error());
        code = 1;
    }
    m_report.progress(progressText());
    const FrameRecorder::Counts &c = m_recorder.counts();
    if (c.nineCut > 0)
        m_report.say(std::to_string(c.nineCut) + " frames with length 9 written with their first 8 bytes");
    if (c.shortData > 0)
        m_report.say(std::to_string(c.shortData) + " lines with fewer data than their length not written");
    // Set before exit(), as run() reads it both to decide on entering the loop and as its result.
    m_exitCode = code;
    QCoreApplication::exit(code);
}

} // namespace orvessa
