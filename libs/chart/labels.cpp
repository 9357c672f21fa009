#include "labels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "kstv_platform/utf8.hpp"

namespace kestova::chart::internal {

void format_tick_label(double value, char (&out)[kLabelSize]) {
    if (!std::isfinite(value)) value = 0.0;
    // A tick between whole numbers (the quarters of a range of 1 or 3) gets the fewest decimals,
    // up to 6, that give its value back, so that no two ticks read alike.
    if (value != std::floor(value) && std::fabs(value) < 1e15) {
        for (int decimals = 1; decimals <= 6; ++decimals) {
            std::snprintf(out, kLabelSize, "%.*f", decimals, value);
            if (std::fabs(std::strtod(out, nullptr) - value) <= 1e-9 * std::max(1.0, std::fabs(value))) return;
        }
        return;
    }
    const int needed = std::snprintf(out, kLabelSize, "%.0f", value);
    // 1e300 has 301 digits: print it as "1e+300" rather than a cut-off number.
    if (needed < 0 || static_cast<std::size_t>(needed) >= kLabelSize) std::snprintf(out, kLabelSize, "%.6g", value);
}

void copy_label(std::string_view text, char (&out)[kLabelSize]) {
    const std::size_t n = kstv::platform::utf8_prefix_length(text, kLabelSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace kestova::chart::internal
