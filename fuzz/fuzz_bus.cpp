// The bus overview's statistics fed any lines at any times, with breaks,
// restarts and sends among them, and any filter text.
#include "bus/busframe.h"
#include "bus/busstats.h"
#include "bus/idfilter.h"
#include "fuzz/fuzzsupport.h"

#include <cstdlib>

using namespace orvessa;
using orvessa::fuzz::FuzzInput;

namespace {

// Unlike assert, this still stops the run when NDEBUG is defined.
void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    static BusStats stats(64);
    // The statistics outlive one input, so they must start afresh here, or the totals compared at
    // the end would include frames of earlier inputs.
    stats.restart();
    const Result<IdFilter> filter = IdFilter::read(in.text(40));
    int64_t now = 0;
    uint64_t frames = 0;
    while (!in.atEnd()) {
        const uint8_t op = in.byte();
        // Times mostly go on, sometimes stand still or run backwards.
        now += op & 64 ? -int64_t(in.word()) * 1000 : int64_t(in.word()) * 100'000;
        // Text is drawn for every operation, even one that ignores it, so the input's layout does
        // not depend on which operation is chosen.
        const std::string line = in.text(30);
        switch (op % 6) {
        case 0: stats.breakLine(); break;
        case 1: stats.lineSent(line, now); break;
        case 2: stats.sendRefused(); break;
        case 3: stats.bytesReceived(line.size()); break;
        // Remainders 4 and 5 both receive a line. A line that does not read as a frame is passed
        // on too, and must leave the frame total unchanged.
        default: {
            const auto frame = readBusFrame(line);
            if (frame) {
                ++frames;
                // The dlc may be 9 while the size stays within 8, since the two are separate
                // limits.
                check(frame->size <= 8 && frame->dlc <= 9 && frame->id <= 0x1FFFFFFF);
                check(frame->extended || frame->id <= 0x7FF);
                check(!frame->remote || frame->size == 0);
            }
            stats.lineReceived(line, now);
        }
        }
    }
    const BusTotals &t = stats.totals();
    check(t.frames == frames);
    check(stats.rowCount() <= stats.maxRows());
    // Frames without a row of their own are counted in the other row, so the sum starts there and
    // must account for each frame received or sent.
    uint64_t inRows = stats.otherRow().count;
    for (size_t i = 0; i < stats.rowCount(); ++i) {
        const BusRow &row = stats.row(i);
        inRows += row.count;
        // Intervals lie between frames: n frames give at most n - 1 of them, and a single frame
        // gives none.
        check(row.count > 0 && row.intervals.count() < row.count);
        if (row.intervals.count())
            check(row.intervals.minNs() <= row.intervals.maxNs() && row.intervals.stdDevNs() >= 0);
        check(row.rate.inLastSecond(now) <= row.count);
    }
    check(inRows == t.frames + t.sentFrames);
    if (filter.ok())
        for (const IdFilter::Range &r : filter.value().ranges())
            check(r.first <= r.last && filter.value().shows(r.first) && filter.value().shows(r.last));
    return 0;
}
