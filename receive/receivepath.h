#pragma once

#include "grid/messagegrid.h"
#include "receive/canlineprocessor.h"
#include "receive/lineassembler.h"
#include "receive/receiveoptions.h"

namespace orvessa {

class CommControl;
class ListStore;

// The receive chain, wired once: the list check boxes and filter boxes as
// the window keeps them, the message table, ProcessCanLine and the line
// assembler that feeds both lists. The window, the tests, the fuzz targets
// and the benchmarks all build it this way. The table's cells, Label2, the
// stamps and the lists are lent to it and stay the lender's.
class ReceivePath {
public:
    ReceivePath(GridControl &grid, CaptionView &label2, ElapsedStamp &stamp, ListStore &list1, ListStore &list2);
    ReceivePath(const ReceivePath &) = delete;
    ReceivePath &operator=(const ReceivePath &) = delete;

    // The chain as a freshly loaded window has it: boxes as they start, no
    // partly received line, no decoded fields, the table set up and empty
    // with its counters at 0. Nothing is made anew, so one chain can serve
    // input after input cheaply; only the column widths, which set-up
    // scales from what they are, are the grid's to restore.
    void reset();

    // The port's receive notification.
    void onComm(CommControl &comm) { m_assembler.onComm(comm); }

    ReceiveOptions &options() { return m_options; }
    const ReceiveOptions &options() const { return m_options; }
    FilterSettings &filter() { return m_filter; }
    const FilterSettings &filter() const { return m_filter; }
    MessageGrid &table() { return m_table; }
    const MessageGrid &table() const { return m_table; }
    const CanLineProcessor &processor() const { return m_processor; }
    LineAssembler &assembler() { return m_assembler; }
    const LineAssembler &assembler() const { return m_assembler; }

private:
    ReceiveOptions m_options;
    FilterSettings m_filter;
    MessageGrid m_table;
    CanLineProcessor m_processor;
    LineAssembler m_assembler;
};

} // namespace orvessa
