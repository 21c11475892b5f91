// orvessa-record over a pseudo-terminal, writing a candump log: frames a
// second when the terminal is fed as fast as it takes them, nothing lost,
// and its processor share at the line rate (921600 baud, 8-byte frames).
//
//   record_bench [--frames N] [--seconds S]
#include "bench/benchsupport.h"
#include "bench/feeder.h"
#include "logs/logreader.h"
#include "sim/ptypair.h"
#include "sim/traffic.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orvessa;

namespace {

struct Run {
    double seconds = 0;    // from the first frame fed to the recorder's end
    double cpuSeconds = 0; // the recorder's, user and system
    uint64_t frames = 0;   // frames in the log
    uint64_t wrong = 0;    // frames that are not the ones fed, in order
    int exitCode = -1;
};

bool exists(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

Run record(uint64_t count, bench::Feeder::Pace pace, const std::string &out)
{
    Run run;
    sim::PtyPair pty;
    if (!pty.isValid()) {
        std::fprintf(stderr, "record_bench: %s\n", pty.error().c_str());
        return run;
    }
    ::unlink(out.c_str());
    const std::string countText = std::to_string(count);
    const pid_t child = ::fork();
    if (child == 0) {
        // What it tells goes nowhere, so the figure stays on the last line.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execl(ORVESSA_RECORD_PATH, "orvessa-record", "--device", pty.slavePath().c_str(), "--settings",
                "921600,N,8,1", "--count", countText.c_str(), "-o", out.c_str(), static_cast<char *>(nullptr));
        std::_Exit(127);
    }
    // The log is made once the port is open.
    for (int i = 0; i < 1000 && !exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bench::Feeder feeder(pty, count, pace);
    feeder.start();
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - feeder.startTime()).count();
    feeder.join();
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                     + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    std::ifstream file(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const LogContent log = readLog(text);
    run.frames = log.frames.size();
    for (uint64_t n = 0; n < log.frames.size(); ++n) {
        const sim::CanFrame want = sim::CountingTraffic::frame(n);
        const FrameRecord &got = log.frames[n];
        if (got.id != want.id || got.dlc != want.dlc || got.data != want.data)
            ++run.wrong;
    }
    ::unlink(out.c_str());
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    uint64_t frames = 3'000'000;
    double seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0)
            frames = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::strtod(argv[i + 1], nullptr);
    }
    const char *tmp = std::getenv("TMPDIR");
    const std::string out = std::string(tmp && *tmp ? tmp : "/tmp") + "/record_bench-" + std::to_string(::getpid()) + ".log";

    const Run flat = record(frames, bench::Feeder::Pace::AsFastAsTaken, out);
    const double rate = flat.seconds > 0 ? double(flat.frames) / flat.seconds : 0;
    std::printf("flat out: %llu of %llu frames in %.2f s, %llu not as fed, exit %d: %.0f frames/s\n",
                static_cast<unsigned long long>(flat.frames), static_cast<unsigned long long>(frames), flat.seconds,
                static_cast<unsigned long long>(flat.wrong), flat.exitCode, rate);

    const auto paced = uint64_t(bench::kLineRateFrames * seconds);
    const Run line = record(paced, bench::Feeder::Pace::LineRate, out);
    const double share = line.seconds > 0 ? 100 * line.cpuSeconds / line.seconds : 0;
    std::printf("line rate: %llu of %llu frames in %.2f s, %llu not as fed, exit %d, %.3f s of processor: %.2f %%\n",
                static_cast<unsigned long long>(line.frames), static_cast<unsigned long long>(paced), line.seconds,
                static_cast<unsigned long long>(line.wrong), line.exitCode, line.cpuSeconds, share);

    const bool whole = flat.frames == frames && flat.wrong == 0 && line.frames == paced && line.wrong == 0
                       && flat.exitCode == 0 && line.exitCode == 0;
    std::printf("orvessa-record: %.0f frames/s flat out, %.2f %% of a core at the line rate, %s\n", rate, share,
                whole ? "nothing lost" : "FRAMES LOST");
    return whole ? 0 : 1;
}
