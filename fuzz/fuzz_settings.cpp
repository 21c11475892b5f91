// The port settings text: the reading, the port that takes it while closed,
// and the port selection that hands it over and shows it in the "COM" panel.
//
// Input: a port index byte, then the settings text.
#include "fuzz/fuzzsupport.h"
#include "serial/linesettings.h"
#include "serial/seriallink.h"
#include "serial/serialportcomm.h"
#include "tests/support/linkviews.h"

using namespace orvessa;
using orvessa::fuzz::FuzzInput;
using orvessa::fuzz::printable;

namespace {

// A refused text must come with an error message. An accepted one must hold fields in range, read
// back equal after formatting, tolerate a blank on either side and be refused once anything else
// follows it.
void checkReading(const std::string &text)
{
    // FUZZ_CHECK evaluates its detail only on failure, so passing inputs never pay for the
    // escaping.
    const auto detail = [&]() -> std::string {
        return "\"" + printable(text) + "\"";
    };
    const Result<LineSettings> reading = readLineSettings(text);
    if (!reading.ok()) {
        FUZZ_CHECK(!reading.error().empty(), detail());
        return;
    }
    const LineSettings &s = reading.value();
    FUZZ_CHECK(s.baud >= 1, detail());
    FUZZ_CHECK(std::string_view("NEOMS").find(s.parity) != std::string_view::npos, detail());
    FUZZ_CHECK(s.dataBits >= 5 && s.dataBits <= 8, detail());
    const auto readsAsSame = [&s](const std::string &other) {
        const Result<LineSettings> again = readLineSettings(other);
        return again.ok() && again.value() == s;
    };
    const std::string formatted = formatLineSettings(s);
    FUZZ_CHECK(readsAsSame(formatted), detail() + " formats as " + formatted);
    FUZZ_CHECK(readsAsSame(" " + text + " "), detail() + " with blanks around");
    // Trailing blanks were accepted just above, but a tab is not one of them.
    for (const char *garbage : {"x", "0", ",1", "\t", "."})
        FUZZ_CHECK(!readLineSettings(text + garbage).ok(), detail() + " followed by " + garbage);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The port outlives a single input, so settings taken in one run are still in force in the
    // next.
    static PortDevices devices;
    static SerialPortComm comm(devices);
    static const PortNumbers ports = [] {
        PortNumbers p{};
        for (int i = 0; i < kPortCount; ++i)
            p[size_t(i)] = uint8_t(i + 1);
        return p;
    }();

    FuzzInput in(data, size);
    // Remainder 0 becomes -1 and remainder kPortCount + 1 becomes kPortCount, so both ends just
    // outside the list are tried too.
    const int index = int(in.byte() % (kPortCount + 2)) - 1;
    // The index byte is already consumed; bytes() cuts the count to what is left.
    const std::string text(in.bytes(size));
    checkReading(text);

    SteadyCounterClock clock;
    ElapsedStamp stamp(clock, '.');
    LinkViews views(comm);
    const RecordingCaption &panel = views.panel;
    const RecordingFeedback &feedback = views.feedback;
    SerialLink link(comm, ports, stamp, {}, views.command4, views.command3, views.panel, views.feedback, views.watch);

    // Read on every run, since a refused text must leave whatever an earlier input set.
    const std::string before = comm.settings();
    const int portBefore = comm.commPort();
    link.onCombo1Click(index, text);
    FUZZ_CHECK(!comm.isOpen(), "the port selection opened the port");
    if (index < 0 || index >= kPortCount) {
        FUZZ_CHECK(panel.sets == 0 && feedback.messages.empty() && comm.commPort() == portBefore,
                   "a selection of no entry did something");
        return 0;
    }
    const Result<LineSettings> reading = readLineSettings(text);
    // An accepted text is compared in its formatted form, not as typed.
    const std::string inForce = reading.ok() ? formatLineSettings(reading.value()) : before;
    FUZZ_CHECK(comm.settings() == inForce, "settings in force " + comm.settings() + ", wanted " + inForce);
    FUZZ_CHECK(feedback.messages.size() == (reading.ok() ? 0u : 1u), "\"" + printable(text) + "\"");
    // The panel names the port even when the text is refused; index 0 shows port 1, matching the
    // ports table.
    FUZZ_CHECK(panel.text == "COM " + portNumberText(index + 1) + "   " + inForce, "panel \"" + panel.text + "\"");
    return 0;
}
