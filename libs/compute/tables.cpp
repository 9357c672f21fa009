// Tables and structured references.
#include <algorithm>

#include "sheet.hpp"

namespace kestova::compute::internal {

namespace {

// Keeps table definitions in the shared registry under lower-case names, and turns references such
// as Sales[[#Totals],[Qty]] into a sheet and a rectangle of cells. A definition is stored or
// erased under the registry mutex, and the users of the name are refreshed after the lock is
// released. Lookups take the same mutex, so they see a whole definition or none. Column matching
// works because both the stored column keys and the items of a reference are trimmed and
// lower-cased before they are compared.
std::string trimmed_lower(std::string s) {
    trim_spaces(s);
    return to_lower(std::move(s));
}

}  // namespace

// Takes the rows as given, without range checks, and the columns as one comma-separated string. An
// empty string deletes the table. A missing name is ignored, but an unknown sheet is not detected
// here, unlike in define_table_range.
void define_table(SheetId sheet, const std::string& name, int32_t first_col, int32_t header_row,
                  int32_t first_data_row, int32_t last_row, const std::string& headers) {
    if (name.empty()) return;
    const std::string key = to_lower(name);
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        if (headers.empty()) {
            registry().tables.erase(key);
        } else {
            TableDef t;
            t.name = name;
            t.sheet = sheet;
            t.first_col = first_col;
            t.header_row = header_row;
            t.first_data_row = first_data_row;
            t.last_row = last_row;
            size_t start = 0;
            for (;;) {
                // Empty pieces are kept, because a column's place in the list is its offset from
                // first_col: "Qty,,Price" makes three columns, with Price at offset 2.
                const size_t comma = headers.find(',', start);
                std::string piece = headers.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                trim_spaces(piece);
                t.spelling.push_back(piece);
                t.columns.push_back(to_lower(piece));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            registry().tables.put(key, std::move(t));
        }
    }
    // Runs outside the block above, so the registry mutex is already free; it is a plain
    // std::mutex, which one thread must not lock twice.
    refresh_name_users(key, true);
}

// first_row and last_row bound the whole table, header and totals included. With rows 4 to 10, one
// header row and one totals row, the header is row 4, the data rows are 5 to 9 and the totals row
// is 10. False means that nothing was stored.
bool define_table_range(SheetId sheet, const std::string& name, int32_t first_col, int32_t first_row,
                        int32_t last_row, int32_t header_rows, int32_t totals_rows,
                        const std::vector<std::string>& columns) {
    if (!is_valid_name(name)) return false;
    const std::string key = to_lower(name);
    if (columns.empty()) {
        {
            std::lock_guard<std::mutex> lock(registry().mutex);
            registry().tables.erase(key);
        }
        refresh_name_users(key, true);
        return true;
    }
    // Computed in 64 bits so that a large first_col or a long column list cannot overflow before
    // the limit check.
    const int64_t last_col = int64_t{first_col} + static_cast<int64_t>(columns.size()) - 1;
    if (first_col < 0 || first_row < 0 || last_col >= kMaxColumns || last_row >= kMaxRows || last_row < first_row)
        return false;
    if ((header_rows != 0 && header_rows != 1) || (totals_rows != 0 && totals_rows != 1)) return false;
    // Zero data rows are allowed: rows 4 to 5 with header and totals give first_data_row 5 and
    // last_row 4, the empty form that resolve_structured_ref tests for.
    if (int64_t{last_row} - first_row + 1 < header_rows + totals_rows) return false;
    TableDef t;
    t.name = name;
    t.sheet = sheet;
    t.first_col = first_col;
    t.has_header = header_rows == 1;
    t.header_row = t.has_header ? first_row : -1;
    t.first_data_row = first_row + header_rows;
    t.last_row = last_row - totals_rows;
    t.totals_row = totals_rows == 1 ? last_row : -1;
    for (std::string c : columns) {
        // The spelling is stored before trimming, exactly as passed; the lower-cased key below is
        // what references match.
        t.spelling.push_back(c);
        trim_spaces(c);
        t.columns.push_back(to_lower(c));
    }
    {
        SheetRegistry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        // Checked under the same lock as the put, so both act on one state of the registry.
        if (!reg.by_handle.count(sheet)) return false;
        reg.tables.put(key, std::move(t));
    }
    refresh_name_users(key, true);
    return true;
}

// Expects a name already in lower case. The definition is copied out, so the caller holds no
// pointer into the registry once the lock is gone.
bool find_table(const std::string& lower_name, TableDef& out) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    if (TableDef* t = registry().tables.find(lower_name)) {
        out = *t;
        return true;
    }
    return false;
}

// Splits the text at its first "[", finds the table, gathers sections and columns from the
// bracketed items, then picks columns and rows separately. Every failure returns the untouched
// result, whose found flag is not set here.
ResolvedRange resolve_structured_ref(const std::string& text, SheetId sheet, int32_t row) {
    ResolvedRange none;
    const size_t open = text.find('[');
    if (open == std::string::npos || text.back() != ']') return none;
    const std::string table_part = trimmed_lower(text.substr(0, open));
    std::string inner = text.substr(open + 1, text.size() - open - 2);
    trim_spaces(inner);

    SheetRegistry& reg = registry();
    // Held until the return, since table points into the registry's own entries.
    std::lock_guard<std::mutex> lock(reg.mutex);
    const TableDef* table = nullptr;
    if (!table_part.empty()) {
        table = reg.tables.find(table_part);
    } else {
        // [Col] names a column of the table the formula stands in, header to totals row.
        for (const auto& [k, t] : reg.tables.entries)
            if (t.sheet == sheet && row >= t.top_row() && row <= t.bottom_row()) {
                table = &t;
                break;
            }
    }
    if (!table) return none;

    bool this_row = false, all = false;
    bool headers = false, data = false, totals = false;  // the row sections named
    // Both [@Qty] and [@[Unit Price]] pass here; without the "@", the rest is parsed like any
    // other item list.
    if (!inner.empty() && inner[0] == '@') {
        this_row = true;
        inner = inner.substr(1);
        trim_spaces(inner);
    }
    std::vector<std::string> items;
    if (!inner.empty() && inner[0] == '[') {
        size_t i = 0;
        while (i < inner.size()) {
            if (inner[i] == '[') {
                const size_t close = inner.find(']', i + 1);
                if (close == std::string::npos) break;
                items.push_back(inner.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                ++i;  // commas, blanks, ":" and anything else between items
            }
        }
    } else {
        // A plain Table[Qty] is one item. Table[] gives one empty item, which is skipped below and
        // so means all columns of the data rows.
        items.push_back(inner);
    }
    // Every named column counts: [[A]:[C]] spans the columns from A to C.
    int64_t lo_col = -1, hi_col = -1;
    for (const std::string& raw : items) {
        const std::string item = trimmed_lower(raw);
        if (item == "#headers") headers = true;
        else if (item == "#data") data = true;
        else if (item == "#totals") totals = true;
        else if (item == "#all") all = true;
        else if (item == "#this row" || item == "#thisrow") this_row = true;
        else if (item.empty()) continue;
        else {
            auto it = std::find(table->columns.begin(), table->columns.end(), item);
            if (it == table->columns.end()) return none;
            const int64_t pos = it - table->columns.begin();
            // Minimum and maximum make the order irrelevant: [[C]:[A]] gives 0 and 2, just as
            // [[A]:[C]] does.
            lo_col = lo_col < 0 ? pos : std::min(lo_col, pos);
            hi_col = std::max(hi_col, pos);
        }
    }
    ResolvedRange out;
    out.found = true;
    out.sheet = table->sheet;
    if (lo_col >= 0) {
        out.rect.c1 = table->first_col + static_cast<int32_t>(lo_col);
        out.rect.c2 = table->first_col + static_cast<int32_t>(hi_col);
    } else {
        out.rect.c1 = table->first_col;
        out.rect.c2 = table->first_col + static_cast<int32_t>(table->columns.size()) - 1;
    }
    // The row form wins over any section named beside it, and fails when the formula's row is not
    // a data row.
    if (this_row) {
        if (row < table->first_data_row || row > table->last_row) return none;
        out.rect.r1 = out.rect.r2 = row;
    } else if (all) {
        out.rect.r1 = table->top_row();
        out.rect.r2 = table->bottom_row();
    } else {
        if (!headers && !totals) data = true;  // the data rows when no section is named
        // Sections the table lacks, and a header with a totals row but not the data between
        // them, name no block.
        if ((headers && !table->has_header) || (totals && table->totals_row < 0)) return none;
        if (headers && totals && !data) return none;
        // Empty data fails only when asked for alone. With header 4, first_data_row 5, last_row 4
        // and totals 5, headers with data still gives row 4, and data with totals gives row 5.
        if (data && table->first_data_row > table->last_row && !headers && !totals) return none;
        // The top comes from the first section named and the bottom from the last. With header 4,
        // data 5 to 9 and totals 10, headers with data gives 4 to 9, and data with totals gives 5
        // to 10.
        out.rect.r1 = headers ? table->header_row : data ? table->first_data_row : table->totals_row;
        out.rect.r2 = totals ? table->totals_row : data ? table->last_row : table->header_row;
        if (out.rect.r1 > out.rect.r2) std::swap(out.rect.r1, out.rect.r2);
    }
    if (out.rect.c1 > out.rect.c2) std::swap(out.rect.c1, out.rect.c2);
    return out;
}

}  // namespace kestova::compute::internal
