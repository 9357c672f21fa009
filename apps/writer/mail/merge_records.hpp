// Mail merge's small record helpers: reading the recipients file row by row, taking a field of a
// record, and the column choices and envelope lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::writer {

using MergeRow = std::vector<std::string>;

// Ends a recipients row: the field goes into the row, the row into the table unless it is one
// empty field (a blank line); field and row are emptied.
void push_field(std::string& field, MergeRow& row, std::vector<MergeRow>& table);

// The text in the column of the record, "" for a negative column or one past its end.
std::string merge_field_value(const MergeRow& record, int32_t column);

// The column when 0 <= column < column_count, else 0.
int32_t merge_column_or_zero(int32_t column, int32_t column_count);

// Every "," becomes a line feed.
std::string commas_to_lines(const std::string& text);

// Appends the text to the list and empties it.
void push_and_clear(std::vector<std::string>& list, std::string& text);

// The position of `value` in the first `count` strings, compared exactly; 0 when absent or when
// count is 0 or less.
int32_t index_of(const char* const* strings, int32_t count, const char* value);

}  // namespace kestova::writer
