#include "serial/readpacer.h"

#include <QSerialPort>
#include <QSocketNotifier>

namespace orvessa {

ReadPacer::ReadPacer(QSerialPort &port) : m_port(port)
{
    m_resume.setSingleShot(true);
    m_resume.setInterval(kGatherMs);
    connect(&m_resume, &QTimer::timeout, this, &ReadPacer::resume);
}

// QSerialPort reads whenever its notifier sees bytes and turns the notifier
// on again each time bytes are read from it, so a hold lasts until the next
// read at most.
QSocketNotifier *ReadPacer::readNotifier() const
{
    for (QSocketNotifier *notifier : m_port.findChildren<QSocketNotifier *>(Qt::FindDirectChildrenOnly))
        if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled()
            && notifier->socket() == qintptr(m_port.handle()))
            return notifier;
    return nullptr;
}

void ReadPacer::drained()
{
    const qint64 nanoseconds = m_sinceDrained.isValid() ? m_sinceDrained.nsecsElapsed() : 0;
    const bool slow = double(m_takenSinceDrained) * 1e9 < kSlowBytesPerSecond * double(nanoseconds);
    m_sinceDrained.start();
    m_takenSinceDrained = 0;
    if (!slow || m_resume.isActive() || !m_port.isOpen())
        return;
    if (QSocketNotifier *notifier = readNotifier()) {
        notifier->setEnabled(false);
        m_held = notifier;
        m_resume.start();
    }
}

void ReadPacer::collect()
{
    if (!m_resume.isActive())
        return;
    m_resume.stop();
    resume();
    if (m_port.isOpen())
        m_port.waitForReadyRead(0);
}

// A port closed meanwhile took its notifier with it.
void ReadPacer::resume()
{
    if (m_held && m_port.isOpen())
        m_held->setEnabled(true);
    m_held = nullptr;
}

} // namespace orvessa
