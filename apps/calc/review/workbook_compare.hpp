// Comparison of the active sheet with the first sheet of another .xlsx workbook: the other
// workbook's texts collected from the styled import, the comparable form of a text, and the walk
// that finds the differing cells. The walk visits the cells present on either side in row order,
// never the empty area between them, so a lone cell at XFD1048576 costs one visit.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kstv_compute.h"
#include "kstv_fmt_ooxml.h"

namespace kestova::calc {

// The texts of the other workbook's first sheet by cell_key, and its largest row and column (-1
// while no cell was kept).
struct CompareCopy {
    std::unordered_map<uint64_t, std::string> cells;
    int32_t max_row = -1, max_col = -1;
};

// The styled-cell callback of the import (user: a CompareCopy): keeps cells of sheet 0 inside the
// grid, as the formula text, else the number written with "%.10g", else the text value. Empty
// texts are not kept (an empty cell compares as one that is absent).
void compare_collect_cell(const kstv_xlsx_cell_ms* cell, void* user);

// Reads the workbook's first sheet into `copy`; false, with the reader's message, when the
// package cannot be read.
bool collect_compare_copy(const std::string& path, CompareCopy& copy, std::string* error);

// A number as "%.10g" writes it in the C locale.
std::string compare_number_text(double value);

// Texts that are empty or begin with "=" or "'" as they are; a text that parses whole as a
// floating-point number in the C locale (leading white space allowed) as that number in
// "%.10g"; any other text as it is. So "1.50" and "1.5" agree, "007" is 7 and "1,5" stays text.
std::string comparable_text(const std::string& text);

struct CompareOutcome {
    int64_t differences = 0;
    int32_t first_col = -1, first_row = -1;  // the first differing cell in row order
    // With writes asked for: each differing cell and the copy's text for it, in row order.
    std::vector<std::pair<uint64_t, std::string>> writes;
};

// Compares every cell present in the sheet or the copy; `writes` is filled when `with_writes`.
CompareOutcome compare_sheet_with_copy(kstv_sheet* sheet, const CompareCopy& copy, bool with_writes);

}  // namespace kestova::calc
