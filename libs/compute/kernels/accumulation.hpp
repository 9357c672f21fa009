// Sums, variances and the mode of collected number lists, fixed to the last bit: plain
// left-to-right additions in collection order, two-pass variance, no compensation.
#pragma once

#include <cstdint>
#include <vector>

namespace kestova::compute::internal {

// s = 0, then each element added in list order.
double sum_of_values(const std::vector<double>& xs);

// Two-pass: mean = plain sum / n, SS = sum of (x - mean)^2 in order; SS / (n - 1) when
// `sample`, else SS / n. The caller checks the count (at least 2 for sample, 1 otherwise).
double two_pass_variance(const std::vector<double>& xs, bool sample);

// One pass over S and Q: (Q - m * n * m) / (n - 1); at least two numbers.
double sample_variance(const std::vector<double>& xs);

// Ascending, in place.
void sort_numbers(std::vector<double>& xs);

// The smallest of the most frequent values (equal as doubles); false when no value occurs twice.
bool smallest_mode(std::vector<double> xs, double& out);

// Middle element of the sorted list, or the mean of the two middle ones; the list is sorted.
double median_of(std::vector<double>& xs);

}  // namespace kestova::compute::internal
