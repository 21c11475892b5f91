// The send window's rules without its widgets: arbitrary field texts, Mode,
// RTR and DLC texts and key codes through the frame letter rule, the
// composer, the sender and the field entry rules.
//
// Input: a selector byte; by its remainder of 3, 0: raw field texts sent as
// they stand (what a timer tick may meet), over a port that may be closed,
// refuse writes or have no room; 1: a session of focus moves, key presses,
// clicks, ticks (some on a busy line) and log clears on fields that start as
// the window opens; 2: any text typed at once into each field and a filter box.
#include "common/hex.h"
#include "common/lineformat.h"
#include "common/numbers.h"
#include "fuzz/fuzzsupport.h"
#include "receive/filterrules.h"
#include "receive/framedecoder.h"
#include "tests/support/fakecommcontrol.h"
#include "transmit/fieldrules.h"
#include "transmit/framecomposer.h"
#include "transmit/framesender.h"

#include <QList>
#include <QString>

using namespace orvessa;
using orvessa::fuzz::FuzzInput;
using orvessa::fuzz::printable;

namespace {

std::string last(std::string_view text, size_t width, char fill)
{
    const std::string filled = std::string(width, fill).append(text);
    return filled.substr(filled.size() - width);
}

std::string describe(const FieldTexts &fields)
{
    std::string out;
    for (const std::string &f : fields)
        out += "[" + printable(f) + "]";
    return out;
}

// The letter follows Mode being 1 and RTR being other than 0, read leniently.
void checkPrefix(const FieldTexts &fields, char prefix)
{
    const bool extended = lenientReading(fields[kModeField]) == 1;
    const bool remote = lenientReading(fields[kRtrField]) != 0;
    FUZZ_CHECK(prefix == frameLetter(extended, remote), describe(fields));
}

// A line comes out exactly when the fields compose, and then it is made as
// the rules say: letter, identifier cut or filled to 3 or 8, DLC text as
// typed, and for a data frame DLC bytes of two characters each.
void checkComposed(const FieldTexts &fields, char prefix, const std::optional<std::string> &line)
{
    const auto detail = [&]() -> std::string {
        return describe(fields) + " -> " + (line ? printable(*line) : "nothing");
    };
    const auto mode = strictReading(fields[kModeField]);
    const auto rtr = strictReading(fields[kRtrField]);
    const auto dlc = strictWholeNumber(fields[kDlcField]);
    const bool composes = mode && rtr && (*rtr != 0 || (dlc && *dlc <= kDataFieldCount));
    FUZZ_CHECK(line.has_value() == composes, detail());
    if (!line)
        return;
    const size_t width = *mode == 0 ? 3 : 8;
    const std::string &dlcText = fields[kDlcField];
    FUZZ_CHECK(line->size() >= 1 + width + dlcText.size(), detail());
    FUZZ_CHECK((*line)[0] == prefix, detail());
    FUZZ_CHECK(line->substr(1, width) == last(fields[kIdField], width, '0'), detail());
    FUZZ_CHECK(line->substr(1 + width, dlcText.size()) == dlcText, detail());
    const std::string data = line->substr(1 + width + dlcText.size());
    if (*rtr != 0) {
        FUZZ_CHECK(data.empty(), detail());
        return;
    }
    const size_t bytes = size_t(std::max<int64_t>(*dlc, 0));
    FUZZ_CHECK(data.size() == 2 * bytes, detail());
    for (size_t i = 0; i < bytes; ++i)
        FUZZ_CHECK(data.substr(2 * i, 2) == last(fields[kFirstDataField + i], 2, '0'), detail());
}

// One send, and what it may leave on the wire and in the log.
std::optional<std::string> checkedSend(FrameSender &sender, FakeCommControl &comm, bool fieldMode,
                                       const FieldTexts &fields, std::string_view freeText)
{
    const std::string logBefore = sender.log();
    const size_t writtenBefore = comm.written.size();
    const std::optional<std::string> composed = composeFieldLine(fields, sender.framePrefix());
    if (fieldMode)
        checkComposed(fields, sender.framePrefix(), composed);
    const std::optional<std::string> wanted = fieldMode ? composed : std::optional<std::string>(freeText);
    // A line with no room refuses the send, which is counted; a port that
    // fails the write for another reason does not count it.
    const bool busy = comm.lineBusy || comm.busyAnswers > 0;
    const bool refused = comm.isOpen() && wanted && busy;
    const bool goesOut = comm.isOpen() && !comm.refuseOutput && wanted && !busy;
    const uint64_t refusedBefore = sender.refusedCount();

    const std::optional<std::string> sent = sender.send(fieldMode, fields, freeText);
    FUZZ_CHECK(sent.has_value() == goesOut, describe(fields));
    FUZZ_CHECK(comm.written.size() == writtenBefore + (goesOut ? 1 : 0), "a send wrote more than once");
    const uint64_t refusals = sender.refusedCount();
    FUZZ_CHECK(refusals == refusedBefore + (refused ? 1 : 0), "refusals " + std::to_string(refusals));
    FUZZ_CHECK(sender.refusedNotice().empty() == (refusals == 0)
                   && (refusals == 0 || sender.refusedNotice().find(std::to_string(refusals)) != std::string::npos),
               "notice \"" + sender.refusedNotice() + "\" for " + std::to_string(refusals) + " refusals");
    FUZZ_CHECK(sender.log().size() <= FrameSender::kLogLimit, "log past its limit");
    if (!goesOut) {
        FUZZ_CHECK(sender.log() == logBefore, "a send that ended early changed the log");
        return std::nullopt;
    }
    FUZZ_CHECK(*sent == *wanted && comm.written.back() == *wanted + '\r', "the line written is not the one composed");
    const std::string grown = logBefore + *wanted + ' ';
    FUZZ_CHECK(sender.log() == (grown.size() > FrameSender::kLogLimit ? std::string() : grown), "log");
    return sent;
}

// The port, the sender and the zero padding, kept from input to input and
// reset after each as a freshly loaded window has them; resetting also
// gives back what the input stored, so libFuzzer sees no memory held over.
struct Rig {
    Rig() { pad.fill(); }
    void reset()
    {
        comm = FakeCommControl();
        sender.reset();
    }

    FakeCommControl comm;
    FrameSender sender{comm};
    ZeroPad pad;
};

void rawFields(Rig &rig, FuzzInput &in)
{
    FieldTexts fields;
    for (std::string &f : fields)
        f = in.text(12);
    const std::string freeText = in.text(40);
    const uint8_t flags = in.byte();

    FakeCommControl &comm = rig.comm;
    if (!(flags & 1))
        comm.open();
    comm.refuseOutput = flags & 2;
    comm.lineBusy = flags & 8;
    comm.busyAnswers = (flags >> 4) & 3;
    FrameSender &sender = rig.sender;
    sender.fieldChanged(kModeField, fields);
    checkPrefix(fields, sender.framePrefix());
    for (int n = 1 + in.byte(); n > 0; --n)
        checkedSend(sender, comm, !(flags & 4), fields, freeText);
}

// A key code: mostly the characters the fields care about, sometimes any.
char32_t keyCode(FuzzInput &in)
{
    static constexpr std::string_view kKeys = "0123456789abcdefABCDEFGg\b\r -.e+x";
    const uint8_t b = in.byte();
    if (b < 224)
        return char32_t(uint8_t(kKeys[b % kKeys.size()]));
    return char32_t(in.word()) | char32_t(in.byte()) << 16;
}

// The fields of an open window, edited the way the controls let a user edit them.
class Session {
public:
    explicit Session(Rig &rig) : m_comm(rig.comm), m_sender(rig.sender), m_pad(rig.pad)
    {
        m_fields = {"000", "0", "0", "0", "00", "00", "00", "00", "00", "00", "00", "00"};
        m_comm.open();
    }

    void focus(int index)
    {
        leave();
        m_focus = index;
        m_selected = true;
    }

    void type(char32_t code)
    {
        if (m_focus < 0)
            return;
        const char32_t passed = filterKey(m_focus, code);
        std::string &text = m_fields[size_t(m_focus)];
        if (passed != 0) {
            FUZZ_CHECK(passed < 128, "a field let a non-ASCII character through");
            const std::string_view allowed = m_focus == kModeField || m_focus == kRtrField ? "01\b\r"
                : m_focus == kDlcField                                                   ? "012345678\b\r"
                                                                                         : "0123456789ABCDEF\b\r";
            FUZZ_CHECK(allowed.find(char(passed)) != std::string_view::npos,
                       "field " + std::to_string(m_focus) + " let " + std::to_string(unsigned(passed)) + " through");
        }
        if (passed == 0 || passed == '\r')
            return;
        if (passed == '\b') {
            if (m_selected)
                text.clear();
            else if (!text.empty())
                text.pop_back();
        } else if (m_selected) {
            text.assign(1, char(passed));
        } else if (text.size() < maxLength(m_focus)) {
            text.push_back(char(passed));
        }
        m_selected = false;
        m_sender.fieldChanged(m_focus, m_fields);
    }

    // A click on the button: the field being edited loses the focus first.
    void click()
    {
        leave();
        const auto sent = checkedSend(m_sender, m_comm, true, m_fields, {});
        if (sent)
            checkRoundTrip(*sent);
    }

    void tick() { checkedSend(m_sender, m_comm, true, m_fields, {}); }

    // A tick that finds the line busy, then the notice of it shown.
    void busyTick()
    {
        m_comm.busyAnswers = 1;
        tick();
        m_sender.resetRefused();
        FUZZ_CHECK(m_sender.refusedCount() == 0 && m_sender.refusedNotice().empty(), "refusals kept after shown");
    }

    // The log's Clear button: the next line starts the log again.
    void clearLog()
    {
        m_sender.clearLog();
        FUZZ_CHECK(m_sender.log().empty(), "a cleared log keeps text");
    }

private:
    size_t maxLength(int index) const
    {
        return index == kIdField ? size_t(m_idMaxLength) : index <= kDlcField ? 1 : 2;
    }

    void leave()
    {
        if (m_focus < 0)
            return;
        const int index = m_focus;
        m_focus = -1;
        const LeaveChange change = normaliseOnLeave(index, m_fields, m_pad);
        if (change.idMaxLength)
            m_idMaxLength = *change.idMaxLength;
        if (change.field >= 0 && change.text) {
            FUZZ_CHECK(change.text->size() <= maxLength(change.field), "leaving field " + std::to_string(index)
                                                                           + " made \"" + *change.text + "\"");
            m_fields[size_t(change.field)] = *change.text;
            m_sender.fieldChanged(change.field, m_fields);
        }
        checkPrefix(m_fields, m_sender.framePrefix());
        const std::string &id = m_fields[kIdField];
        if (index == kIdField && lenientReading(m_fields[kModeField]) == 0)
            FUZZ_CHECK(id.size() == kStandardIdDigits && lenientHexReading(id) <= kMaxStandardId, "standard identifier \"" + id + "\"");
        if ((index == kIdField || index == kModeField) && lenientReading(m_fields[kModeField]) == 1)
            FUZZ_CHECK(id.size() == kExtendedIdDigits && lenientHexReading(id) <= kMaxExtendedId, "extended identifier \"" + id + "\"");
    }

    // With every field left as the rules leave it, the line decodes back to the fields.
    void checkRoundTrip(const std::string &line) const
    {
        const auto detail = [&]() -> std::string {
            return describe(m_fields) + " -> " + printable(line);
        };
        DecodedFrame frame;
        FUZZ_CHECK(decodeFrameLine(line, frame), detail());
        FUZZ_CHECK(frame.frameFormat == (m_fields[kModeField] == "1" ? 1 : 0), detail());
        FUZZ_CHECK(frame.rtrFlag == (m_fields[kRtrField] == "1" ? 1 : 0), detail());
        FUZZ_CHECK(frame.idText == normaliseHex(m_fields[kIdField]).value_or("?"), detail());
        FUZZ_CHECK(m_fields[kDlcField].size() == 1 && frame.dlc == m_fields[kDlcField][0] - '0', detail());
        const size_t width = frame.frameFormat == 0 ? 3 : 8;
        const size_t bytes = frame.rtrFlag ? 0 : size_t(frame.dlc);
        FUZZ_CHECK(line.size() == 2 + width + 2 * bytes, detail());
        for (size_t i = 0; i < bytes; ++i)
            FUZZ_CHECK(readHex(line.substr(2 + width + 2 * i, 2)) == readHex(m_fields[kFirstDataField + i]), detail());
    }

    FakeCommControl &m_comm;
    FrameSender &m_sender;
    const ZeroPad &m_pad;
    FieldTexts m_fields;
    int m_idMaxLength = 3;
    int m_focus = -1;
    bool m_selected = false;
};

void session(Rig &rig, FuzzInput &in)
{
    Session s(rig);
    while (!in.atEnd()) {
        const uint8_t op = in.byte();
        if (op < 64)
            s.focus(op % kFieldCount);
        else if (op < 240)
            s.type(keyCode(in));
        else if (op < 250)
            s.click();
        else if (op < 253)
            s.tick();
        else if (op < 255)
            s.busyTick();
        else
            s.clearLog();
    }
    s.click();
}

// What one key press of any text makes in each field, and in a filter box.
void typedTexts(FuzzInput &in)
{
    const std::string_view raw = in.bytes(32);
    const QString typed = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.data()), qsizetype(raw.size() / 2));
    const qsizetype characters = typed.toUcs4().size();
    for (int index = 0; index < kFieldCount; ++index) {
        const TypedText out = filterTyped(index, typed);
        FUZZ_CHECK(out.refused == (out.text.size() < characters), "refused flag");
        for (const QChar c : out.text)
            FUZZ_CHECK(filterKey(index, c.unicode()) == c.unicode(), "a passed character the field would refuse");
    }
    const int key = int(in.word() | uint32_t(in.word()) << 16);
    const KeyVerdict verdict = filterIdKeyPress(key);
    FUZZ_CHECK(verdict.beep == (verdict.code == 0), "beep without refusal");
    FUZZ_CHECK(verdict.code == 0 || verdict.code == 8 || verdict.code == 13
                   || (verdict.code < 128
                       && std::string_view("0123456789ABCDEF").find(char(verdict.code)) != std::string_view::npos),
               "filter box let " + std::to_string(key) + " through");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Rig rig;
    FuzzInput in(data, size);
    switch (in.byte() % 3) {
    case 0:
        rawFields(rig, in);
        break;
    case 1:
        session(rig, in);
        break;
    default:
        typedTexts(in);
        break;
    }
    rig.reset();
    return 0;
}
