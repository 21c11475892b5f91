#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace orvessa {

// Turns SIGTERM, SIGINT and SIGHUP (a plain kill, Ctrl-C, a logout) into a
// call on the event loop, so the program ends as its Exit button ends it:
// the port handed back closed and unlocked, a running save finished.
// Only one may exist at a time; the signals take their default action again
// when it goes.
class QuitSignals : public QObject {
public:
    explicit QuitSignals(std::function<void(int signal)> quit);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

    // False when the signals could not be taken over; they then end the program at once.
    bool installed() const { return m_installed; }

private:
    void onSignalled();

    std::function<void(int)> m_quit;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
};

} // namespace orvessa
