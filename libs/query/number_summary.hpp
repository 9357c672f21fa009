// The count, smallest, largest and sum of a run of numbers, as the aggregates need them.
#pragma once

#include <cmath>
#include <cstdint>

namespace kestova::query {

// The sum keeps the rounding error of every addition and adds it back at the end (Neumaier's
// compensated summation): 50,000 amounts with cents total what one rounding of the exact sum
// gives, not what 50,000 roundings in a row leave ("623434276.76", not "623434276.7599997").
class NumberSummary {
public:
    void add(double x) {
        if (count_ == 0 || x < min_) min_ = x;
        if (count_ == 0 || x > max_) max_ = x;
        ++count_;
        const double t = total_ + x;
        error_ += std::fabs(total_) >= std::fabs(x) ? (total_ - t) + x : (x - t) + total_;
        total_ = t;
    }
    int64_t count() const { return count_; }
    double min() const { return min_; }
    double max() const { return max_; }
    // Once the running total overflows, the error terms mean nothing: the infinity is the sum.
    double sum() const { return std::isfinite(total_) ? total_ + error_ : total_; }
    double mean() const { return sum() / static_cast<double>(count_); }

private:
    int64_t count_ = 0;
    double min_ = 0, max_ = 0, total_ = 0, error_ = 0;
};

}  // namespace kestova::query
