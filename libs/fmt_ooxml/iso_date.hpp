// Dates stored as ISO 8601 text in cells of type "d".
#pragma once

#include <string_view>

namespace kestova::ooxml {

// "2024-01-15" or "2024-01-15T12:00:00[.fff]" (anything after is ignored) as a serial number:
// days since 1899-12-30 plus the fraction of the day. Years 1900 to 9999.
bool parse_iso_date(std::string_view text, double& serial);

}  // namespace kestova::ooxml
