// Figures of repeated measurements on a shared machine: the median and the range, printed as
// "median (min-max)".
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kstv::bench {

struct Spread {
    double median = 0, min = 0, max = 0;
};

inline Spread spread_of(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// "1.23 (1.10-1.40)" with `digits` decimals.
inline std::string format_spread(const Spread& s, int digits = 2) {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", digits, s.median, digits, s.min, digits, s.max);
    return text;
}

}  // namespace kstv::bench
