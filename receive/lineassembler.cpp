#include "receive/lineassembler.h"

#include "common/bytetext.h"
#include "common/commcontrol.h"
#include "common/smallcopy.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace orvessa {

namespace {

constexpr std::string_view kList1Arrow = " =>";

// A byte's text in List1 and the blank after it; hexadecimal in two digits.
constexpr ByteTexts kDecimalTexts = makeByteTexts(DisplayBase::Dec, false, true);
constexpr ByteTexts kHexTexts = makeByteTexts(DisplayBase::Hex, true, true);
constexpr size_t kHexTextSize = 3;
static_assert(std::all_of(kHexTexts.begin(), kHexTexts.end(), [](const ByteText &t) { return t.size == kHexTextSize; }));

} // namespace

LineAssembler::LineAssembler(ListStore &list1, ListStore &list2, LineSink &processor, ElapsedStamp &stamp,
                             const ReceiveOptions &options)
    : m_list1(list1), m_list2(list2), m_processor(processor), m_stamp(stamp), m_options(options)
{
}

void LineAssembler::onComm(CommControl &comm)
{
    if (comm.commEvent() != CommControl::kEvReceive)
        return;
    receiveChunk(comm.input());
}

// Nothing else runs while a chunk is handled, so the options read once for
// it are those in force at every byte.
void LineAssembler::receiveChunk(std::string_view chunk)
{
    m_chunkStampSize = 0;
    if (m_watcher)
        m_watcher->bytesReceived(chunk.size());
    for (size_t at = 0; at < chunk.size();) {
        const size_t end = chunk.find(kLineEnd, at);
        appendToLine(chunk.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            break;
        endLine();
        at = end + 1;
    }
    if (!m_options.list1View || m_options.fixData)
        return;
    add(m_list1, writeList1Item(chunk));
}

// Bytes past the buffer's end are dropped until the line ends.
void LineAssembler::appendToLine(std::string_view bytes)
{
    const size_t room = size_t(kMaxLineLength - m_lineLen);
    const size_t taken = std::min(room, bytes.size());
    std::memcpy(m_lineBuf.data() + m_lineLen, bytes.data(), taken);
    m_lineLen = int16_t(m_lineLen + int16_t(taken));
}

void LineAssembler::endLine()
{
    // Taken at every line end so the chunk's stamp is that of its last line.
    const std::string_view stamp = m_stamp.take();
    if (m_options.list1View && m_options.timeStamp) {
        copySmall(m_chunkStamp.data(), stamp.data(), stamp.size());
        m_chunkStampSize = stamp.size();
    }
    const std::string_view line(m_lineBuf.data(), size_t(m_lineLen));
    if (m_options.list2View) {
        if (m_options.timeStamp) {
            // The item is the line with its stamp after it, where the line lies.
            char *end = m_lineBuf.data() + line.size();
            std::memcpy(end, kStampGap.data(), kStampGap.size());
            copySmall(end + kStampGap.size(), stamp.data(), stamp.size());
            add(m_list2, std::string_view(line.data(), line.size() + kStampGap.size() + stamp.size()));
        } else {
            add(m_list2, line);
        }
    }
    if (m_watcher)
        m_watcher->lineReceived(line, m_stamp.counterNow());
    m_stamp.holdLineReading();
    m_processor.processCanLine(line);
    m_stamp.releaseLineReading();
    m_lineLen = 0;
}

// The byte count, " =>", then every byte's text and a blank; the stamp of
// the chunk's last line after a gap if asked for.
std::string_view LineAssembler::writeList1Item(std::string_view chunk)
{
    // The buffer only grows, so it is filled with zeros only then.
    const size_t most = 20 + kList1Arrow.size() + chunk.size() * sizeof(ByteText::chars) + kStampGap.size()
                        + m_chunkStamp.size();
    if (m_list1Item.size() < most)
        m_list1Item.resize(most);
    char *const begin = m_list1Item.data();
    char *out = std::to_chars(begin, begin + 20, chunk.size()).ptr;
    std::memcpy(out, kList1Arrow.data(), kList1Arrow.size());
    out += kList1Arrow.size();
    if (m_options.base == DisplayBase::Hex) {
        for (const char c : chunk) {
            std::memcpy(out, kHexTexts[uint8_t(c)].chars.data(), sizeof(ByteText::chars));
            out += kHexTextSize;
        }
    } else {
        for (const char c : chunk) {
            const ByteText &t = kDecimalTexts[uint8_t(c)];
            std::memcpy(out, t.chars.data(), sizeof t.chars);
            out += t.size;
        }
    }
    if (m_options.timeStamp) {
        std::memcpy(out, kStampGap.data(), kStampGap.size());
        out += kStampGap.size();
        copySmall(out, m_chunkStamp.data(), m_chunkStampSize);
        out += m_chunkStampSize;
    }
    return {begin, size_t(out - begin)};
}

void LineAssembler::add(ListStore &list, std::string_view item) const
{
    if (m_options.insertOnTop)
        list.addTop(item);
    else
        list.addBottom(item);
}

} // namespace orvessa
