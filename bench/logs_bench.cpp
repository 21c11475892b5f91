// The log writers and readers on a long capture: frames a second for each
// format, written to a file in pieces as an export writes them, and read
// back from it.
//
//   logs_bench [--frames N]     (default 10 000 000)
#include "logs/logreader.h"
#include "logs/logwriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace orvessa;

namespace {

using Clock = std::chrono::steady_clock;

// The generator starts from the same state on each run, so a given count yields the same frames
// and rates from different runs can be compared.
std::vector<FrameRecord> capture(uint64_t count)
{
    std::vector<FrameRecord> frames(count);
    uint64_t state = 1;
    int64_t t = 1767123456000000;
    for (FrameRecord &f : frames) {
        // Relies on unsigned arithmetic wrapping at 64 bits. The low bits of such a generator
        // repeat after short periods, so the fields below are cut from the bits above the lowest
        // 16.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const uint64_t r = state >> 16;
        f.extended = r & 1;
        // Three bits that are all zero make a remote frame, about one in eight. The data loop
        // below skips those frames, and fills all eight bytes of the others whatever their dlc.
        f.remote = (r >> 1 & 7) == 0;
        f.id = uint32_t(r >> 4) & (f.extended ? kMaxExtendedId : kMaxStandardId);
        f.dlc = uint8_t((r >> 33) % 9);
        for (size_t i = 0; i < 8 && !f.remote; ++i)
            f.data[i] = uint8_t(r >> (8 * i));
        f.dir = (r >> 40 & 3) == 0 ? Direction::Tx : Direction::Rx;
        // The step may be 0 but is not negative, so neighbours can share a timestamp while time
        // does not run backwards.
        t += int64_t(r >> 42 & 0x3FF);
        f.timeUs = t;
    }
    return frames;
}

// Seconds to write every frame to path, a megabyte at a time.
double writeAll(LogFormat format, const std::vector<FrameRecord> &frames, const std::string &path, size_t &bytes)
{
    // A file that cannot be opened gives 0 seconds, which the caller prints as a rate of 0 instead
    // of dividing by it. The caller's byte count then stays as it was.
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    const auto start = Clock::now();
    LogWriter writer(format);
    std::string out;
    // Twice the size at which a piece is written out, so the frame that crosses the megabyte still
    // fits without the buffer growing.
    out.reserve(1 << 21);
    writer.startFile(out);
    bytes = 0;
    for (const FrameRecord &frame : frames) {
        writer.writeFrame(frame, out);
        if (out.size() >= (1 << 20)) {
            bytes += std::fwrite(out.data(), 1, out.size(), file);
            out.clear();
        }
    }
    // Writes what is left below a megabyte, including the file's opening text when there are too
    // few frames to fill one piece.
    bytes += std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
    // Read after fclose, so flushing the stdio buffer is part of the time. Nothing forces the data
    // onto the disk, so the system may still hold it in memory.
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    uint64_t count = 10'000'000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--frames") == 0)
            count = std::strtoull(argv[i + 1], nullptr, 10);
    const std::vector<FrameRecord> frames = capture(count);
    const char *tmp = std::getenv("TMPDIR");
    // The process number keeps runs at the same time apart. An empty TMPDIR counts as unset. The
    // formats take turns with this one path, each unlinking it before the next begins.
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/logs_bench-" + std::to_string(::getpid());

    std::string summary;
    bool whole = true;
    for (const LogFormat format : {LogFormat::Candump, LogFormat::Asc, LogFormat::Csv}) {
        size_t bytes = 0;
        const double written = writeAll(format, frames, path, bytes);
        std::ifstream file(path, std::ios::binary);
        // The whole file is in memory before the clock starts, so the read rate is that of parsing
        // alone, whereas the write rate includes the file.
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto start = Clock::now();
        const LogContent read = readLog(text);
        const double readSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        // One bad format makes the whole run fail, even if later ones succeed. The check compares
        // the number of frames and the unreadable count, not the frames' fields.
        whole &= read.frames.size() == frames.size() && read.unreadableCount == 0;
        const double writeRate = written > 0 ? double(count) / written : 0;
        std::printf("%-7s: %.0f MB, written at %.0f frames/s, read at %.0f frames/s, %zu frames read back\n",
                    std::string(formatName(format)).c_str(), double(bytes) / 1e6, writeRate,
                    readSeconds > 0 ? double(count) / readSeconds : 0, read.frames.size());
        summary += (summary.empty() ? "" : ", ") + std::string(formatName(format)) + " "
                   + std::to_string(uint64_t(writeRate));
        ::unlink(path.c_str());
    }
    std::printf("log writers, frames/s to a file of %llu frames: %s%s\n", static_cast<unsigned long long>(count),
                summary.c_str(), whole ? "" : " (FRAMES LOST)");
    return whole ? 0 : 1;
}
