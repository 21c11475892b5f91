#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace orvessa {

// A value sampled over time, kept for a fixed span and forgotten after it.
class SeriesHistory {
public:
    explicit SeriesHistory(int64_t spanNs) : m_spanNs(spanNs) {}

    void add(int64_t tNs, double value)
    {
        m_points.push_back({tNs, value});
        while (!m_points.empty() && tNs - m_points.front().tNs > m_spanNs)
            m_points.pop_front();
    }
    void clear() { m_points.clear(); }
    size_t size() const { return m_points.size(); }

    // Seconds before nowNs (negative) and the values, oldest first.
    void secondsBefore(int64_t nowNs, std::vector<double> &xs, std::vector<double> &ys) const
    {
        xs.clear();
        ys.clear();
        for (const Point &p : m_points) {
            xs.push_back(double(p.tNs - nowNs) / 1e9);
            ys.push_back(p.value);
        }
    }

private:
    struct Point {
        int64_t tNs;
        double value;
    };
    int64_t m_spanNs;
    std::deque<Point> m_points;
};

} // namespace orvessa
