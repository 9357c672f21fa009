/*
 * Formats a count of seconds as UTC text, the current time taking the same route; a time that
 * gmtime_r cannot convert gives an empty string.
 */
#include "utc_time.hpp"

#include <ctime>

namespace kestova::writer {

std::string utc_text(int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (gmtime_r(&t, &parts) == nullptr) return {};
    char buffer[32];
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(buffer, n);
}

std::string utc_now() { return utc_text(static_cast<int64_t>(std::time(nullptr))); }

}  // namespace kestova::writer
