// Dynamic-array spills: an anchor's array kept as one area beside it, and taken back.
#include <algorithm>

#include "sheet.hpp"

namespace kestova::compute::internal {

namespace {

// True when no stored cell of the area but the anchor holds anything and no other area meets it.
bool area_is_free(const Sheet& sheet, const SpillArea& area) {
    std::vector<const SpillArea*> others;
    sheet.spills.meeting(area.c1, area.r1, area.c2, area.r2, others);
    // Another area's members hold something, but for one the new anchor itself was typed over.
    for (const SpillArea* o : others) {
        if (o->anchor == area.anchor) continue;
        const bool anchor_only = std::max(o->c1, area.c1) == std::min(o->c2, area.c2) &&
                                 std::max(o->r1, area.r1) == std::min(o->r2, area.r2) &&
                                 o->contains(area.c1, area.r1);
        if (!anchor_only) return false;
    }
    // Whichever is smaller: the area's cells looked up, or the sheet's cells walked.
    if (area.cell_count() <= static_cast<int64_t>(sheet.cells.size())) {
        for (int32_t r = area.r1; r <= area.r2; ++r)
            for (int32_t c = area.c1; c <= area.c2; ++c) {
                const CellKey k = cell_key(c, r);
                if (k == area.anchor) continue;
                auto it = sheet.cells.find(k);
                if (it != sheet.cells.end() && !it->second.is_blank()) return false;
            }
        return true;
    }
    for (const auto& [k, c] : sheet.cells)
        if (k != area.anchor && !c.is_blank() && area.contains(key_col(k), key_row(k))) return false;
    return true;
}

// A result of numbers only (logicals and empty elements spill as numbers) keeps eight bytes an
// element, shared with a compact result; anything else keeps the array as evaluated.
void keep_result(SpillArea& area, const std::shared_ptr<const ArrayData>& array) {
    const ArrayData& a = *array;
    if (a.is_compact()) {
        area.array = array;
        return;
    }
    if (a.element_count() == a.values.size()) {
        bool numbers = true;
        for (const Value& el : a.values) {
            const Value& v = el.is_array() ? el.scalar() : el;
            if (!v.is_number() && !v.is_empty()) {
                numbers = false;
                break;
            }
        }
        if (numbers) {
            area.numbers.reserve(a.values.size());
            for (const Value& el : a.values) {
                const Value& v = el.is_array() ? el.scalar() : el;
                area.numbers.push_back(v.is_number() ? v.num : 0.0);
            }
            return;
        }
    }
    area.array = array;
}

// True when a stored cell holding something hides the element at k: typed over, it is no
// longer a member.
bool hidden(const Sheet& sheet, CellKey k) {
    auto it = sheet.cells.find(k);
    return it != sheet.cells.end() && !it->second.is_blank();
}

// A member of the area meeting the rectangle, the first in row order (the anchor and hidden
// elements skipped); false when there is none.
bool member_meeting(const Sheet& sheet, const SpillArea& area, const Rect& rect, CellKey& out) {
    const int32_t c1 = std::max(area.c1, rect.c1), c2 = std::min(area.c2, rect.c2);
    const int32_t r1 = std::max(area.r1, rect.r1), r2 = std::min(area.r2, rect.r2);
    for (int32_t r = r1; r <= r2; ++r)
        for (int32_t c = c1; c <= c2; ++c) {
            const CellKey k = cell_key(c, r);
            if (k == area.anchor || hidden(sheet, k)) continue;
            out = k;
            return true;
        }
    return false;
}

Rect rect_of(const SpillArea& a) { return Rect{a.c1, a.r1, a.c2, a.r2}; }

void area_columns_changed(Sheet& sheet, const SpillArea& area) {
    if (sheet.column_numbers.empty()) return;
    for (int32_t c = area.c1; c <= area.c2; ++c) sheet.value_changed(cell_key(c, area.r1));
}

}  // namespace

void area_follow_ups(const Sheet& sheet, const SpillArea& area, std::vector<CellKey>& out) {
    const size_t start = out.size();
    const auto cells = static_cast<size_t>(area.cell_count());
    auto member = [&](CellKey k) {
        return k != area.anchor && area.contains(key_col(k), key_row(k)) && !hidden(sheet, k);
    };
    if (sheet.cells.size() < cells) {
        for (const auto& [k, c] : sheet.cells)
            if (!c.readers.empty() && member(k)) out.push_back(k);
    } else {
        for (int32_t r = area.r1; r <= area.r2; ++r)
            for (int32_t c = area.c1; c <= area.c2; ++c) {
                auto it = sheet.cells.find(cell_key(c, r));
                if (it != sheet.cells.end() && !it->second.readers.empty() && member(it->first)) out.push_back(it->first);
            }
    }
    CellKey k = 0;
    for (const auto& [rect, readers] : sheet.range_dependents)
        if (!readers.empty() && member_meeting(sheet, area, rect, k)) out.push_back(k);
    {
        SheetRegistry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        if (reg.cross_sheet_dependents.size() < cells) {
            for (const auto& [source, readers] : reg.cross_sheet_dependents)
                if (source.sheet == sheet.id && !readers.empty() && member(source.key)) out.push_back(source.key);
        } else if (!reg.cross_sheet_dependents.empty()) {
            for (int32_t r = area.r1; r <= area.r2; ++r)
                for (int32_t c = area.c1; c <= area.c2; ++c) {
                    const CellKey key = cell_key(c, r);
                    auto it = reg.cross_sheet_dependents.find(SheetCell{sheet.id, key});
                    if (it != reg.cross_sheet_dependents.end() && !it->second.empty() && member(key))
                        out.push_back(key);
                }
        }
        for (const CrossRangeEdge& e : reg.cross_range_dependents)
            if (e.precedent_sheet == sheet.id && member_meeting(sheet, area, e.rect, k)) out.push_back(k);
    }
    auto row_order = [](CellKey a, CellKey b) {
        return key_row(a) != key_row(b) ? key_row(a) < key_row(b) : key_col(a) < key_col(b);
    };
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), row_order);
    out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(start), out.end()), out.end());
}

bool place_spill(Sheet& sheet, CellKey anchor_key, Cell& anchor, const std::shared_ptr<const ArrayData>& array,
                 std::vector<CellKey>* follow_ups) {
    const int64_t col0 = key_col(anchor_key), row0 = key_row(anchor_key);
    // The whole target must lie on the grid and be free before anything is written.
    if (col0 + array->cols > kMaxColumns || row0 + array->rows > kMaxRows) return false;
    if (static_cast<int64_t>(array->rows) * array->cols > kMaxRangeCells) return false;
    SpillArea area;
    area.anchor = anchor_key;
    area.c1 = static_cast<int32_t>(col0);
    area.r1 = static_cast<int32_t>(row0);
    area.c2 = static_cast<int32_t>(col0 + array->cols - 1);
    area.r2 = static_cast<int32_t>(row0 + array->rows - 1);
    if (!area_is_free(sheet, area)) return false;
    keep_result(area, array);
    // A compiled formula or a kept plan may hold a cell the new area now covers: they are made
    // again, unless the anchor has only put back the area it has just taken.
    const Sheet::LastCleared& last = sheet.last_cleared;
    if (!(last.valid && last.anchor == anchor_key && last.rect == rect_of(area))) ++sheet.graph_epoch;
    sheet.last_cleared.valid = false;
    sheet.spills.add(std::move(area));
    const SpillArea& placed = *sheet.spills.of_anchor(anchor_key);
    anchor.f->spilling = true;
    area_columns_changed(sheet, placed);
    if (sheet.used.valid) {
        // Every member holds something; none of the area's stored cells did.
        sheet.used.count += static_cast<int32_t>(placed.cell_count() - 1);
        sheet.used.max_col = std::max(sheet.used.max_col, placed.c2);
        sheet.used.max_row = std::max(sheet.used.max_row, placed.r2);
    }
    if (follow_ups) area_follow_ups(sheet, placed, *follow_ups);
    return true;
}

void clear_spill(Sheet& sheet, CellKey anchor_key, Cell& anchor, std::vector<CellKey>* follow_ups) {
    if (!anchor.f || !anchor.f->spilling) return;
    anchor.f->spilling = false;
    const SpillArea* area = sheet.spills.of_anchor(anchor_key);
    if (!area) return;
    if (follow_ups) area_follow_ups(sheet, *area, *follow_ups);
    area_columns_changed(sheet, *area);
    if (sheet.used.valid) {
        sheet.used.count -= static_cast<int32_t>(area->cell_count() - 1);
        // The edge may have moved inwards: count again when asked.
        if (area->c2 >= sheet.used.max_col || area->r2 >= sheet.used.max_row) sheet.used.valid = false;
    }
    sheet.last_cleared = Sheet::LastCleared{true, anchor_key, rect_of(*area)};
    sheet.spills.remove(anchor_key);
}

void spill_member_cell(const SpillArea& area, int32_t col, int32_t row, const Cell* stored, Cell& out) {
    const SpillElement e = area.element(col, row);
    out.kind = e.kind;
    out.has_error = e.kind == 4;
    out.is_spill_member = true;
    out.spill_is_text = e.kind != 1;
    out.number = e.kind == 1 ? e.number : 0;
    if (e.text) out.text = *e.text;
    else out.text.clear();
    out.num_fmt = stored ? stored->num_fmt : nullptr;
}

const Cell* cell_view(const Sheet& sheet, CellKey k, Cell& scratch) {
    auto it = sheet.cells.find(k);
    const Cell* stored = it == sheet.cells.end() ? nullptr : &it->second;
    if (sheet.spills.empty() || (stored && !stored->is_blank())) return stored;
    const SpillArea* area = sheet.spills.member_at(key_col(k), key_row(k));
    if (!area) return stored;
    spill_member_cell(*area, key_col(k), key_row(k), stored, scratch);
    return &scratch;
}

}  // namespace kestova::compute::internal
