// Plain sums, two-pass variance, the mode and the median.
#include "kernels/accumulation.hpp"

#include <algorithm>

namespace kestova::compute::internal {

double sum_of_values(const std::vector<double>& xs) {
    double s = 0;
    for (double x : xs) s += x;
    return s;
}

// Needs one value, or two for a sample; with fewer the division is 0/0 and gives NaN.
double two_pass_variance(const std::vector<double>& xs, bool sample) {
    const double n = static_cast<double>(xs.size());
    const double m = sum_of_values(xs) / n;
    double ss = 0;
    for (double x : xs) ss += (x - m) * (x - m);
    return sample ? ss / (n - 1) : ss / n;
}

// Reads the values once, using the sum of squares less n times the squared mean: 2, 4, 6 give (56
// - 48) / 2 = 4.
double sample_variance(const std::vector<double>& xs) {
    double s = 0, q = 0;
    for (double x : xs) {
        s += x;
        q += x * x;
    }
    const double n = static_cast<double>(xs.size());
    const double m = s / n;
    return (q - m * n * m) / (n - 1);
}

void sort_numbers(std::vector<double>& xs) { std::sort(xs.begin(), xs.end()); }

bool smallest_mode(std::vector<double> xs, double& out) {
    sort_numbers(xs);
    size_t best = 0;
    for (size_t i = 0; i < xs.size();) {
        size_t j = i;
        while (j < xs.size() && xs[j] == xs[i]) ++j;
        if (j == i) ++j;  // NaN never equals itself: a run of one
        // Strictly longer, so on a tie the earlier and therefore smaller value stays: 3, 3, 1, 1
        // gives 1. `out` is set even when no value repeats and the result is false.
        if (j - i > best) {
            best = j - i;
            out = xs[i];
        }
        i = j;
    }
    return best >= 2;
}

// Leaves the caller's vector sorted and needs at least one value, since an empty one would be
// indexed out of range.
double median_of(std::vector<double>& xs) {
    sort_numbers(xs);
    const size_t n = xs.size();
    if (n % 2 == 1) return xs[n / 2];
    return (xs[n / 2] + xs[n / 2 - 1]) * 0.5;
}

}  // namespace kestova::compute::internal
