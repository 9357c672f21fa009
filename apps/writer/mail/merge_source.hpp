// Mail merge's recipient list: the header row and data rows of a CSV file, one inclusion flag per
// row, the current row and the columns the special fields use for name, address and greeting.
// The CSV reader is a pure function over the file's bytes (comma-separated, double-quote quoting,
// a UTF-8 byte-order mark dropped), so it can be fuzzed and timed apart from the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "merge_records.hpp"

namespace kestova::writer {

struct MergeSource {
    std::string path;                  // the file last loaded, as the chooser gave it
    std::vector<std::string> headers;  // in file order, as written
    std::vector<MergeRow> records;     // each exactly as long as headers
    std::vector<bool> included;        // one per record
    int32_t current = 0;               // kept in range by its readers, not by its writers
    int32_t name_column = -1;          // -1: none
    int32_t address_column = -1;
    int32_t greeting_column = -1;
    // Lower-cased header text to its first column, for field names.
    std::unordered_map<std::string, int32_t> header_index;

    bool loaded() const { return !records.empty(); }
    int32_t record_count() const { return static_cast<int32_t>(records.size()); }
    int32_t header_count() const { return static_cast<int32_t>(headers.size()); }
};

// Files above this size are refused before they are read.
inline constexpr size_t kMaxRecipientFileBytes = 256u << 20;
// A list whose rows, padded to the header count, would hold more cells is refused: a header row
// of many commas over many short lines would otherwise take memory by the square of the file size.
inline constexpr size_t kMaxRecipientCells = 4u << 20;

// Reads CSV bytes into `out`: path, headers, records cut or padded to the header count, every
// record included, current 0 and the columns chosen from the headers. False, with `out` left as
// it was, for fewer than two rows (no header row and recipient) or too many cells.
bool merge_load_csv(std::string_view bytes, const std::string& path, MergeSource& out);

// The columns the headers give: the first containing "nombre" or "name", "direccion" or
// "address", "saludo" or "greeting" (ASCII letters compared in lower case); -1 where none does.
void choose_merge_columns(MergeSource& source);

// Cell `column` of record `r`; "" outside the list.
std::string merge_cell(const MergeSource& source, int32_t r, int32_t column);

// The smallest included record after `i`; `i` itself when there is none.
int32_t merge_next_included(const MergeSource& source, int32_t i);

// How lists and messages name record r: its name cell (the name column, else the first), then
// " - " and the first other non-empty cell when there is one; "" outside the list.
std::string merge_record_label(const MergeSource& source, int32_t r);

// The number of included records.
int32_t merge_included_count(const MergeSource& source);

}  // namespace kestova::writer
