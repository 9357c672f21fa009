// Dynamic-array spills: writing an array result beside its anchor, and taking it back.
#include "sheet.hpp"

namespace kestova::compute::internal {

void reset_to_empty_member(Sheet& sheet, CellKey k, Cell& c) {
    sheet.value_changed(k);
    sheet.note_kind_change(k, c.kind, 0);
    c.kind = 0;
    c.number = 0;
    c.text.clear();
    c.has_error = false;
    c.is_spill_member = false;
    c.spill_anchor = 0;
    c.spill_is_text = false;
}

bool place_spill(Sheet& sheet, CellKey anchor_key, Cell& anchor, const ArrayData& array,
                 std::vector<CellKey>* follow_ups) {
    const int64_t col0 = key_col(anchor_key), row0 = key_row(anchor_key);
    // The whole target must lie on the grid and be free before anything is written.
    if (col0 + array.cols > kMaxColumns || row0 + array.rows > kMaxRows) return false;
    if (static_cast<int64_t>(array.rows) * array.cols > kMaxRangeCells) return false;
    for (int32_t i = 0; i < array.rows; ++i)
        for (int32_t j = 0; j < array.cols; ++j) {
            if (i == 0 && j == 0) continue;
            auto it = sheet.cells.find(cell_key(col0 + j, row0 + i));
            if (it == sheet.cells.end()) continue;
            const Cell& t = it->second;
            if (t.is_spill_member && t.spill_anchor == anchor_key) continue;
            if (!t.is_blank()) return false;
        }
    std::vector<CellKey>& members = anchor.f->spill_members;
    members.reserve(static_cast<size_t>(array.rows) * array.cols);
    for (int32_t i = 0; i < array.rows; ++i)
        for (int32_t j = 0; j < array.cols; ++j) {
            if (i == 0 && j == 0) continue;
            const CellKey k = cell_key(col0 + j, row0 + i);
            Cell& t = sheet.cell(k);
            sheet.value_changed(k);
            const int32_t old_kind = t.kind;
            t.is_spill_member = true;
            t.spill_anchor = anchor_key;
            t.has_error = false;
            t.input.clear();
            t.f.reset();
            const Value& el = array.at(i, j);
            const Value& v = el.is_array() ? el.scalar() : el;
            if (v.is_error()) {
                t.kind = 4;
                t.has_error = true;
                t.text = v.str;
                t.spill_is_text = true;
                t.number = 0;
            } else if (v.is_text()) {
                t.kind = 2;
                t.text = v.str;
                t.spill_is_text = true;
                t.number = 0;
            } else {
                double x = 0;
                if (v.is_number()) x = v.num;
                else if (!v.is_empty() && !to_number(v, x)) x = 0;
                t.kind = 1;
                t.number = x;
                t.text.clear();
                t.spill_is_text = false;
            }
            sheet.note_kind_change(k, old_kind, t.kind);
            members.push_back(k);
            if (follow_ups) follow_ups->push_back(k);
        }
    return true;
}

void clear_spill(Sheet& sheet, Cell& anchor, std::vector<CellKey>* follow_ups) {
    if (!anchor.f) return;
    for (CellKey k : anchor.f->spill_members) {
        auto it = sheet.cells.find(k);
        if (it == sheet.cells.end() || !it->second.is_spill_member) continue;
        reset_to_empty_member(sheet, k, it->second);
        if (follow_ups) follow_ups->push_back(k);
    }
    anchor.f->spill_members.clear();
    anchor.f->spill_members.shrink_to_fit();
}

}  // namespace kestova::compute::internal
