#include "merge_source.hpp"

#include <algorithm>
#include <array>

#include "text_bytes.hpp"

namespace kestova::writer {

namespace {

// One pass over the bytes: cells and rows as the recipient list needs them. Cells of a record past
// the header count are counted but not kept, so a long row costs no memory.
class CsvRows {
public:
    bool read(std::string_view bytes) {
        static const std::array<bool, 256> special = [] {
            std::array<bool, 256> table{};
            for (const unsigned char c : {',', '"', '\r', '\n'}) table[c] = true;
            return table;
        }();
        const size_t n = bytes.size();
        size_t i = 0;
        while (i < n && !failed_) {
            if (quoted_) {
                const size_t quote = bytes.find('"', i);
                if (quote == std::string_view::npos) {
                    cell_.append(bytes.data() + i, n - i);
                    break;
                }
                cell_.append(bytes.data() + i, quote - i);
                if (quote + 1 < n && bytes[quote + 1] == '"') {
                    cell_.push_back('"');
                    i = quote + 2;
                } else {
                    quoted_ = false;
                    i = quote + 1;
                }
                continue;
            }
            size_t j = i;
            while (j < n && !special[static_cast<unsigned char>(bytes[j])]) ++j;
            cell_.append(bytes.data() + i, j - i);
            if (j >= n) break;
            i = j + 1;
            switch (bytes[j]) {
                case '"':
                    if (cell_.empty()) quoted_ = true;
                    else cell_.push_back('"');
                    break;
                case ',': end_cell(); break;
                case '\n': end_row(); break;
                default: break;  // CR outside quotes
            }
        }
        if (!failed_ && (!cell_.empty() || row_cells_ > 0)) end_row();
        return !failed_ && !records_.empty();
    }

    std::vector<std::string> headers;
    std::vector<MergeRow>& records() { return records_; }

private:
    void end_cell() {
        ++row_cells_;
        if (!have_headers_) {
            if (row_.size() >= kMaxRecipientCells) failed_ = true;
            row_.push_back(std::move(cell_));
        } else if (row_.size() < headers.size()) {
            if (row_.empty()) row_.reserve(headers.size());  // one allocation a record
            row_.push_back(std::move(cell_));
        }
        cell_.clear();
    }
    void end_row() {
        end_cell();
        const bool keep = row_cells_ >= 2 || (!row_.empty() && !row_[0].empty());
        if (keep && !have_headers_) {
            headers = std::move(row_);
            have_headers_ = true;
        } else if (keep) {
            if ((records_.size() + 1) * headers.size() > kMaxRecipientCells) failed_ = true;
            row_.resize(headers.size());
            records_.push_back(std::move(row_));
        }
        row_.clear();
        row_cells_ = 0;
    }

    std::string cell_;
    MergeRow row_;
    size_t row_cells_ = 0;
    bool quoted_ = false;
    bool have_headers_ = false;
    bool failed_ = false;
    std::vector<MergeRow> records_;
};

bool contains(const std::string& haystack, const char* needle) { return haystack.find(needle) != std::string::npos; }

}  // namespace

bool merge_load_csv(std::string_view bytes, const std::string& path, MergeSource& out) {
    if (bytes.size() > 2 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    CsvRows rows;
    if (!rows.read(bytes)) return false;
    MergeSource fresh;
    fresh.path = path;
    fresh.headers = std::move(rows.headers);
    fresh.records = std::move(rows.records());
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
    return merge_field_value(s.records[static_cast<size_t>(r)], column);
}

int32_t merge_next_included(const MergeSource& s, int32_t i) {
    for (int64_t j = std::max<int64_t>(static_cast<int64_t>(i) + 1, 0); j < s.record_count(); ++j)
        if (s.included[static_cast<size_t>(j)]) return static_cast<int32_t>(j);
    return i;
}

std::string merge_record_label(const MergeSource& s, int32_t r) {
    if (r < 0 || r >= s.record_count()) return {};
    const MergeRow& record = s.records[static_cast<size_t>(r)];
    if (record.empty()) return {};
    const int32_t count = static_cast<int32_t>(record.size());
    const int32_t c = merge_column_or_zero(s.name_column, count);
    std::string label = record[static_cast<size_t>(c)];
    for (int32_t k = 0; k < count; ++k)
        if (k != c && !record[static_cast<size_t>(k)].empty()) {
            label += " - " + record[static_cast<size_t>(k)];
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
