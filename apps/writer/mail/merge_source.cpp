#include "merge_source.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "text_bytes.hpp"

namespace kestova::writer {

namespace {

// The first byte of [at, end) that is a comma, a quote, CR or LF; `end` when there is none.
const char* next_csv_special(const char* at, const char* end) {
    static const std::array<bool, 256> special = [] {
        std::array<bool, 256> table{};
        for (const unsigned char c : {',', '"', '\r', '\n'}) table[c] = true;
        return table;
    }();
    while (at < end && !special[static_cast<unsigned char>(*at)]) ++at;
    return at;
}

// One pass over the list's text, taking the quotes out in place: a cell's bytes are moved left
// only when quotes came before them in the cell, so most cells stay where they are. Cells of a
// record past the header count are counted but not kept, so a long row costs no memory.
class CsvRows {
public:
    explicit CsvRows(std::string& text) : text_(text) {}

    bool read(size_t from) {
        char* const data = text_.data();
        const size_t n = text_.size();
        size_t i = from;
        w_ = cell_start_ = from;
        while (i < n && !failed_) {
            if (quoted_) {
                size_t quote = i;  // cells are short: a loop costs less than a call
                while (quote < n && data[quote] != '"') ++quote;
                keep(data, i, quote - i);
                if (quote == n) break;
                if (quote + 1 < n && data[quote + 1] == '"') {
                    keep(data, quote, 1);
                    i = quote + 2;
                } else {
                    quoted_ = false;
                    i = quote + 1;
                }
                continue;
            }
            const auto j = static_cast<size_t>(next_csv_special(data + i, data + n) - data);
            keep(data, i, j - i);
            if (j >= n) break;
            i = j + 1;
            switch (data[j]) {
                case '"':
                    if (w_ == cell_start_) {
                        quoted_ = true;
                        w_ = cell_start_ = i;  // the cell begins after its quote
                    } else {
                        keep(data, j, 1);
                    }
                    break;
                case ',': end_cell(i); break;
                case '\n': end_row(i); break;
                default: break;  // CR outside quotes
            }
        }
        if (!failed_ && (w_ > cell_start_ || row_cells_ > 0)) end_row(n);
        return !failed_ && rows_ > 0;
    }

    std::vector<std::string> headers;
    std::vector<MergeRecords::Span>& cells() { return cells_; }

private:
    // Bytes [at, at + length) of the text belong to the cell being read.
    void keep(char* data, size_t at, size_t length) {
        if (w_ != at) {
            if (length <= 16) {
                for (size_t k = 0; k < length; ++k) data[w_ + k] = data[at + k];  // w_ < at: left to right is safe
            } else {
                std::memmove(data + w_, data + at, length);
            }
        }
        w_ += length;
    }
    // Ends the cell; the next one starts at `next`.
    void end_cell(size_t next) {
        if (row_cells_ == 0) first_empty_ = w_ == cell_start_;
        ++row_cells_;
        if (!have_headers_) {
            if (header_row_.size() >= kMaxRecipientCells) failed_ = true;
            else header_row_.emplace_back(text_.data() + cell_start_, w_ - cell_start_);
        } else if (row_kept_ < headers.size()) {
            if (cells_.capacity() == 0) reserve_cells(next);
            cells_.push_back({static_cast<uint32_t>(cell_start_), static_cast<uint32_t>(w_)});
            ++row_kept_;
        }
        w_ = cell_start_ = next;
    }
    void end_row(size_t next) {
        end_cell(next);
        const bool keep_row = row_cells_ >= 2 || !first_empty_;
        if (!have_headers_) {
            if (keep_row) {
                headers = std::move(header_row_);
                have_headers_ = true;
            }
            header_row_.clear();
        } else if (keep_row) {
            if ((rows_ + 1) * headers.size() > kMaxRecipientCells) failed_ = true;
            for (; row_kept_ < headers.size(); ++row_kept_) cells_.push_back({0, 0});
            ++rows_;
        } else {
            cells_.resize(cells_.size() - row_kept_);  // a blank line
        }
        row_cells_ = row_kept_ = 0;
    }

    // Room for a cell per 8 bytes after `from`, within the cell limit, so that a typical list's
    // cells are allocated once.
    void reserve_cells(size_t from) {
        cells_.reserve(std::min((text_.size() - from) / 8 + headers.size(), kMaxRecipientCells + headers.size()));
    }

    std::string& text_;
    size_t w_ = 0, cell_start_ = 0;
    std::vector<std::string> header_row_;
    std::vector<MergeRecords::Span> cells_;
    size_t row_cells_ = 0, row_kept_ = 0, rows_ = 0;
    bool first_empty_ = false;
    bool quoted_ = false;
    bool have_headers_ = false;
    bool failed_ = false;
};

bool contains(const std::string& haystack, const char* needle) { return haystack.find(needle) != std::string::npos; }

}  // namespace

bool merge_load_csv(std::string_view bytes, const std::string& path, MergeSource& out) {
    if (bytes.size() > kMaxRecipientFileBytes) return false;
    return merge_load_csv(std::string(bytes), path, out);
}

bool merge_load_csv(std::string&& bytes, const std::string& path, MergeSource& out) {
    if (bytes.size() > kMaxRecipientFileBytes) return false;
    const size_t from = bytes.size() > 2 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::string text = std::move(bytes);
    CsvRows rows(text);
    if (!rows.read(from)) return false;
    MergeSource fresh;
    fresh.path = path;
    fresh.headers = std::move(rows.headers);
    const size_t width = fresh.headers.size();
    fresh.records = MergeRecords(std::move(text), width, std::move(rows.cells()));
    fresh.included.assign(fresh.records.size(), true);
    choose_merge_columns(fresh);
    for (size_t c = 0; c < fresh.headers.size(); ++c)
        fresh.header_index.emplace(text_bytes::to_lower_copy(fresh.headers[c]), static_cast<int32_t>(c));
    out = std::move(fresh);
    return true;
}

void choose_merge_columns(MergeSource& s) {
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
    for (int64_t j = std::max<int64_t>(static_cast<int64_t>(i) + 1, 0); j < s.record_count(); ++j)
        if (s.included[static_cast<size_t>(j)]) return static_cast<int32_t>(j);
    return i;
}

std::string merge_record_label(const MergeSource& s, int32_t r) {
    if (r < 0 || r >= s.record_count()) return {};
    const MergeRecords::Row record = s.records[static_cast<size_t>(r)];
    if (record.empty()) return {};
    const int32_t count = static_cast<int32_t>(record.size());
    const int32_t c = merge_column_or_zero(s.name_column, count);
    std::string label(record[static_cast<size_t>(c)]);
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
