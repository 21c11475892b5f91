#include "serial/readpacer.h"

#include <QSerialPort>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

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
    // What the program read is all taken, but the device may hold more
    // than one read brings (a pseudo-terminal hands over 4 KB at a time):
    // only an empty device tells how fast bytes come.
    if (deviceHasMore())
        return;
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

bool ReadPacer::deviceHasMore() const
{
#ifdef Q_OS_UNIX
    pollfd p {int(m_port.handle()), POLLIN, 0};
    return m_port.isOpen() && ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
#else
    return false;
#endif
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
