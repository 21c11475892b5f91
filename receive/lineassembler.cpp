#include "receive/lineassembler.h"

#include "common/commcontrol.h"

#include <charconv>

namespace orvessa {

namespace {

constexpr std::string_view kStampGap = "   ";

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

void LineAssembler::receiveChunk(std::string_view chunk)
{
    m_list1Item.clear();
    m_list1Item.reserve(chunk.size() * 4 + 40);
    char count[24];
    m_list1Item.append(count, std::to_chars(count, count + sizeof count, chunk.size()).ptr);
    m_list1Item += " =>";
    std::string chunkStamp;
    for (const char c : chunk) {
        if (c == kLineEnd)
            endLine(chunkStamp);
        else if (m_lineLen < kMaxLineLength)
            m_lineBuf[size_t(m_lineLen++)] = c;
        if (m_options.list1View)
            appendByteText(uint8_t(c));
    }
    if (!m_options.list1View)
        return;
    if (m_options.timeStamp) {
        m_list1Item += kStampGap;
        m_list1Item += chunkStamp;
    }
    if (m_options.fixData)
        return;
    add(m_list1, m_list1Item);
}

void LineAssembler::endLine(std::string &chunkStamp)
{
    // Taken at every line end so the chunk's stamp is that of its last line.
    chunkStamp = m_stamp.take();
    const std::string_view line(m_lineBuf.data(), size_t(m_lineLen));
    if (m_options.list2View) {
        if (m_options.timeStamp) {
            m_list2Item.assign(line);
            m_list2Item += kStampGap;
            m_list2Item += chunkStamp;
            add(m_list2, m_list2Item);
        } else {
            add(m_list2, line);
        }
    }
    m_processor.processCanLine(line);
    m_lineLen = 0;
}

void LineAssembler::appendByteText(uint8_t byte)
{
    char text[4];
    char *end = text;
    if (m_options.base == DisplayBase::Hex) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        *end++ = kDigits[byte >> 4];
        *end++ = kDigits[byte & 0xF];
    } else {
        end = std::to_chars(text, text + sizeof text, byte).ptr;
    }
    *end++ = ' ';
    m_list1Item.append(text, end);
}

void LineAssembler::add(ListStore &list, std::string_view item) const
{
    if (m_options.insertOnTop)
        list.addTop(item);
    else
        list.addBottom(item);
}

} // namespace orvessa
