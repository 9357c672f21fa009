/*
 * Computes the figures for one group in successive passes: the sum and mean, the squared
 * deviations, a sorted copy for the figures that depend on order, and last the third and fourth
 * powers. The later passes rely on the mean and standard deviation of the earlier ones. An entry
 * flagged missing holds no usable number, and an empty group returns at once with its defaults.
 */
#include "statistics.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::calc {

GroupSummary summarize_group(const std::vector<double>& values) {
    GroupSummary out;
    if (values.empty()) return out;
    out.empty = false;
    const double n = static_cast<double>(values.size());
    double sum = 0;
    for (double x : values) sum += x;
    const double mean = sum / n;
    double ss = 0;
    for (double x : values) ss += (x - mean) * (x - mean);
    // Sample variance: 2, 4, 4, 6 have mean 4 and squared deviations of 8, so 8 / 3. A single
    // value gets 0 instead of a division by 0.
    const double variance = values.size() >= 2 ? ss / (n - 1) : 0.0;
    const double sd = std::sqrt(variance);

    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const size_t half = sorted.size() / 2;
    // With four values half is 2, so sorted[1] and sorted[2] are averaged; with five, sorted[2] is
    // the median.
    const double median = sorted.size() % 2 == 1 ? sorted[half] : (sorted[half - 1] + sorted[half]) * 0.5;

    double mode = 0;
    size_t best_run = 0;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i + 1;
        while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
        // The strict comparison keeps the earlier of equally long runs, which is the smaller value
        // because the data is sorted.
        if (j - i > best_run) {
            best_run = j - i;
            mode = sorted[i];
        }
        i = j;
    }

    out.value[kMean] = mean;
    out.value[kStandardError] = sd > 0 ? sd / std::sqrt(n) : 0.0;
    out.value[kMedian] = median;
    out.value[kMode] = mode;
    out.missing[kMode] = best_run < 2;
    out.value[kStandardDeviation] = sd;
    out.value[kSampleVariance] = variance;
    // The factor n - 2 would be 0 for two values, and a spread of 0 would divide by 0 in z.
    if (values.size() >= 3 && sd > 0) {
        double z3 = 0;
        for (double x : values) {
            const double z = (x - mean) / sd;
            z3 += z * z * z;
        }
        out.value[kSkewness] = n / ((n - 1) * (n - 2)) * z3;
    } else {
        out.missing[kSkewness] = true;
    }
    if (values.size() >= 4 && variance > 0) {
        double z4 = 0;
        for (double x : values) {
            const double z = (x - mean) / sd;
            z4 += z * z * z * z;
        }
        // Excess kurtosis with the small-sample correction, near 0 for normally distributed data;
        // the factor n - 3 is why four values are needed.
        out.value[kKurtosis] = (n + 1) * n / ((n - 1) * (n - 2) * (n - 3)) * z4 -
                               3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
    } else {
        out.missing[kKurtosis] = true;
    }
    out.value[kMinimum] = sorted.front();
    out.value[kMaximum] = sorted.back();
    out.value[kRange] = sorted.back() - sorted.front();
    out.value[kSum] = sum;
    out.value[kCount] = n;
    return out;
}

}  // namespace kestova::calc
