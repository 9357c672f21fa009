// Inserting and deleting rows and columns: moving cells, rewriting the formulas that read the
// sheet (its own and other sheets'), and moving what else names its cells: defined names, tables,
// conditional-format rules and validations.
#include <algorithm>

#include "sheet.hpp"

namespace kestova::compute::internal {

namespace {

// The span rule of an edit on first..last: an insertion inside stretches it, one at or before its
// first index moves it; a deletion keeps the surviving part. False when nothing survives.
bool shift_span(int32_t& first, int32_t& last, const AxisEdit& e) {
    const int64_t at = e.at, end = int64_t{e.at} + e.count;
    int64_t l = first, h = last;
    if (e.is_delete) {
        l = l < at ? l : (l < end ? at : l - e.count);
        h = h < at ? h : (h < end ? at - 1 : h - e.count);
        if (l > h) return false;
    } else {
        if (l >= at) l += e.count;
        if (h >= at) h += e.count;
    }
    const int64_t limit = e.is_cols ? kMaxColumns : kMaxRows;
    if (l >= limit) return false;
    first = static_cast<int32_t>(l);
    last = static_cast<int32_t>(std::min<int64_t>(h, limit - 1));
    return true;
}

// A column name of the table that it does not hold yet: Column1, Column2 ...
std::string new_column_name(const TableDef& t) {
    for (int64_t n = 1;; ++n) {
        const std::string name = "Column" + std::to_string(n);
        if (std::find(t.columns.begin(), t.columns.end(), to_lower(name)) == t.columns.end()) return name;
    }
}

// The table after an edit of its sheet; false when nothing of it is left.
bool shift_table(TableDef& t, const AxisEdit& e) {
    if (e.is_cols) {
        const int64_t at = e.at, end = int64_t{e.at} + e.count;
        const int64_t first = t.first_col, last = first + static_cast<int64_t>(t.columns.size()) - 1;
        if (!e.is_delete) {
            if (at <= first) {
                t.first_col += e.count;
            } else if (at <= last) {  // between its columns: the table takes the new ones in
                const auto pos = static_cast<std::ptrdiff_t>(at - first);
                for (int32_t i = 0; i < e.count; ++i) {
                    const std::string name = new_column_name(t);
                    t.spelling.insert(t.spelling.begin() + pos + i, name);
                    t.columns.insert(t.columns.begin() + pos + i, to_lower(name));
                }
            }
            return int64_t{t.first_col} + static_cast<int64_t>(t.columns.size()) <= kMaxColumns;
        }
        const int64_t gone_first = std::max(first, at), gone_last = std::min(last, end - 1);
        if (gone_first <= gone_last) {
            const auto from = static_cast<std::ptrdiff_t>(gone_first - first);
            const auto to = static_cast<std::ptrdiff_t>(gone_last - first + 1);
            t.spelling.erase(t.spelling.begin() + from, t.spelling.begin() + to);
            t.columns.erase(t.columns.begin() + from, t.columns.begin() + to);
        }
        if (t.columns.empty()) return false;
        t.first_col = static_cast<int32_t>(first < at ? first : (first < end ? at : first - e.count));
        return true;
    }
    const int64_t header = t.has_header ? shift_index(t.header_row, e) : -1;
    const int64_t totals = t.totals_row >= 0 ? shift_index(t.totals_row, e) : -1;
    int32_t first = t.first_data_row, last = t.last_row;
    if (!e.is_delete) {
        // Rows put right under the header or right above the totals row join the data.
        if (first >= e.at && !(t.has_header && t.header_row < e.at)) first += e.count;
        if (last >= e.at || (t.totals_row >= 0 && t.totals_row == e.at)) last += e.count;
    } else if (!shift_span(first, last, e)) {
        return false;
    }
    if (header >= kMaxRows || totals >= kMaxRows || last >= kMaxRows) return false;
    t.has_header = header >= 0;
    t.header_row = static_cast<int32_t>(header);
    t.totals_row = static_cast<int32_t>(totals);
    t.first_data_row = first;
    t.last_row = last;
    return true;
}

// Names and tables of the edited sheet, and the names whose definitions read it; their keys when
// anything changed, for their users to be registered again. Caller holds the registry mutex.
void shift_names_and_tables(SheetId id, const std::string& sheet_name, const AxisEdit& e,
                            std::vector<std::string>& names, std::vector<std::string>& tables) {
    SheetRegistry& reg = registry();
    for (auto& [key, n] : reg.names.entries) {
        if (n.is_block()) {
            if (n.sheet != id) continue;
            Rect r = n.rect;
            const bool kept = e.is_cols ? shift_span(r.c1, r.c2, e) : shift_span(r.r1, r.r2, e);
            if (!kept) n.definition = "#REF!";  // what it named is gone
            else n.rect = r;
        } else if (!sheet_name.empty()) {
            bool deleted = false;
            std::string moved = shift_refs_into_sheet(n.definition, sheet_name, e, deleted);
            if (moved == n.definition) continue;
            n.definition = std::move(moved);
        } else {
            continue;
        }
        names.push_back(to_lower(n.spelling));
    }
    std::vector<std::string> gone;
    for (auto& [key, t] : reg.tables.entries) {
        if (t.sheet != id) continue;
        if (!shift_table(t, e)) gone.push_back(key);
        tables.push_back(key);
    }
    for (const std::string& key : gone) reg.tables.erase(key);
}

// The sheet's conditional-format rules and validations move with its cells.
void shift_rules(Sheet& sheet, const AxisEdit& e) {
    sheet.cf_rules.erase(std::remove_if(sheet.cf_rules.begin(), sheet.cf_rules.end(),
                                        [&](CfRule& rule) {
                                            Rect& b = rule.block;
                                            return e.is_cols ? !shift_span(b.c1, b.c2, e) : !shift_span(b.r1, b.r2, e);
                                        }),
                         sheet.cf_rules.end());
    if (sheet.validations.empty()) return;
    std::unordered_map<CellKey, CellValidation> moved;
    const int64_t limit = e.is_cols ? kMaxColumns : kMaxRows;
    for (auto& [k, v] : sheet.validations) {
        const int64_t to = shift_index(e.is_cols ? key_col(k) : key_row(k), e);
        if (to < 0 || to >= limit) continue;
        moved.emplace(e.is_cols ? cell_key(to, key_row(k)) : cell_key(key_col(k), to), std::move(v));
    }
    sheet.validations = std::move(moved);
}

// Formulas of the other sheets that write this sheet's name: their references into it move, and
// they are registered and evaluated again. Takes each sheet's mutex in turn.
void shift_readers_on_other_sheets(SheetId id, const std::string& sheet_name, const AxisEdit& e) {
    if (sheet_name.empty()) return;
    const std::string lower = to_lower(sheet_name);
    for (const SheetPtr& other : all_sheets()) {
        if (other->id == id) continue;
        std::vector<CellKey> changed;
        {
            std::lock_guard<std::mutex> lock(other->mutex);
            std::vector<CellKey> rewritten;
            for (auto& [k, c] : other->cells) {
                if (!c.is_formula() || !c.f->links) continue;
                const auto& used = c.f->links->sheets_used;
                if (std::find(used.begin(), used.end(), lower) == used.end()) continue;
                bool deleted = false;
                const std::string formula(c.formula_text());
                std::string moved = shift_refs_into_sheet(formula, sheet_name, e, deleted);
                if (moved == formula) continue;
                c.input = "=" + moved;
                rewritten.push_back(k);
            }
            for (CellKey k : rewritten) register_dependencies(*other, k, other->cells[k]);
            for (CellKey k : rewritten) recalc_from(*other, k, &changed);
        }
        propagate_cross_sheet(other->id, changed);
    }
}

}  // namespace

kstv_result apply_axis_edit(SheetId id, const AxisEdit& edit) {
    if (edit.count <= 0 || edit.at < 0) return KSTV_ERR_INVALID_ARG;
    SheetPtr s = find_sheet(id);
    if (!s) return KSTV_ERR_INVALID_ARG;
    Sheet& sheet = *s;
    const int64_t limit = edit.is_cols ? kMaxColumns : kMaxRows;
    std::string sheet_name;
    {
        SheetRegistry& reg = registry();
        std::lock_guard<std::mutex> rlock(reg.mutex);
        const auto it = reg.name_of.find(id);
        if (it != reg.name_of.end()) sheet_name = it->second;
    }
    std::vector<CellKey> recalc, touched;
    std::vector<std::string> names, tables;
    {
        std::lock_guard<std::mutex> lock(sheet.mutex);
        auto coord_of = [&](CellKey k) -> int64_t { return edit.is_cols ? key_col(k) : key_row(k); };
        if (!edit.is_delete) {
            // Nothing that holds content may be pushed off the grid.
            for (const auto& [k, c] : sheet.cells) {
                if (c.is_blank()) continue;
                if (shift_index(coord_of(k), edit) >= limit) return KSTV_ERR_INVALID_ARG;
            }
        }
        sheet.raise_data_revision();
        // Every spill is taken back (its anchor spills again where it lands); what other sheets
        // read of the areas hears of it.
        sheet.spills.for_each([&](const SpillArea& area) { area_follow_ups(sheet, area, touched); });
        sheet.spills.clear();
        sheet.last_cleared.valid = false;
        for (auto& [k, c] : sheet.cells)
            if (c.f) c.f->spilling = false;
        {
            SheetRegistry& reg = registry();
            std::lock_guard<std::mutex> rlock(reg.mutex);
            for (auto e = reg.cross_sheet_dependents.begin(); e != reg.cross_sheet_dependents.end();) {
                for (auto d = e->second.begin(); d != e->second.end();) {
                    if (d->sheet == id) d = e->second.erase(d);
                    else ++d;
                }
                if (e->second.empty()) e = reg.cross_sheet_dependents.erase(e);
                else ++e;
            }
            auto& ranges = reg.cross_range_dependents;
            for (size_t i = 0; i < ranges.size();) {
                if (ranges[i].dependent.sheet == id) {
                    ranges[i] = ranges.back();
                    ranges.pop_back();
                } else {
                    ++i;
                }
            }
        }
        sheet.range_dependents.clear();
        shift_rules(sheet, edit);
        {
            // Before the formulas are registered again: they read names and tables where they are now.
            std::lock_guard<std::mutex> rlock(registry().mutex);
            shift_names_and_tables(id, sheet_name, edit, names, tables);
        }
        Sheet::CellMap moved;  // a new arena: the old one goes with the old map
        moved.reserve(sheet.cells.size());
        for (auto& [k, c] : sheet.cells) {
            c.readers.clear();  // every edge is registered again below
            if (c.f) {
                c.f->drop_reads();  // registered again below, with a new program
                if (FormulaState::Links* l = c.f->links.get()) {
                    l->range_precedents.clear();
                    l->cross_precedents.clear();
                    l->cross_ranges.clear();
                    l->names_used.clear();
                }
            }
            const int64_t to = shift_index(coord_of(k), edit);
            if (to < 0 || to >= limit) {
                touched.push_back(k);
                continue;
            }
            const CellKey nk = edit.is_cols ? cell_key(to, key_row(k)) : cell_key(key_col(k), to);
            if (nk != k) {
                touched.push_back(k);
                touched.push_back(nk);
            }
            moved.emplace(nk, std::move(c));
        }
        sheet.cells = std::move(moved);
        sheet.used.valid = false;
        ++sheet.cells_generation;
        ++sheet.graph_epoch;
        ++sheet.program_epoch;
        sheet.keys_dirty = true;
        sheet.volatile_cells.clear();
        for (auto& [k, c] : sheet.cells)
            if (c.is_formula() && c.f->is_volatile) sheet.volatile_cells.insert(k);
        for (auto& [k, c] : sheet.cells) {
            if (!c.is_formula()) continue;
            bool deleted = false;
            c.input = "=" + shift_refs_for_edit(std::string(c.formula_text()), edit, deleted, sheet_name);
            if (deleted) c.f->broken_ref = true;
            if (c.f->broken_ref) {
                c.f->tokens.reset();
                c.f->drop_reads();
                c.f->is_volatile = false;
                c.has_error = true;
                c.number = 0;
                c.result_is_text = false;
                c.result_is_bool = false;
                c.text = "#REF!";
                sheet.volatile_cells.erase(k);
                continue;
            }
            register_dependencies(sheet, k, c);
            recalc.push_back(k);
        }
        std::vector<CellKey> changed;
        for (CellKey k : recalc) recalc_from(sheet, k, &changed);
        touched.insert(touched.end(), changed.begin(), changed.end());
    }
    propagate_cross_sheet(id, touched);
    shift_readers_on_other_sheets(id, sheet_name, edit);
    for (const std::string& n : names) refresh_name_users(n, false);
    for (const std::string& t : tables) refresh_name_users(t, true);
    return KSTV_OK;
}

}  // namespace kestova::compute::internal
