/*
 * Wires the receive chain and resets it in place: options are assigned, not replaced, because the
 * assembler keeps a reference to them.
 */
#include "receive/receivepath.h"

namespace orvessa {

ReceivePath::ReceivePath(GridControl &grid, CaptionView &label2, ElapsedStamp &stamp, ListStore &list1,
                         ListStore &list2)
    : m_table(grid, label2, stamp, m_options.base),
      m_processor(m_table, m_filter),
      m_assembler(list1, list2, m_processor, stamp, m_options)
{
}

void ReceivePath::reset()
{
    m_options = {};
    m_filter = {};
    m_processor.clearFrame();
    m_assembler.clearLine();
    m_table.initMessageGrid();
}

} // namespace orvessa
