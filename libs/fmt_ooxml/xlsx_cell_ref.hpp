// A1-style cell references as cells and merges write them: letters, then digits, nothing else.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestova::ooxml {

inline constexpr int32_t kMaxCol = 16383;
inline constexpr int32_t kMaxRow = 1048575;

struct CellRef {
    int32_t row = 0;
    int32_t col = 0;
};

// Zero-based row and column of a reference such as "XFD1048576"; false for anything else
// ("$A$1", "A0", "XFE1", "A1B", "A").
bool parse_cell_ref(std::string_view text, CellRef& out);
// A range "A1:C4", or one cell "B2" (first and last alike), in the same form; the corners in
// order, first to last.
bool parse_range_ref(std::string_view text, CellRef& first, CellRef& last);
// The zero-based column of the leading letters, or -1 when there is none or it lies beyond XFD.
int32_t column_index(std::string_view text);

}  // namespace kestova::ooxml
