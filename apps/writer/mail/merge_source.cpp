/*
 * Loads a CSV recipient list and answers questions about its records. Loading builds a complete
 * list aside and replaces the old one only on success, with name, address and greeting columns
 * guessed from the headers. The lookups check their record number against the list, so callers can
 * pass an unassigned column or a row outside it and get an empty string.
 */
#include "merge_source.hpp"

#include <algorithm>
#include <cstdint>

#include "merge_csv_reader.hpp"
#include "text_bytes.hpp"

namespace kestova::writer {

namespace {

bool contains(const std::string& haystack, const char* needle) { return haystack.find(needle) != std::string::npos; }

}  // namespace

bool merge_load_csv(RecipientBytes bytes, const std::string& path, MergeSource& out) {
    if (bytes.size > kMaxRecipientFileBytes) return false;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first header's name.
    // The size test comes first so that three bytes are there to compare.
    const size_t from = bytes.size > 2 && std::string_view(bytes.data.get(), 3) == "\xEF\xBB\xBF" ? 3 : 0;
    MergeCsvRows rows;
    if (!read_merge_csv(bytes.data.get(), bytes.size, from, rows)) return false;
    MergeSource fresh;
    fresh.path = path;
    fresh.headers = std::move(rows.headers);
    // The cells are offsets into this same buffer, so the two move in together. The width is read
    // from fresh.headers, which must therefore be filled first.
    fresh.records = MergeRecords(std::move(bytes.data), fresh.headers.size(), std::move(rows.cells));
    fresh.included.assign(fresh.records.size(), true);
    choose_merge_columns(fresh);
    // emplace keeps an existing entry, so with headers "City" and "CITY" the name leads to the
    // first column.
    for (size_t c = 0; c < fresh.headers.size(); ++c)
        fresh.header_index.emplace(text_bytes::to_lower_copy(fresh.headers[c]), static_cast<int32_t>(c));
    out = std::move(fresh);
    return true;
}

bool merge_load_csv(std::string_view bytes, const std::string& path, MergeSource& out) {
    return bytes.size() <= kMaxRecipientFileBytes && merge_load_csv(RecipientBytes(bytes), path, out);
}

void choose_merge_columns(MergeSource& s) {
    // The reset lets a list be matched again: the tests below fill a column only while it is
    // negative, so the leftmost match wins. One header may serve several columns.
    s.name_column = s.address_column = s.greeting_column = -1;
    for (size_t c = 0; c < s.headers.size(); ++c) {
        const std::string key = text_bytes::to_lower_copy(s.headers[c]);
        const auto column = static_cast<int32_t>(c);
        if (s.name_column < 0 && (contains(key, "nombre") || contains(key, "name"))) s.name_column = column;
        if (s.address_column < 0 && (contains(key, "direccion") || contains(key, "address"))) s.address_column = column;
        if (s.greeting_column < 0 && (contains(key, "saludo") || contains(key, "greeting"))) s.greeting_column = column;
    }
}

std::string merge_cell(const MergeSource& s, int32_t r, int32_t column) {
    if (r < 0 || r >= s.record_count()) return {};
    const MergeRecords::Row record = s.records[static_cast<size_t>(r)];
    if (column < 0 || static_cast<size_t>(column) >= record.size()) return {};
    return std::string(record[static_cast<size_t>(column)]);
}

int32_t merge_next_included(const MergeSource& s, int32_t i) {
    // The 64-bit sum cannot overflow at the largest i, and a negative i starts the search at
    // record 0.
    for (int64_t j = std::max<int64_t>(static_cast<int64_t>(i) + 1, 0); j < s.record_count(); ++j)
        if (s.included[static_cast<size_t>(j)]) return static_cast<int32_t>(j);
    // Returning i means the caller sees no change when the list is used up, not an error value.
    return i;
}

std::string merge_record_label(const MergeSource& s, int32_t r) {
    if (r < 0 || r >= s.record_count()) return {};
    const MergeRecords::Row record = s.records[static_cast<size_t>(r)];
    if (record.empty()) return {};
    const int32_t count = static_cast<int32_t>(record.size());
    const int32_t c = merge_column_or_zero(s.name_column, count);
    std::string label(record[static_cast<size_t>(c)]);
    // With the name in column 1, the row "", "Ana", "Lima", "Peru" gives "Ana - Lima": empty cells
    // are passed over and the first filled one ends the search.
    for (int32_t k = 0; k < count; ++k)
        if (k != c && !record[static_cast<size_t>(k)].empty()) {
            label += " - ";
            label += record[static_cast<size_t>(k)];
            break;
        }
    return label;
}

int32_t merge_included_count(const MergeSource& s) {
    int32_t n = 0;
    for (const bool in : s.included) n += in ? 1 : 0;
    return n;
}

}  // namespace kestova::writer
