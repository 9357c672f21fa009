// What the AutoFilter drop-down knows of one column of the filter range: its distinct display
// texts in order of first appearance (at most 60 listed) and whether it holds texts, numbers or
// dates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::calc {

inline constexpr size_t kMaxListedValues = 60;

struct AutoFilterProfile {
    std::vector<std::string> values;  // the first 60 distinct texts; "" for empty cells
    int64_t distinct = 0;             // distinct texts, counted up to 61: more than the list holds
    int64_t rows = 0, numeric = 0, dates = 0;

    // At least half the rows numeric.
    bool number_column() const { return rows > 0 && 2 * numeric >= rows; }
    // A number column whose numeric cells are at least half dates (number-format kind Date).
    bool date_column() const { return number_column() && numeric > 0 && 2 * dates >= numeric; }
};

}  // namespace kestova::calc
