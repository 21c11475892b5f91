#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QSerialPort;
class QSocketNotifier;

namespace orvessa {

// Spares the program a wake-up for every few bytes of a steady trickle:
// once a port's bytes have all been taken while they arrive slowly, its
// reading is held off for a few milliseconds, so they gather in the system's
// buffer and come as one larger chunk. While they arrive fast, reading never
// pauses, so the port streams at full speed.
class ReadPacer final : public QObject {
public:
    static constexpr int kGatherMs = 20;
    // Far above any serial line (921600 baud brings 92,160 bytes a second),
    // far below what the program takes from a pseudo-terminal flat out.
    static constexpr double kSlowBytesPerSecond = 1e6;

    explicit ReadPacer(QSerialPort &port);

    void taken(qint64 bytes) { m_takenSinceDrained += bytes; }
    // Every byte read so far has been taken: holds reading off if they came slowly.
    void drained();
    bool holding() const { return m_resume.isActive(); }
    // Reads what gathered meanwhile now, as before the port closes.
    void collect();

private:
    QSocketNotifier *readNotifier() const;
    bool deviceHasMore() const;
    void resume();

    QSerialPort &m_port;
    QPointer<QSocketNotifier> m_held;
    QTimer m_resume;
    QElapsedTimer m_sinceDrained;
    qint64 m_takenSinceDrained = 0;
};

} // namespace orvessa
