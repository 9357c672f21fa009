// Keys on which rows are matched and grouped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "query_table.hpp"

namespace kestova::query {

// For each key column "n:" and the number ("%.17g") of a number cell, else "t:" and the
// lower-cased text ("t:" alone for a missing cell), each part followed by 0x1F. Numbers match
// by value, texts without regard to ASCII case, and a number never matches a text.
void append_typed_row_key(std::string& out, const Row& row, const std::vector<int32_t>& columns);
std::string typed_row_key(const Row& row, const std::vector<int32_t>& columns);

// The texts of the key cells as they are, each followed by 0x1F (a missing cell is empty).
void append_row_key_texts(std::string& out, const Row& row, const std::vector<int32_t>& columns);

}  // namespace kestova::query
