#pragma once

#include <QApplication>

#include <chrono>
#include <map>
#include <string>

namespace orvessa::bench {

// The application object, timing what it delivers: the longest single event
// and, per widget, the time spent painting; a window's update holds the
// painting of its widgets and the hand-over of the result to the screen.
class TimedApplication final : public QApplication {
public:
    struct Cost {
        double milliseconds = 0;
        int times = 0;
    };

    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;

    void restart();
    std::chrono::steady_clock::duration longest() const { return m_longest; }
    const std::string &longestWhat() const { return m_longestWhat; }
    const std::map<std::string, Cost> &paintCosts() const { return m_paintCosts; }

private:
    std::chrono::steady_clock::duration m_longest{};
    std::string m_longestWhat;
    std::map<std::string, Cost> m_paintCosts;
};

} // namespace orvessa::bench
