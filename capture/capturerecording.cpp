#include "capture/capturerecording.h"

namespace orvessa {

Status writeCaptured(LogWriter &writer, RecordFile &file, const CapturedFrame &captured, WrittenCounts &counts)
{
    if (captured.verdict == LineVerdict::ShortData) {
        ++counts.shortData;
        return {};
    }
    const auto room = file.room();
    if (!room.ok())
        return Failure{room.error()};
    writer.writeFrame(captured.frame, *room.value());
    ++counts.frames;
    if (captured.verdict == LineVerdict::NineCut)
        ++counts.nineCut;
    return file.written();
}

CaptureRecording::CaptureRecording(std::string path, LogFormat format, uint64_t splitBytes)
    : m_writer(format), m_file(std::move(path), splitBytes, m_writer)
{
}

Status CaptureRecording::open()
{
    const Status opened = m_file.open();
    if (!opened.ok())
        fail(opened);
    return opened;
}

void CaptureRecording::write(const CapturedFrame &captured)
{
    if (m_failure || m_closed)
        return;
    if (const Status written = writeCaptured(m_writer, m_file, captured, m_counts); !written.ok())
        fail(written);
}

Status CaptureRecording::flush()
{
    if (m_failure || m_closed)
        return {};
    const Status flushed = m_file.flush();
    if (!flushed.ok())
        fail(flushed);
    return flushed;
}

Status CaptureRecording::close()
{
    if (m_closed)
        return {};
    m_closed = true;
    if (m_failure)
        return Failure{*m_failure};
    return m_file.close();
}

void CaptureRecording::fail(const Status &status)
{
    m_failure = status.error();
    // What reached the file stays there; the file is closed so it is whole.
    (void)m_file.close();
}

} // namespace orvessa
