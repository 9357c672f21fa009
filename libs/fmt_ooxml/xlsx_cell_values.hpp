// How the value of one cell is written: its type attribute and its cached value, for the value
// types of kstv_xlsx_cell_ms.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestova::ooxml {

inline constexpr int32_t kValueText = 0, kValueNumber = 1, kValueLogical = 2, kValueError = 3;

// The error as the file format names it: one of its error values as given, any other text
// "#VALUE!" (a reader refuses an error value it does not know).
std::string_view file_error_text(std::string_view error);

}  // namespace kestova::ooxml
