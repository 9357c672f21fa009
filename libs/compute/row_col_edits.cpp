// Inserting and deleting rows and columns: moving cells and rewriting the sheet's formulas.
#include "sheet.hpp"

namespace kestova::compute::internal {

kstv_result apply_axis_edit(SheetId id, const AxisEdit& edit) {
    if (edit.count <= 0 || edit.at < 0) return KSTV_ERR_INVALID_ARG;
    SheetPtr s = find_sheet(id);
    if (!s) return KSTV_ERR_INVALID_ARG;
    Sheet& sheet = *s;
    const int64_t limit = edit.is_cols ? kMaxColumns : kMaxRows;
    std::vector<CellKey> recalc, touched;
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
        Sheet::CellMap moved;  // a new arena: the old one goes with the old map
        moved.reserve(sheet.cells.size());
        for (auto& [k, c] : sheet.cells) {
            c.readers.clear();  // every edge is registered again below
            if (c.f) {
                c.f->precedents.clear();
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
            c.f->formula = shift_refs_for_edit(c.f->formula, edit, deleted);
            c.input = "=" + c.f->formula;
            if (deleted) c.f->broken_ref = true;
            if (c.f->broken_ref) {
                c.f->tokens.reset();
                c.f->compiled.clear();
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
    // Other sheets keep their references, which now read whatever moved under them.
    propagate_cross_sheet(id, touched);
    return KSTV_OK;
}

}  // namespace kestova::compute::internal
