// Periodic sending every millisecond into a far end that reads exactly what
// the configured line carries, on the real program over a pseudo-terminal:
// how long frames keep arriving after Stop, and how much memory the program
// grows by while it sends texts faster than the line takes them.
//
//   sendqueue_bench [--seconds S]      (default 5 s per run)
//
// Runs: 27-byte extended frames at 9600 baud, and 30,000-character free
// texts at 921600 baud. Last line: the drain time after Stop of each run
// against the queue's quarter second, and the growth of resident memory.
#include "bench/benchsupport.h"
#include "tests/support/programrig.h"
#include "ui/fonts.h"
#include "ui/statusbar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>

using namespace orvessa;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kQuietMs = 1500; // no byte for this long after Stop: the line has drained

size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

// The far end of a line of the given rate: takes the bytes as the line
// would deliver them, never faster, and notes when the last one came.
class LineRateReader {
public:
    LineRateReader(int masterFd, double bytesPerSecond)
        : m_thread([this, masterFd, bytesPerSecond](std::stop_token stop) {
              // Credit for 20 ms at most: enough for this thread's late wake-ups,
              // too little for an idle line to catch up later.
              const double cap = std::max(1.0, bytesPerSecond * 0.020);
              double credit = 0;
              Clock::time_point last = Clock::now();
              char buf[65536];
              while (!stop.stop_requested()) {
                  std::this_thread::sleep_for(std::chrono::microseconds(500));
                  const Clock::time_point now = Clock::now();
                  credit = std::min(cap, credit + bytesPerSecond * std::chrono::duration<double>(now - last).count());
                  last = now;
                  if (credit < 1)
                      continue;
                  const ssize_t n = ::read(masterFd, buf, std::min(sizeof buf, size_t(credit)));
                  if (n <= 0)
                      continue;
                  credit -= double(n);
                  m_bytes += size_t(n);
                  m_lastArrival = now.time_since_epoch().count();
              }
          })
    {
    }
    size_t bytes() const { return m_bytes; }
    Clock::time_point lastArrival() const { return Clock::time_point(Clock::duration(m_lastArrival.load())); }

private:
    std::atomic<size_t> m_bytes = 0;
    std::atomic<Clock::rep> m_lastArrival = 0;
    std::jthread m_thread;
};

struct RunFigures {
    uint64_t sent = 0;
    uint64_t refused = 0;
    size_t bytesAfterStop = 0;
    double drainSeconds = 0;
    double memoryGrowthMb = 0;
    std::string notice;
};

struct Run {
    const char *settings;
    bool fieldMode;       // an extended 8-byte frame; otherwise the free text
    std::string freeText;
};

QLineEdit *form2Edit(Program &program, const char *name)
{
    return program.form2.findChild<QLineEdit *>(name);
}

RunFigures measure(const Run &run, double seconds)
{
    RunFigures figures;
    ProgramRig rig;
    sim::PtyPair &pty = *rig.pty;
    Program &program = rig.program();
    const SerialPortComm &comm = rig.comm();
    const Form1Layout &ui = program.form1.controls();
    ui.ComBaudText->setText(run.settings);
    emit ui.Combo1->activated(0);
    ui.Command4->click();
    if (!comm.isOpen()) {
        std::fprintf(stderr, "sendqueue_bench: cannot open the port: %s\n", rig.firstMessage().c_str());
        std::exit(1);
    }
    ui.smdSendCANMsg->click();
    if (run.fieldMode) {
        form2Edit(program, "CANPara(1)")->setText("1");
        form2Edit(program, "CANPara(3)")->setText("8");
    } else {
        program.form2.findChild<QCheckBox *>("CANChkBox")->setChecked(false);
        form2Edit(program, "SendCANMsg")->setText(QString::fromStdString(run.freeText));
    }
    form2Edit(program, "IntervalVal")->setText("1");

    const double lineRate = OutputBudget(readLineSettings(run.settings).value()).bytesPerSecond();
    LineRateReader reader(pty.masterFd(), lineRate);
    bench::runEventsFor(200);
    const size_t baseline = residentBytes();
    size_t peak = baseline;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentBytes()); });
    sampler.start(50);

    program.form2.findChild<QPushButton *>("AutoCmd")->click();
    bench::runEventsFor(int(seconds * 1000));
    program.form2.findChild<QPushButton *>("StopCmd")->click();
    const Clock::time_point stopped = Clock::now();
    const size_t atStop = reader.bytes();
    figures.sent = form2Edit(program, "Text1")->text().toULongLong();
    const QString notice = statusPanel(*ui.StatusBar1, kNoticePanelKey)->text();
    figures.notice = notice.toStdString();
    if (notice.startsWith("Line busy: "))
        figures.refused = notice.section(' ', 2, 2).toULongLong();

    while (Clock::now() - std::max(stopped, reader.lastArrival()) < std::chrono::milliseconds(kQuietMs))
        bench::runEventsFor(20);
    sampler.stop();
    figures.bytesAfterStop = reader.bytes() - atStop;
    figures.drainSeconds = std::max(0.0, std::chrono::duration<double>(reader.lastArrival() - stopped).count());
    figures.memoryGrowthMb = double(peak - baseline) / 1e6;
    const size_t lineBytes = (run.fieldMode ? 26 : run.freeText.size()) + 1;
    if (reader.bytes() != figures.sent * lineBytes)
        std::fprintf(stderr, "sendqueue_bench: %zu bytes reached the far end, %llu lines of %zu were shown\n",
                     reader.bytes(), static_cast<unsigned long long>(figures.sent), lineBytes);
    ui.Command4->click();
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    double seconds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::strtod(argv[++i], nullptr);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();

    const Run frames {"9600,N,8,1", true, {}};
    const Run texts {"921600,N,8,1", false, std::string(30000, 'A')};
    const RunFigures slow = measure(frames, seconds);
    const RunFigures fast = measure(texts, seconds);
    const size_t slowBound = OutputBudget(readLineSettings(frames.settings).value()).bound();
    const size_t fastBound = OutputBudget(readLineSettings(texts.settings).value()).bound();
    for (const auto &[name, figures, bound] :
         {std::tuple {"9600 baud, 27-byte frames", slow, slowBound},
          std::tuple {"921600 baud, 30,000-character texts", fast, fastBound}})
        std::printf("%s every 1 ms for %.0f s: %llu sent, %llu refused (\"%s\"); after Stop %zu bytes "
                    "(bound %zu) arrived within %.3f s; resident memory grew %.2f MB\n",
                    name, seconds, static_cast<unsigned long long>(figures.sent),
                    static_cast<unsigned long long>(figures.refused), figures.notice.c_str(),
                    figures.bytesAfterStop, bound, figures.drainSeconds, figures.memoryGrowthMb);
    std::printf("send queue: drain after Stop %.3f s at 9600 baud, %.3f s at 921600 baud with 30,000-character "
                "texts (the queue: a quarter second, or one text longer than that); memory growth %.2f MB and "
                "%.2f MB\n",
                slow.drainSeconds, fast.drainSeconds, slow.memoryGrowthMb, fast.memoryGrowthMb);
    return 0;
}
