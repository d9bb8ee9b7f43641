// A series of measured durations and its mean, median, minimum and maximum.
#pragma once

#include <algorithm>
#include <numeric>
#include <vector>

namespace bench {

class Durations {
public:
    void Add(double milliseconds) { values_.push_back(milliseconds); }
    size_t count() const { return values_.size(); }
    double meanMs() const {
        return values_.empty() ? 0
                               : std::accumulate(values_.begin(), values_.end(), 0.0)
                / static_cast<double>(values_.size());
    }
    // The middle value (the mean of the two middle ones for an even count): unlike the mean, not
    // moved by the few first runs that find caches and pages cold.
    double medianMs() const {
        if (values_.empty())
            return 0;
        std::vector<double> sorted = values_;
        std::sort(sorted.begin(), sorted.end());
        size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }
    double minMs() const {
        return values_.empty() ? 0 : *std::min_element(values_.begin(), values_.end());
    }
    double maxMs() const {
        return values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end());
    }

private:
    std::vector<double> values_;
};

} // namespace bench
