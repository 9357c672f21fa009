// The built-in number formats of the file format: the formats that ids 0 to 49 stand for without a
// <numFmt> of their own, so a reader can show and keep them as codes, and a writer can store a code
// under the id every reader knows.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestova::ooxml {

// The code of a built-in id: those the format defines (0 to 4, 9 to 22, 37 to 40, 45 to 49) and
// the currency and accounting ids in their common form (5 to 8, 41 to 44); "" for General (0) and
// for the ids that stand for other codes in other locales.
std::string_view builtin_format_code(int32_t id);
// The id of a code the format itself defines, or -1. Locale-bound forms are left to custom ids.
int32_t builtin_format_id(std::string_view code);

}  // namespace kestova::ooxml
