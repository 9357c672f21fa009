// Measures, relationships and the model resolver the data-model functions read through.
#include "sheet.hpp"

namespace kestova::compute::internal {

// Keeps measures and table relationships in the shared registry and gives formula functions a way
// to read them. Each change is made under the registry mutex and followed by a recalculation of
// all sheets once the lock is released. Measure names and relationship parts are lower-cased
// before they are stored or looked up, so case does not matter. The resolver's callbacks capture
// nothing and look everything up again on each call.
bool model_is_empty() {
    SheetRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    return reg.tables.size() == 0 && reg.measures.size() == 0 && reg.relationships.empty();
}

void define_measure(const std::string& name, const std::string& expression) {
    if (name.empty()) return;
    {
        // The block ends before recalc_all_sheets because std::mutex is not recursive, and the
        // resolver's callbacks lock it again when a measure or relationship is read.
        std::lock_guard<std::mutex> lock(registry().mutex);
        if (expression.empty()) registry().measures.erase(to_lower(name));
        else registry().measures.put(to_lower(name), expression);
    }
    recalc_all_sheets();
}

void add_relationship(const std::string& ft, const std::string& fc, const std::string& tt, const std::string& tc) {
    if (ft.empty() || fc.empty() || tt.empty() || tc.empty()) return;
    Relationship r{to_lower(ft), to_lower(fc), to_lower(tt), to_lower(tc)};
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        bool replaced = false;
        for (Relationship& e : registry().relationships)
            if (e.from_table == r.from_table && e.from_column == r.from_column) {
                // The from side is the key, so a column points to one target: adding orders.cust
                // to clients.id after orders.cust to people.id overwrites the first entry in
                // place.
                e = r;
                replaced = true;
                break;
            }
        if (!replaced) registry().relationships.push_back(std::move(r));
    }
    recalc_all_sheets();
}

void clear_relationships() {
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        registry().relationships.clear();
    }
    recalc_all_sheets();
}

ModelResolver build_model_resolver() {
    ModelResolver m;
    m.table_rows = [](const std::string& table) -> int32_t {
        TableDef t;
        if (!find_table(table, t)) return -1;
        // Both ends count: rows 5 to 9 give 5. A last row before the first data row gives 0,
        // distinct from the -1 of an unknown table.
        const int64_t n = static_cast<int64_t>(t.last_row) - t.first_data_row + 1;
        return n < 0 ? 0 : static_cast<int32_t>(n);
    };
    m.column_index = [](const std::string& table, const std::string& column) -> int32_t {
        TableDef t;
        if (!find_table(table, t)) return -1;
        const std::string c = to_lower(column);
        // Only the argument is lower-cased, so the stored column names must already be lower case
        // to match.
        for (size_t i = 0; i < t.columns.size(); ++i)
            if (t.columns[i] == c) return static_cast<int32_t>(i);
        return -1;
    };
    m.table_cell = [](const std::string& table, int32_t row, int32_t column) -> Value {
        TableDef t;
        if (!find_table(table, t) || row < 0 || column < 0 || column >= static_cast<int32_t>(t.columns.size()))
            return Value();
        // row counts from 0 at the first data row; the sum is widened to 64 bits so a large row
        // cannot overflow.
        const int64_t r = static_cast<int64_t>(t.first_data_row) + row;
        if (r > t.last_row) return Value();
        SheetPtr s = find_sheet(t.sheet);
        if (!s) return Value();
        return read_cell_value(*s, t.first_col + column, static_cast<int32_t>(r));
    };
    // Relationships are directional: only one from a to b matches, and ca and cb stay unchanged
    // when none does.
    m.related_columns = [](const std::string& a, const std::string& b, std::string& ca, std::string& cb) {
        const std::string la = to_lower(a), lb = to_lower(b);
        std::lock_guard<std::mutex> lock(registry().mutex);
        for (const Relationship& r : registry().relationships)
            if (r.from_table == la && r.to_table == lb) {
                ca = r.from_column;
                cb = r.to_column;
                return true;
            }
        return false;
    };
    m.measure_expression = [](const std::string& name) -> std::string {
        std::lock_guard<std::mutex> lock(registry().mutex);
        const std::string* e = registry().measures.find(to_lower(name));
        // Returns a copy, as the pointer may not be used once the lock is gone. Empty can only
        // mean undefined, since define_measure erases instead of storing an empty expression.
        return e ? *e : std::string();
    };
    return m;
}

}  // namespace kestova::compute::internal
