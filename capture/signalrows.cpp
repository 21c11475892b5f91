/*
 * Copies a frame record field by field into the signal writer's input and adds the rows it reports
 * to the running total.
 */
#include "capture/signalrows.h"

namespace orvessa {

void SignalRows::append(const FrameRecord &frame, std::string &out)
{
    SignalFrame signal;
    signal.timeUs = frame.timeUs;
    signal.sent = frame.dir == Direction::Tx;
    signal.id = frame.id;
    signal.extended = frame.extended;
    signal.remote = frame.remote;
    signal.dlc = frame.dlc;
    signal.data = frame.data;
    m_rows += m_writer.appendRows(signal, out);
}

} // namespace orvessa
