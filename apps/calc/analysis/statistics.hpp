// The thirteen statistics of Descriptive Statistics for one group of values.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kestova::calc {

// Output order of the statistics.
enum SummaryRow : int32_t {
    kMean = 0, kStandardError, kMedian, kMode, kStandardDeviation, kSampleVariance, kKurtosis, kSkewness,
    kRange, kMinimum, kMaximum, kSum, kCount, kSummaryRows
};

struct GroupSummary {
    std::array<double, kSummaryRows> value{};
    std::array<bool, kSummaryRows> missing{};  // only mode, kurtosis and skewness are ever missing
    bool empty = true;                          // the group holds no value
};

// The summary of the values, taken in sheet order. The mode is the value of the longest run of
// equal sorted values (the smallest of equally long runs), missing when no value repeats;
// skewness needs three values and kurtosis four, both a non-zero variance.
GroupSummary summarize_group(const std::vector<double>& values);

}  // namespace kestova::calc
