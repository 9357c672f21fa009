// The time stamp written into saved documents.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::writer {

// The time (seconds since 1970) in UTC as "%Y-%m-%dT%H:%M:%SZ".
std::string utc_text(int64_t seconds);
// The current time so.
std::string utc_now();

}  // namespace kestova::writer
