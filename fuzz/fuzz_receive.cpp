// Arbitrary bytes in arbitrary chunks through the receive event, the line
// assembler, ProcessCanLine and the grid, with the check boxes, the filter
// boxes and the display base changing between chunks. A model worked out
// beside the program says what the lists and the grid must hold.
//
// Input: a set-up byte, the two filter texts (length byte, bytes), then
// records of an operation byte and its arguments; see LLVMFuzzerTestOneInput.
#include "common/elapsedstamp.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/receivemodel.h"
#include "grid/gridmodel.h"
#include "receive/filterrules.h"
#include "lists/linelistmodel.h"
#include "receive/receivepath.h"
#include "tests/support/fakecommcontrol.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

using namespace orvessa;
using orvessa::fuzz::FuzzInput;
using orvessa::fuzz::printable;
using orvessa::fuzz::ReceiveModel;

namespace {

// A counter that moves on at every reading and, when asked, fails every third one.
class FuzzClock final : public CounterClock {
public:
    bool failing = false;
    Result<int64_t> read() override
    {
        if (failing && ++m_reads % 3 == 0)
            return Failure{"the counter cannot be read"};
        m_now += 1'234'567;
        return m_now;
    }
    int64_t frequency() override { return 1'000'000; }

private:
    int64_t m_now = 0;
    int64_t m_reads = 0;
};

class Caption final : public CaptionView {
public:
    std::string text = "0";
    void setCaption(const std::string &caption) override { text = caption; }
};

bool isDigits(std::string_view s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isStamp(std::string_view s, char point)
{
    if (s == kNoOriginStamp)
        return true;
    if (!s.empty() && s.front() == '-')
        s.remove_prefix(1);
    const size_t p = s.find(point);
    return p != std::string_view::npos && isDigits(s.substr(0, p)) && s.size() - p - 1 == 6
        && isDigits(s.substr(p + 1));
}

bool isPlainHex(std::string_view s, size_t maxDigits)
{
    return !s.empty() && s.size() <= maxDigits && s.find_first_not_of("0123456789ABCDEF") == std::string_view::npos
        && (s.size() == 1 || s.front() != '0');
}

std::string byteTexts(std::string_view chunk, DisplayBase base)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(4 * chunk.size(), ' ');
    char *at = out.data();
    for (const char c : chunk) {
        const auto b = unsigned(uint8_t(c));
        if (base == DisplayBase::Hex) {
            *at++ = kDigits[b >> 4];
            *at++ = kDigits[b & 15];
        } else {
            if (b >= 100)
                *at++ = char('0' + b / 100);
            if (b >= 10)
                *at++ = char('0' + b / 10 % 10);
            *at++ = char('0' + b % 10);
        }
        *at++ = ' ';
    }
    out.resize(size_t(at - out.data()));
    return out;
}

// A view's text of a stored item or cell: its bytes as Latin-1.
bool showsAs(const QVariant &shown, std::string_view text)
{
    return shown.toString() == QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The receive chain over its own table and lists, with a port and the model
// beside it. Kept from input to input and reset after each, as making the
// table and lists anew would cost more than most inputs.
struct Rig {
    explicit Rig(char point) : stamp(clock, point)
    {
        QObject::connect(&model, &GridModel::dataChanged, [this](const QModelIndex &from, const QModelIndex &to) {
            announced.push_back({from.row(), from.column(), to.row(), to.column()});
        });
        reset();
    }

    // Everything back to where a fresh rig starts. What an input stored is
    // given back, so libFuzzer finds no memory held from one input to the
    // next (it would rerun each such input to look for a leak).
    void reset()
    {
        clock = FuzzClock();
        stamp.setCounterStart(0);
        stamp.setCounterFreq(0);
        label2.text = "0";
        model.clear();
        model.setTopRow(1);
        for (int col = 0; col < kGridCols; ++col)
            model.setColWidth(col, GridModel::kDefaultColWidth);
        list1.clear();
        list2.clear();
        path.reset();
        comm = FakeCommControl();
        comm.onComm = [this] { path.onComm(comm); };
        expected = ReceiveModel();
        emit ticker.tick();
        announced.clear();
        acceptedAtTick = 0;
    }

    FuzzClock clock;
    ElapsedStamp stamp;
    Caption label2;
    // The screen tick the table and the lists share; with no event loop
    // it comes when the target emits it, after every record.
    ScreenTicker ticker;
    GridModel model{ticker};
    // Small blocks, so that items spill to the file, span blocks and are
    // read back from it within the few kilobytes an input holds.
    SpillSpace space{QDir::tempPath(), SpillLimits{.blockBytes = 4096}};
    LineListModel list1{space, ticker};
    LineListModel list2{space, ticker};
    ReceivePath path{model, label2, stamp, list1, list2};
    ReceiveOptions &options = path.options();
    FilterSettings &filter = path.filter();
    MessageGrid &table = path.table();
    LineAssembler &assembler = path.assembler();
    FakeCommControl comm;
    ReceiveModel expected;
    // What the table told its views at the last tick, as rows and columns
    // from and to, and how many frames the model had taken in by then.
    std::vector<std::array<int, 4>> announced;
    uint64_t acceptedAtTick = 0;

    std::string cell(int row, int col) const { return model.textMatrix(row, col); }
};

void setOptions(Rig &r, uint16_t bits)
{
    r.options.list1View = bits & 1;
    r.options.list2View = bits & 2;
    r.options.timeStamp = bits & 4;
    r.options.insertOnTop = bits & 8;
    r.options.fixData = bits & 16;
    r.filter.allId = bits & 32;
    r.filter.idChecked = {bool(bits & 64), bool(bits & 128)};
}

void checkListItem(std::string_view item, std::string_view text, bool stamped, char point, bool stampMayBeEmpty)
{
    const auto detail = [&]() -> std::string {
        return "item \"" + printable(item) + "\" for \"" + printable(text) + "\"";
    };
    FUZZ_CHECK(item.substr(0, text.size()) == text, detail());
    const std::string_view rest = item.substr(std::min(item.size(), text.size()));
    if (!stamped) {
        FUZZ_CHECK(rest.empty(), detail());
        return;
    }
    FUZZ_CHECK(rest.substr(0, 3) == "   ", detail());
    FUZZ_CHECK((stampMayBeEmpty && rest.size() == 3) || isStamp(rest.substr(3), point), detail());
}

// After a tick a list view has every item as a row, and shows the items at
// both ends, where they are added, as stored.
void checkListView(const LineListModel &list)
{
    FUZZ_CHECK(size_t(list.rowCount()) == list.count(), "rows shown differ from the items after a tick");
    for (const size_t row : {size_t(0), list.count() - 1}) {
        if (row >= list.count())
            continue;
        // An item read stays valid only until the list is read again.
        const QVariant shown = list.data(list.index(int(row)));
        const std::string_view item = list.item(row);
        FUZZ_CHECK(showsAs(shown, item), "item shown as other text than \"" + printable(item) + "\"");
    }
}

void checkList2(const Rig &r, size_t before, const std::vector<std::string> &lines)
{
    if (!r.options.list2View) {
        FUZZ_CHECK(r.list2.count() == before, "List2 grew while off");
        return;
    }
    FUZZ_CHECK(r.list2.count() == before + lines.size(), "one List2 item per line");
    for (size_t k = 0; k < lines.size(); ++k) {
        const size_t at = r.options.insertOnTop ? lines.size() - 1 - k : before + k;
        checkListItem(r.list2.item(at), lines[k], r.options.timeStamp, r.stamp.decimalPoint(), false);
    }
}

void checkList1(const Rig &r, size_t before, std::string_view chunk, bool hadLineEnd)
{
    if (!r.options.list1View || r.options.fixData) {
        FUZZ_CHECK(r.list1.count() == before, "List1 grew while off or fixed");
        return;
    }
    FUZZ_CHECK(r.list1.count() == before + 1, "one List1 item per chunk");
    const std::string_view item = r.list1.item(r.options.insertOnTop ? 0 : before);
    const std::string expected = std::to_string(chunk.size()) + " =>" + byteTexts(chunk, r.options.base);
    checkListItem(item, expected, r.options.timeStamp, r.stamp.decimalPoint(), !hadLineEnd);
}

// The counters and Label2 after the lines of one chunk.
void checkCounters(Rig &r, const std::vector<std::string> &lines, const std::string &label2Before,
                   int topRowBefore)
{
    if (!ReceiveModel::gateOpen(r.filter)) {
        FUZZ_CHECK(r.table.gridRow() == r.expected.gridRow && r.table.msgCount() == r.expected.msgCount,
                   "closed gate counted");
        FUZZ_CHECK(r.label2.text == label2Before && r.model.topRow() == topRowBefore, "closed gate touched the grid");
        return;
    }
    bool frames = false;
    for (const std::string &line : lines)
        frames = r.expected.processLine(line, r.filter, r.options.base) || frames;
    FUZZ_CHECK(r.table.gridRow() == r.expected.gridRow,
               "GridRow " + std::to_string(r.table.gridRow()) + ", expected " + std::to_string(r.expected.gridRow));
    FUZZ_CHECK(r.table.msgCount() == r.expected.msgCount,
               "MsgCount " + std::to_string(r.table.msgCount()) + ", expected " + std::to_string(r.expected.msgCount));
    if (frames)
        FUZZ_CHECK(r.label2.text == std::to_string(r.expected.msgCount), "Label2 \"" + r.label2.text + "\"");
}

void checkHeader(const Rig &r)
{
    FUZZ_CHECK(r.cell(0, kNoCol) == "No" && r.cell(0, kStampCol) == "Timestamps (sec)", "header row");
    const std::string id = r.cell(0, kIdCol);
    FUZZ_CHECK(id == "ID(Dec)" || id == "ID(hex)" || id == "ID(Hex)", "identifier header \"" + id + "\"");
}

// Set-up centres every column.
bool centred(const QVariant &alignment)
{
    return alignment.toInt() == int(Qt::AlignCenter);
}

// The table view's fixed header shows row 0, whose identifier heading is
// the one that changes.
void checkHeaderView(const Rig &r)
{
    FUZZ_CHECK(showsAs(r.model.headerData(kIdCol, Qt::Horizontal), r.cell(0, kIdCol)),
               "identifier header shown as other text than \"" + r.cell(0, kIdCol) + "\"");
    FUZZ_CHECK(centred(r.model.headerData(kIdCol, Qt::Horizontal, Qt::TextAlignmentRole)), "header not centred");
}

// What changed since the last tick reaches the views: the row of the
// newest frame lies in an announced range and shows as stored, and the
// lists show every item.
void checkAnnounced(Rig &r)
{
    r.announced.clear();
    emit r.ticker.tick();
    checkListView(r.list1);
    checkListView(r.list2);
    for (const auto &[top, left, bottom, right] : r.announced)
        FUZZ_CHECK(0 <= top && top <= bottom && bottom < kGridRows && 0 <= left && left <= right && right < kGridCols,
                   "announced range out of the table");
    const int row = r.table.gridRow();
    if (r.expected.accepted == r.acceptedAtTick || !r.expected.lastRow)
        return;
    r.acceptedAtTick = r.expected.accepted;
    const bool announced = std::any_of(r.announced.begin(), r.announced.end(), [row](const auto &range) {
        return range[0] <= row && row <= range[2] && range[1] <= kNoCol && kNoCol <= range[3];
    });
    FUZZ_CHECK(announced, "row " + std::to_string(row) + " written but not announced");
    for (int col = 0; col < kGridCols; ++col) {
        const QModelIndex cell = r.model.index(row, col);
        FUZZ_CHECK(showsAs(r.model.data(cell), r.cell(row, col)),
                   "row " + std::to_string(row) + " column " + std::to_string(col) + " shown as other text");
        FUZZ_CHECK(r.model.colAlignment(col) == GridControl::kAlignCenterCenter
                       && centred(r.model.data(cell, Qt::TextAlignmentRole)),
                   "column " + std::to_string(col) + " not centred");
    }
}

// The row of the last accepted frame, and that nothing lies below it.
void checkGrid(const Rig &r)
{
    const int row = r.table.gridRow();
    FUZZ_CHECK(row >= 0 && row <= kGridLastRow, "GridRow " + std::to_string(row));
    FUZZ_CHECK(r.table.msgCount() >= 0, "MsgCount below 0");
    FUZZ_CHECK(r.model.topRow() >= 1 && r.model.topRow() < kGridRows, "TopRow out of the table");
    checkHeader(r);
    const DecodedFrame &f = r.path.processor().frame();
    FUZZ_CHECK(f.dlc >= 0 && f.dlc <= kMaxLengthDigit && (f.frameFormat | f.rtrFlag) <= 1 && f.frameFormat >= 0 && f.rtrFlag >= 0,
               "decoded frame fields");
    FUZZ_CHECK(f.idText.empty() || isPlainHex(f.idText, kExtendedIdDigits), "IdText \"" + printable(f.idText) + "\"");
    if (row + 1 < kGridRows)
        FUZZ_CHECK(r.cell(row + 1, kNoCol).empty() && r.cell(row + 1, kStampCol).empty(), "a row below GridRow is written");
    if (!r.expected.lastRow) {
        for (int col = 0; row > 0 && col < kGridCols; ++col)
            FUZZ_CHECK(r.cell(row, col).empty(), "a row written where none was expected");
        return;
    }
    const ReceiveModel::Row expected = r.expected.row();
    for (int col = 0; col < kStampCol; ++col)
        FUZZ_CHECK(r.cell(row, col) == expected[size_t(col)],
                   "row " + std::to_string(row) + " column " + std::to_string(col) + " \"" + printable(r.cell(row, col))
                       + "\", expected \"" + printable(expected[size_t(col)]) + "\"");
    FUZZ_CHECK(isStamp(r.cell(row, kStampCol), r.stamp.decimalPoint()), "stamp cell \"" + printable(r.cell(row, kStampCol)) + "\"");
}

// One receive event with the bytes waiting, checked against the model.
void deliver(Rig &r, std::string_view chunk)
{
    const size_t list1Before = r.list1.count();
    const size_t list2Before = r.list2.count();
    const std::string label2Before = r.label2.text;
    const int topRowBefore = r.model.topRow();
    r.comm.feed(chunk);
    FUZZ_CHECK(r.comm.pending.empty(), "bytes left waiting");
    const std::vector<std::string> lines = r.expected.take(chunk);
    FUZZ_CHECK(r.assembler.lineLen() >= 0 && r.assembler.lineLen() <= kMaxLineLength,
               "LineLen " + std::to_string(r.assembler.lineLen()));
    FUZZ_CHECK(size_t(r.assembler.lineLen()) == r.expected.lineLength(), "LineLen differs from the model");
    checkList2(r, list2Before, lines);
    checkList1(r, list1Before, chunk, !lines.empty());
    checkCounters(r, lines, label2Before, topRowBefore);
}

// An event with a code other than "data received" reads nothing.
void otherEvent(Rig &r, std::string_view bytes, int code)
{
    const size_t list1Before = r.list1.count(), list2Before = r.list2.count();
    const int16_t lineLenBefore = r.assembler.lineLen();
    r.comm.event = code;
    r.comm.pending.assign(bytes);
    r.comm.onComm();
    FUZZ_CHECK(r.comm.pending == bytes, "an event other than 2 read bytes");
    FUZZ_CHECK(r.list1.count() == list1Before && r.list2.count() == list2Before
                   && r.assembler.lineLen() == lineLenBefore,
               "an event other than 2 changed something");
    r.comm.event = CommControl::kEvReceive;
    r.comm.pending.clear();
}

} // namespace

// A set-up byte: 1 decimal comma; 2 the clock fails every third reading; 4 an
// origin (word) is set: 32 near the lowest counter, and a frequency of 1 with
// 8, near the highest with 16. Then the two filter texts, then records until
// the input ends (op & 7):
//   0-3  a chunk: option bits (word), length (word, at most 1024), the
//        bytes; received 4 times when op >= 0xE0 (enough for a line past
//        the 4001-byte buffer), else once
//   4    Clear;  5  toggle Dec/Hex;  6  pause (drops the partial line)
//   7    a byte b: b & 1 an event other than 2 with a chunk as above;
//        b & 2 MsgCount set near its maximum; b & 4 Clear List1 (List2 with b & 8);
//        b & 16 GridRow moved on to (b >> 5) rows before the wrap, unless it is past that;
//        else a new text for filter box (b >> 3) & 1, and with b & 32 the
//        focus on that box's check box (b & 64: on All ID)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t setup = in.byte();
    static Rig dotRig('.'), commaRig(',');
    Rig &r = setup & 1 ? commaRig : dotRig;
    r.clock.failing = setup & 2;
    if (setup & 4) {
        // Origins and frequencies far out too, where the stamp's arithmetic
        // runs past 64 bits.
        const int64_t start = int64_t(in.word()) * 1000;
        r.stamp.setCounterStart(setup & 32 ? std::numeric_limits<int64_t>::min() + start : start - 30'000'000);
        r.stamp.setCounterFreq(setup & 8    ? 1
                               : setup & 16 ? std::numeric_limits<int64_t>::max() - start
                                            : r.clock.frequency());
    }
    r.filter.idText = {in.text(10), in.text(10)};
    r.comm.setRThreshold(1);
    r.comm.open();

    const auto chunk = [&in] {
        const uint16_t bits = in.word();
        const std::string_view bytes = in.bytes(in.word() % (CommControl::kInputBufferSize + 1));
        return std::pair{bits, bytes};
    };
    while (!in.atEnd()) {
        const uint8_t op = in.byte();
        switch (op & 7) {
        case 4:
            r.table.onBClearClick();
            r.expected.clearTable();
            FUZZ_CHECK(r.table.gridRow() == 0 && r.table.msgCount() == 0 && r.model.topRow() == 1, "Clear");
            checkHeaderView(r);
            break;
        case 5:
            r.options.base = r.options.base == DisplayBase::Hex ? DisplayBase::Dec : DisplayBase::Hex;
            r.table.onOption2Click();
            FUZZ_CHECK(r.cell(0, kIdCol) == (r.options.base == DisplayBase::Hex ? "ID(hex)" : "ID(Dec)"), "base switch");
            checkHeaderView(r);
            break;
        case 6:
            r.assembler.clearLine();
            r.expected.dropLine();
            break;
        case 7: {
            const uint8_t b = in.byte();
            if (b & 1) {
                const auto [bits, bytes] = chunk();
                setOptions(r, bits);
                const int code = (b >> 1) % 8;
                otherEvent(r, bytes, code >= CommControl::kEvReceive ? code + 1 : code);
            } else if (b & 2) {
                r.expected.msgCount = std::numeric_limits<int32_t>::max() - (b >> 2);
                r.table.setMsgCount(r.expected.msgCount);
            } else if (b & 4) {
                ListStore &list = b & 8 ? static_cast<ListStore &>(r.list2) : r.list1;
                list.clear();
                FUZZ_CHECK(list.count() == 0 && list.item(0).empty(), "a cleared list keeps items");
            } else if (b & 16) {
                const auto row = int16_t(kGridLastRow - (b >> 5));
                if (row > r.table.gridRow()) {
                    r.table.setGridRow(row);
                    r.expected.skipTo(row);
                }
            } else {
                r.filter.idText[(b >> 3) & 1] = in.text(10);
                if (b & 64) {
                    allIdGotFocus(r.filter);
                    FUZZ_CHECK(!r.filter.idChecked[0] && !r.filter.idChecked[1], "All ID kept a box checked");
                } else if (b & 32) {
                    idCheckGotFocus(r.filter);
                    FUZZ_CHECK(!r.filter.allId, "a box check left All ID on");
                }
            }
            break;
        }
        default: {
            const auto [bits, bytes] = chunk();
            setOptions(r, bits);
            for (int n = op >= 0xE0 ? 4 : 1; n > 0; --n)
                deliver(r, bytes);
            break;
        }
        }
        checkGrid(r);
        checkAnnounced(r);
    }
    r.reset();
    return 0;
}
