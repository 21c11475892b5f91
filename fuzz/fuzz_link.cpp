// The main window's port handling in any order: port selections with any
// settings text, Open/Close, Pause/Enable, lost devices that may come back,
// and the window's closing, over a port whose opening, settings and counter
// can fail. A model of the buttons' table, kept apart from SerialLink, says
// after each event whether the port is open or waited for, what both
// captions, the "COM" panel and the "Notice" panel read, which messages came
// up, the timestamp origin and when the partly received line was dropped.
//
// Input: records of an operation byte and its arguments until the input
// ends; see LLVMFuzzerTestOneInput.
#include "common/elapsedstamp.h"
#include "fuzz/fuzzsupport.h"
#include "serial/seriallink.h"
#include "tests/support/fakecommcontrol.h"
#include "tests/support/linkviews.h"
#include "tests/support/testclock.h"

#include <string>

using namespace orvessa;
using orvessa::fuzz::FuzzInput;
using orvessa::fuzz::printable;

namespace {

// What the buttons' table says, worked out from the events alone.
struct LinkModel {
    bool open = false;
    // A lost port whose device is looked for; it counts as open for the
    // buttons, the selection and the window's closing, which end the wait.
    bool waiting = false;
    std::string command4 = "Open Com";
    std::string command3 = "Pause";
    std::string panel = "Not Setting";
    bool panelShowsLoss = false;
    std::string lossReason;
    std::string notice;
    std::string lastReturnFailure;
    int port = 1;
    std::string settings = "9600,N,8,1";
    int64_t counterStart = 0;
    int64_t counterFreq = 0;
    int lineDrops = 0;
    size_t messages = 0;

    std::string configuration() const { return "COM  " + std::to_string(port) + "   " + settings; }
    std::string openFailure(int shownPort) const { return "Open COM " + std::to_string(shownPort) + " Error !"; }
    std::string loss(bool waitingNow) const
    {
        return "COM  " + std::to_string(port) + (waitingNow ? " lost, waiting for it: " : " lost: ") + lossReason;
    }
    // Closes the port or ends the wait; false when there was neither.
    bool letGo()
    {
        if (open) {
            open = false;
            return true;
        }
        if (!waiting)
            return false;
        waiting = false;
        panel = loss(false);
        return true;
    }
};

// The Notice panel shows the first line of the latest entry.
std::string firstLine(const std::string &entry)
{
    return entry.substr(0, entry.find('\n'));
}

// A port table that is not the identity, so an index used as a port number shows.
PortNumbers reversedPorts()
{
    PortNumbers ports{};
    for (int i = 0; i < kPortCount; ++i)
        ports[size_t(i)] = uint8_t(kPortCount - i);
    return ports;
}

int listIndex(uint8_t b)
{
    return int(b % (kPortCount + 2)) - 1;
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// Records, until the input ends (op & 7):
//   0  a port selection: list index (byte b, b % 18 - 1: -1 and 16 are no
//      entry), settings text (length byte, bytes); refused by the port when op & 8
//   1  Open/Close (Command4), with the list index as above; the opening fails when op & 8
//   2  Pause/Enable (Command3); the opening fails when op & 8
//   3  the device is lost while the port is open, with a reason text; it
//      cannot come back when op & 8
//   4  the window closes (Form1's Unload)
//   5  the counter fails every reading from now on when op & 8, else it works
//   6  Open/Close with the entry selected last
//   7  the lost device is back and the watch looks; opening it fails when op & 8
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const PortNumbers ports = reversedPorts();
    FuzzInput in(data, size);
    FakeCommControl comm;
    // A counter that moves on at every reading, unless it fails them.
    TestClock clock(7'777);
    ElapsedStamp stamp(clock, '.');
    LinkViews views(comm, "Open Com", "Pause");
    const RecordingFeedback &feedback = views.feedback;
    int lineDrops = 0;
    SerialLink link(comm, ports, stamp, [&lineDrops] { ++lineDrops; }, views.command4, views.command3, views.panel,
                    views.feedback, views.watch);
    LinkModel model;
    int selected = 0;
    std::string trace;
    const auto portName = [&model] { return "COM " + std::to_string(model.port); };
    const std::string now = views.wallClock.time.toString(QStringLiteral("HH:mm:ss")).toStdString();

    const auto select = [&](int index, const std::string &text, bool refused) {
        trace += " select " + std::to_string(index) + " \"" + printable(text) + "\"" + (refused ? " refused" : "");
        if (refused)
            comm.refuseSettings = "the port refuses it";
        else
            comm.refuseSettings.reset();
        link.onCombo1Click(index, text);
        if (index < 0 || index >= kPortCount)
            return;
        selected = index;
        if (model.letGo())
            model.command4 = "Open Com";
        model.port = ports[size_t(index)];
        if (refused) {
            ++model.messages;
            const std::string &message = feedback.messages.back();
            FUZZ_CHECK(contains(message, text) && contains(message, "the port refuses it")
                           && contains(message, model.settings),
                       trace + ": \"" + printable(message) + "\"");
        } else {
            model.settings = text;
        }
        FUZZ_CHECK(comm.rThreshold == 1 && comm.inputMode == 1, trace + ": thresholds after a selection");
        model.panel = model.configuration();
        model.panelShowsLoss = false;
    };
    // An opening failure shows its description, then the failure text for a port.
    const auto failedOpening = [&](int shownPort) {
        ++model.messages;
        FUZZ_CHECK(!feedback.messages.empty() && feedback.messages.back() == *comm.openError, trace);
        model.panel = model.openFailure(shownPort);
        model.panelShowsLoss = false;
    };
    const auto opened = [&] {
        model.open = true;
        if (model.panelShowsLoss) {
            model.panel = model.configuration();
            model.panelShowsLoss = false;
        }
    };
    const auto check = [&] {
        FUZZ_CHECK(comm.isOpen() == model.open, trace + ": port open " + std::to_string(comm.isOpen()));
        FUZZ_CHECK(views.watch.isWatching() == model.waiting, trace + ": waiting for the device");
        FUZZ_CHECK(views.command4.text == model.command4, trace + ": Command4 reads " + views.command4.text);
        FUZZ_CHECK(views.command3.text == model.command3, trace + ": Command3 reads " + views.command3.text);
        FUZZ_CHECK(views.panel.text == model.panel, trace + ": panel \"" + printable(views.panel.text)
                                                        + "\", expected \"" + printable(model.panel) + "\"");
        FUZZ_CHECK(views.notice.text == firstLine(model.notice), trace + ": notice \"" + printable(views.notice.text)
                                                                     + "\", expected \"" + printable(model.notice) + "\"");
        FUZZ_CHECK(comm.commPort() == model.port && comm.settings() == model.settings, trace + ": port or settings");
        FUZZ_CHECK(feedback.messages.size() == model.messages, trace + ": messages");
        FUZZ_CHECK(stamp.counterStart() == model.counterStart && stamp.counterFreq() == model.counterFreq,
                   trace + ": timestamp origin");
        FUZZ_CHECK(lineDrops == model.lineDrops, trace + ": partly received line dropped "
                                                     + std::to_string(lineDrops) + " times");
    };

    // As at start-up: the first entry selected with the default settings.
    select(0, "921600,N,8,1", false);
    check();
    while (!in.atEnd()) {
        const uint8_t op = in.byte();
        const bool fails = op & 8;
        switch (op & 7) {
        case 0: {
            const int index = listIndex(in.byte());
            select(index, in.text(24), fails);
            break;
        }
        case 1:
        case 6: {
            const int index = (op & 7) == 1 ? listIndex(in.byte()) : selected;
            trace += " Command4(" + std::to_string(index) + ")" + (fails ? " failing" : "");
            if (fails)
                comm.openError = "no such device";
            else
                comm.openError.reset();
            const int64_t startBefore = stamp.counterStart();
            link.onCommand4Click(index);
            if (model.letGo()) {
                model.command4 = "Open Com";
                break;
            }
            if (fails) {
                failedOpening(index >= 0 && index < kPortCount ? ports[size_t(index)] : model.port);
                break;
            }
            opened();
            model.command4 = "Close Com";
            if (!clock.ok) {
                ++model.messages;
                FUZZ_CHECK(feedback.messages.back() == kCounterNotSupported, trace);
                FUZZ_CHECK(stamp.counterStart() == startBefore, trace + ": origin moved without a reading");
            } else {
                FUZZ_CHECK(stamp.counterStart() > startBefore, trace + ": no new origin");
                model.counterStart = stamp.counterStart();
                model.counterFreq = clock.frequency();
            }
            break;
        }
        case 2:
            trace += std::string(" Command3") + (fails ? " failing" : "");
            if (fails)
                comm.openError = "device busy";
            else
                comm.openError.reset();
            link.onCommand3Click();
            FUZZ_CHECK(comm.rThreshold == 1, trace + ": receive threshold not restored");
            if (model.letGo()) {
                ++model.lineDrops;
                model.command3 = "Enable";
                break;
            }
            if (fails) {
                // Reception did not resume, so the button offers it again.
                model.command3 = "Enable";
                failedOpening(model.port);
                break;
            }
            model.command3 = "Pause";
            opened();
            break;
        case 3: {
            const std::string reason = in.text(16);
            trace += " lost \"" + printable(reason) + "\"" + (fails ? " for good" : "");
            comm.canComeBack = !fails;
            comm.loseDevice(reason);
            if (!model.open)
                break;
            // Unlike a close, a loss breaks the line off.
            model.open = false;
            ++model.lineDrops;
            model.lossReason = reason;
            model.lastReturnFailure.clear();
            model.notice = portName() + " lost at " + now + " (" + reason + ")";
            model.waiting = !fails;
            model.panel = model.loss(model.waiting);
            model.panelShowsLoss = true;
            // While the device is waited for, the port is still in use to the user.
            if (!model.waiting)
                model.command4 = "Open Com";
            break;
        }
        case 4:
            trace += " unload";
            link.onForm1Unload();
            model.letGo();
            break;
        case 5:
            clock.ok = !fails;
            trace += fails ? " counter fails" : " counter works";
            break;
        default:
            trace += std::string(" back") + (fails ? " but not opened" : "");
            if (fails)
                comm.openError = "still settling";
            else
                comm.openError.reset();
            comm.back = true;
            views.watchTimer.tick();
            if (!model.waiting || model.open)
                break;
            if (fails) {
                if (*comm.openError != model.lastReturnFailure) {
                    model.lastReturnFailure = *comm.openError;
                    model.notice = portName() + " back at " + now + " but not opened, still trying: " + *comm.openError;
                }
                break;
            }
            model.open = true;
            model.waiting = false;
            model.notice = portName() + " back at " + now + " after 0.0 s";
            model.panel = model.configuration();
            model.panelShowsLoss = false;
            break;
        }
        check();
    }
    return 0;
}
