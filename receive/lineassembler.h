#pragma once

#include "common/elapsedstamp.h"
#include "common/framewatch.h"
#include "common/lineformat.h"
#include "receive/linesink.h"
#include "lists/liststore.h"
#include "receive/receiveoptions.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvessa {

class CommControl;

// The receive handler: cuts the byte stream into lines at carriage return,
// shows every chunk in List1 and every line in List2, and hands each line on.
class LineAssembler {
public:

    LineAssembler(ListStore &list1, ListStore &list2, LineSink &processor, ElapsedStamp &stamp,
                  const ReceiveOptions &options);

    // Handles only the data-received event; any other leaves the waiting bytes alone.
    void onComm(CommControl &comm);
    void receiveChunk(std::string_view chunk);

    int16_t lineLen() const { return m_lineLen; }
    // Drops the partly received line (start-up and pause).
    void clearLine() { m_lineLen = 0; }
    // Shown every chunk and line from here on; none to stop.
    void setWatcher(ReceiveWatcher *watcher) { m_watcher = watcher; }

private:
    void appendToLine(std::string_view bytes);
    void endLine();
    std::string_view writeList1Item(std::string_view chunk);
    void add(ListStore &list, std::string_view item) const;

    ListStore &m_list1;
    ListStore &m_list2;
    LineSink &m_processor;
    ElapsedStamp &m_stamp;
    const ReceiveOptions &m_options;
    ReceiveWatcher *m_watcher = nullptr;
    static constexpr std::string_view kStampGap = "   ";
    // The line, and room after it for the gap and stamp of its List2 item.
    std::array<char, kMaxLineLength + kStampGap.size() + kMaxStampLength> m_lineBuf{};
    int16_t m_lineLen = 0;
    // The stamp of the chunk's last line, for its List1 item.
    std::array<char, kMaxStampLength> m_chunkStamp{};
    size_t m_chunkStampSize = 0;
    // Reused across events so building an item allocates only when it grows.
    std::string m_list1Item;
};

} // namespace orvessa
