// Decodes random frames of a DBC of 100 messages with 20 signals each and
// prints the frames decoded a second, the best of a few passes; before
// that, what keeping every signal's extremes and writing the signals as CSV
// rows cost.
//
//   dbc_bench [--frames N] [--passes P]
#include "dbc/dbcdatabase.h"
#include "dbc/messagesignals.h"
#include "dbc/signalcodec.h"
#include "dbc/signalcsv.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace orvessa;

namespace {

constexpr int kMessages = 100;
constexpr int kSignals = 20;
// 63 bits in all, so the 20 signals fill a frame of 8 bytes.
constexpr int kLengths[kSignals] = {1, 2, 4, 3, 5, 2, 3, 4, 1, 6, 2, 3, 4, 2, 3, 5, 4, 3, 2, 4};

// Half the messages Intel, half Motorola, one in ten multiplexed by its
// first signal; signed ones and scaled ones among them.
std::string benchDbc()
{
    std::string text = "VERSION \"\"\n\nBS_:\n\nBU_: Node\n\n";
    for (int m = 0; m < kMessages; ++m) {
        const bool motorola = m % 2;
        const bool multiplexed = m % 10 == 9;
        text += "BO_ " + std::to_string(0x100 + m) + " Message" + std::to_string(m) + ": 8 Node\n";
        int at = 0; // Intel: the start bit; Motorola: bits counted from bit 7 of byte 0
        for (int s = 0; s < kSignals; ++s) {
            const int length = kLengths[s];
            const int start = motorola ? 8 * (at / 8) + 7 - at % 8 : at;
            const std::string mux = !multiplexed ? "" : s == 0 ? " M" : " m" + std::to_string(s % 2);
            const bool isSigned = s % 3 == 1;
            text += " SG_ Signal" + std::to_string(s) + mux + " : " + std::to_string(start) + "|"
                + std::to_string(length) + (motorola ? "@0" : "@1") + (isSigned ? "-" : "+")
                + (s % 4 == 0 ? " (0.5,-10)" : " (1,0)") + " [0|0] \"\" Node\n";
            at += length;
        }
        text += "\n";
    }
    return text;
}

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

} // namespace

int main(int argc, char **argv)
{
    long frames = 2'000'000;
    int passes = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--frames"))
            frames = std::max(1L, std::atol(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--passes"))
            passes = std::max(1, std::atoi(argv[i + 1]));
    }

    const std::string text = benchDbc();
    const auto loadStart = std::chrono::steady_clock::now();
    DbcDatabase db;
    const DbcFileReport &report = db.addBytes(text, "bench.dbc");
    const double loadSeconds = seconds(loadStart);
    if (!report.errors.empty() || db.messageCount() != kMessages) {
        std::fprintf(stderr, "dbc_bench: the generated file did not load: %s\n",
                     report.errors.empty() ? "messages missing" : report.errors[0].text().c_str());
        return 1;
    }
    std::printf("loaded %d messages of %d signals (%zu bytes) in %.2f ms\n", kMessages, kSignals, text.size(),
                loadSeconds * 1000);

    struct Frame {
        uint32_t id;
        uint8_t dlc;
        uint8_t data[8];
    };
    std::mt19937 random(1);
    std::vector<Frame> traffic(size_t(1) << 16);
    for (Frame &f : traffic) {
        f.id = 0x100 + random() % kMessages;
        f.dlc = 8;
        for (uint8_t &b : f.data)
            b = uint8_t(random());
    }

    SignalDecoder decoder;
    std::vector<SignalReading> readings;
    double best = 0;
    double checksum = 0;
    long decoded = 0;
    for (int pass = 0; pass < passes; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        decoded = 0;
        for (long i = 0; i < frames; ++i) {
            const Frame &f = traffic[size_t(i) & (traffic.size() - 1)];
            const DbcMessage *message = db.find(f.id, false);
            if (!message)
                continue;
            decoder.decode(*message, f.data, f.dlc, readings);
            decoded += long(readings.size());
            if (!readings.empty())
                checksum += readings.back().value;
        }
        const double rate = double(frames) / seconds(start);
        std::printf("pass %d: %.0f frames/s, %.1f signals a frame\n", pass + 1, rate, double(decoded) / double(frames));
        best = std::max(best, rate);
    }
    std::printf("checksum %.1f\n", checksum);

    // What the overview keeps of the same frames: the extremes of every
    // signal of every frame. Every byte of these frames is random, so no
    // signal is left out as unchanged.
    {
        std::vector<MessageSignals> kept;
        std::vector<int> keptOf(0x100 + kMessages, -1);
        for (int m = 0; m < kMessages; ++m)
            if (const DbcMessage *message = db.find(uint32_t(0x100 + m), false)) {
                keptOf[size_t(0x100 + m)] = int(kept.size());
                kept.emplace_back(*message);
            }
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < frames; ++i) {
            const Frame &f = traffic[size_t(i) & (traffic.size() - 1)];
            if (const int k = keptOf[f.id]; k >= 0)
                kept[size_t(k)].update(f.data, f.dlc, decoder);
        }
        const double rate = double(frames) / seconds(start);
        double sum = 0;
        for (const MessageSignals &k : kept)
            sum += k.seen(0) ? k.maximum(0) : 0;
        std::printf("signal extremes: %.0f frames/s (sum %.1f)\n", rate, sum);
    }

    // The signals export over the same frames, written to memory.
    SignalCsvWriter writer(db);
    std::string csv;
    csv.reserve(size_t(1) << 26);
    const long exportFrames = std::min(frames, 500'000L);
    size_t rows = 0;
    const auto exportStart = std::chrono::steady_clock::now();
    for (long i = 0; i < exportFrames; ++i) {
        const Frame &f = traffic[size_t(i) & (traffic.size() - 1)];
        SignalFrame frame;
        frame.timeUs = 1767123456000000 + i * 100;
        frame.id = f.id;
        frame.dlc = f.dlc;
        std::copy(std::begin(f.data), std::end(f.data), frame.data.begin());
        rows += writer.appendRows(frame, csv);
        if (csv.size() > (size_t(1) << 25))
            csv.clear();
    }
    const double exportSeconds = seconds(exportStart);
    std::printf("signals export: %.0f frames/s, %.0f rows/s\n", double(exportFrames) / exportSeconds,
                double(rows) / exportSeconds);
    std::printf("frames/s: %.0f\n", best);
    return 0;
}
