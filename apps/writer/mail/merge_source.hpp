// Mail merge's recipient list: the header row and data rows of a CSV file, one inclusion flag per
// row, the current row and the columns the special fields use for name, address and greeting.
// The CSV reader (merge_csv_reader.hpp) is a pure function over the file's bytes, so it can be
// fuzzed and timed apart from the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "merge_records.hpp"

namespace kestova::writer {

// A recipient file's bytes in a buffer of their own, left as allocated until the file is read
// into it: a string of that size would be zero-filled first, a pass over the whole size.
struct RecipientBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;

    explicit RecipientBytes(size_t n) : data(std::make_unique_for_overwrite<char[]>(n)), size(n) {}
    explicit RecipientBytes(std::string_view text) : RecipientBytes(text.size()) {
        if (size > 0) text.copy(data.get(), size);
    }
};

// The data rows of a recipient list, every row exactly as wide as the header row: the cells'
// bytes stay in one text (the file's own bytes, quotes taken out in place) and each cell is a
// span of it, so a list of a million cells costs a few allocations, not a million.
class MergeRecords {
public:
    struct Span {
        uint32_t begin, end;
    };
    // One record: its cells as views into the list's text, valid while the list lives unchanged.
    class Row {
    public:
        Row(const MergeRecords* list, size_t first) : list_(list), first_(first) {}
        size_t size() const { return list_->width_; }
        bool empty() const { return list_->width_ == 0; }
        std::string_view operator[](size_t column) const { return list_->cell_at(first_ + column); }
        std::string_view back() const { return (*this)[size() - 1]; }
        class iterator {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = std::string_view;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = std::string_view;
            iterator(const Row* row, size_t column) : row_(row), column_(column) {}
            std::string_view operator*() const { return (*row_)[column_]; }
            iterator& operator++() {
                ++column_;
                return *this;
            }
            bool operator==(const iterator& other) const { return column_ == other.column_; }
            bool operator!=(const iterator& other) const { return column_ != other.column_; }

        private:
            const Row* row_;
            size_t column_;
        };
        iterator begin() const { return {this, 0}; }
        iterator end() const { return {this, size()}; }

    private:
        const MergeRecords* list_;
        size_t first_;
    };

    size_t size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    Row operator[](size_t r) const { return {this, r * width_}; }
    Row back() const { return (*this)[rows_ - 1]; }
    class iterator {
    public:
        iterator(const MergeRecords* list, size_t r) : list_(list), r_(r) {}
        Row operator*() const { return (*list_)[r_]; }
        iterator& operator++() {
            ++r_;
            return *this;
        }
        bool operator!=(const iterator& other) const { return r_ != other.r_; }

    private:
        const MergeRecords* list_;
        size_t r_;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, rows_}; }

    // What merge_load_csv builds: the text, `width` cells a row, the spans row after row.
    MergeRecords(std::unique_ptr<char[]> text, size_t width, std::vector<Span> cells)
        : text_(std::move(text)), cells_(std::move(cells)), width_(width), rows_(width ? cells_.size() / width : 0) {}
    MergeRecords() = default;

private:
    std::string_view cell_at(size_t i) const {
        const Span s = cells_[i];
        return std::string_view(text_.get() + s.begin, s.end - s.begin);
    }
    std::unique_ptr<char[]> text_;
    std::vector<Span> cells_;
    size_t width_ = 0;
    size_t rows_ = 0;
};

struct MergeSource {
    std::string path;                  // the file last loaded, as the chooser gave it
    std::vector<std::string> headers;  // in file order, as written
    MergeRecords records;              // each exactly as long as headers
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

// The whole recipient file at `path`; empty when it cannot be read, is not a regular file, is empty
// or is over kMaxRecipientFileBytes.
std::optional<RecipientBytes> read_recipient_file(const std::string& path);
// Reads CSV bytes into `out`: path, headers, records cut or padded to the header count, every
// record included, current 0 and the columns chosen from the headers. False, with `out` left as
// it was, for fewer than two rows (no header row and recipient), too many cells or more than
// kMaxRecipientFileBytes. The bytes become the list's text.
bool merge_load_csv(RecipientBytes bytes, const std::string& path, MergeSource& out);
// The same over a copy of `bytes`, made only when they are within the size limit.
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
