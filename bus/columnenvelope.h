#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace orvessa {

// A series reduced to the lowest and highest value of each pixel column,
// so a plot draws millions of points as a few thousand vertical strokes
// and loses no spike. Columns without a point are left empty.
struct ColumnEnvelope {
    double from = 0.0;
    double to = 1.0;
    std::vector<double> low;
    std::vector<double> high;
    std::vector<bool> filled;

    double columnX(size_t column) const
    {
        return from + (to - from) * (double(column) + 0.5) / double(low.size());
    }
};

// xs sorted ascending, ys of the same length; the points in [from, to].
inline ColumnEnvelope envelopeOf(const std::vector<double> &xs, const std::vector<double> &ys, double from, double to,
                                 size_t columns)
{
    ColumnEnvelope e;
    e.from = from;
    e.to = to > from ? to : from + 1.0;
    columns = std::max<size_t>(columns, 1);
    e.low.assign(columns, std::numeric_limits<double>::infinity());
    e.high.assign(columns, -std::numeric_limits<double>::infinity());
    e.filled.assign(columns, false);
    const double scale = double(columns) / (e.to - e.from);
    const auto begin = std::lower_bound(xs.begin(), xs.end(), from);
    for (auto it = begin; it != xs.end() && *it <= to; ++it) {
        const size_t i = size_t(it - xs.begin());
        const size_t c = std::min(columns - 1, size_t((*it - e.from) * scale));
        e.low[c] = std::min(e.low[c], ys[i]);
        e.high[c] = std::max(e.high[c], ys[i]);
        e.filled[c] = true;
    }
    return e;
}

} // namespace orvessa
