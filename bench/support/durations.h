// A series of measured durations and its mean and maximum.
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
