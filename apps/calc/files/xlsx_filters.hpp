// AutoFilter conditions between Calc's FilterCriterion and a workbook file's filter columns: a
// file's condition becomes the criterion that lets the same rows pass, where one of Calc's kinds
// does; a criterion goes back as the condition the file gives it.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "sheet_state.hpp"

namespace kestova::calc {

// The criterion of a file's column condition; false when none of Calc's kinds lets the same rows
// pass (comparisons joined by OR, text ranges, wildcards inside a text, a list that passes nothing).
bool criterion_from_xlsx(const kstv_xlsx_filter_column& column, FilterCriterion& out);

// What a criterion leaves for the file.
enum class FilterForFile {
    nothing,  // it lets every row pass
    written,  // `out` holds its condition
    lost,     // the file has no condition for it
};

// The file's condition of a criterion of column `col`. Texts go into `texts` (which never moves an
// element), a list's value pointers into `values`; both must outlive `out`.
FilterForFile criterion_to_xlsx(const FilterCriterion& criterion, int32_t col, kstv_xlsx_filter_column& out,
                                std::deque<std::string>& texts, std::vector<const char*>& values);

}  // namespace kestova::calc
