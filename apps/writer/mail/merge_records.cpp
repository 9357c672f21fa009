/*
 * Small helpers that end a row while recipients are read, and look up columns and strings with a
 * fixed result for input out of range.
 */
#include "merge_records.hpp"

#include <cstring>

namespace kestova::writer {

void push_field(std::string& field, MergeRow& row, std::vector<MergeRow>& table) {
    row.push_back(field);
    field.clear();
    // The test comes after the push, so the size counts the field just added: a blank line is
    // dropped, but a row of two empty fields is kept.
    if (!(row.size() == 1 && row[0].empty())) table.push_back(row);
    row.clear();
}

std::string merge_field_value(const MergeRow& record, int32_t column) {
    if (column < 0 || column >= static_cast<int32_t>(record.size())) return {};
    return record[static_cast<size_t>(column)];
}

int32_t merge_column_or_zero(int32_t column, int32_t column_count) {
    return column >= 0 && column < column_count ? column : 0;
}

std::string commas_to_lines(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == ',') c = '\n';
    return out;
}

void push_and_clear(std::vector<std::string>& list, std::string& text) {
    list.push_back(text);
    text.clear();
}

int32_t index_of(const char* const* strings, int32_t count, const char* value) {
    if (strings == nullptr || value == nullptr) return 0;
    for (int32_t i = 0; i < count; ++i)
        if (strings[i] != nullptr && std::strcmp(strings[i], value) == 0) return i;
    // A 0 can also mean a match in first place, so callers cannot tell absence from it.
    return 0;
}

}  // namespace kestova::writer
