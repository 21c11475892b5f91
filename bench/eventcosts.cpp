/*
 * Times every delivery around QApplication::notify() and keeps two records: the longest single
 * event, and the summed cost of paints and window updates by receiver description. Deliveries
 * nest, so an outer event's time includes the events sent while it is handled, and the costs
 * overlap. restart() empties both records before a measured run.
 */
#include "bench/eventcosts.h"

namespace orvessa::bench {

namespace {

// The class of the receiver and the nearest control name above it.
std::string describe(const QObject *receiver)
{
    std::string text = receiver->metaObject()->className();
    for (const QObject *o = receiver; o; o = o->parent()) {
        const QString name = o->objectName();
        if (!name.isEmpty() && !name.startsWith("qt_"))
            return text + " in " + name.toStdString();
    }
    return text;
}

} // namespace

bool TimedApplication::notify(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type();
    const auto begin = std::chrono::steady_clock::now();
    const bool result = QApplication::notify(receiver, event);
    const auto spent = std::chrono::steady_clock::now() - begin;
    if (type == QEvent::Paint || type == QEvent::UpdateRequest) {
        // The prefix keeps a window's updates apart from its own paints; receivers with equal
        // descriptions share one entry.
        Cost &cost = m_paintCosts[(type == QEvent::UpdateRequest ? "window update of " : "") + describe(receiver)];
        cost.milliseconds += std::chrono::duration<double, std::milli>(spent).count();
        ++cost.times;
    }
    if (spent > m_longest) {
        m_longest = spent;
        m_longestWhat = "event " + std::to_string(int(type)) + " to " + describe(receiver);
    }
    return result;
}

void TimedApplication::restart()
{
    m_longest = {};
    m_longestWhat.clear();
    m_paintCosts.clear();
}

} // namespace orvessa::bench
