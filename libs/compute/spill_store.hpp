// The spilled areas of a sheet: each anchor's result kept once, with the rectangle it covers, so
// that a spill of a million elements costs its array and an entry, not a cell per element.
//
// Areas overlap at most in one cell: a spill is refused where any cell of its target holds
// something, and the members of another spill do, but for a formula typed over a member, whose
// area may be placed before the other anchor is evaluated again. A stored cell that holds
// something inside an area (typed there) hides the element under it. Used under the sheet's
// mutex only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "value.hpp"

namespace kestova::compute::internal {

// One spilled element as its member cell shows it: a number, a text or an error text.
struct SpillElement {
    int8_t kind = 1;  // 1 number, 2 text, 4 error
    double number = 0;
    const std::string* text = nullptr;  // texts and errors
};

struct SpillArea {
    int64_t anchor = 0;  // the cell key of the anchor, the area's top-left cell
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // The result as evaluated (compact when it was made so), or, when every element is a number,
    // only the numbers (row-major).
    std::shared_ptr<const ArrayData> array;
    std::vector<double> numbers;

    int64_t cell_count() const { return (static_cast<int64_t>(c2) - c1 + 1) * (static_cast<int64_t>(r2) - r1 + 1); }
    bool contains(int32_t col, int32_t row) const { return col >= c1 && col <= c2 && row >= r1 && row <= r2; }
    bool meets(int32_t rc1, int32_t rr1, int32_t rc2, int32_t rr2) const {
        return c1 <= rc2 && rc1 <= c2 && r1 <= rr2 && rr1 <= r2;
    }
    // The element at (col, row) of the area, as place_spill has always written members: an
    // element array shows its first element, a logical or an empty element its number, anything
    // else not a number, text or error 0.
    SpillElement element(int32_t col, int32_t row) const {
        const int64_t i = static_cast<int64_t>(row - r1) * (c2 - c1 + 1) + (col - c1);
        SpillElement e;
        if (!array || array->is_compact()) {
            e.number = (array ? array->numbers : numbers)[static_cast<size_t>(i)];
            return e;
        }
        const Value& el = array->at(static_cast<size_t>(i));
        const Value& v = el.is_array() ? el.scalar() : el;
        if (v.is_error()) {
            e.kind = 4;
            e.text = &v.str;
        } else if (v.is_text()) {
            e.kind = 2;
            e.text = &v.str;
        } else {
            double x = 0;
            if (v.is_number()) x = v.num;
            else if (!v.is_empty() && !to_number(v, x)) x = 0;
            e.number = x;
        }
        return e;
    }
};

class SpillStore {
public:
    bool empty() const { return areas_.empty(); }
    size_t size() const { return areas_.size(); }

    const SpillArea* of_anchor(int64_t anchor) const {
        auto it = areas_.find(anchor);
        return it == areas_.end() ? nullptr : &it->second;
    }
    // The area covering (col, row), its anchor included, or null.
    const SpillArea* at(int32_t col, int32_t row) const {
        if (areas_.empty()) return nullptr;
        auto column = columns_.find(col);
        if (column == columns_.end()) return nullptr;
        // The last two areas starting at or above the row: one holds it, or two meeting there.
        auto it = column->second.upper_bound(row);
        for (int back = 0; back < 2 && it != column->second.begin(); ++back) {
            --it;
            const SpillArea& a = areas_.at(it->second);
            if (a.contains(col, row)) return &a;
        }
        return nullptr;
    }
    // The area whose member (not its anchor) is (col, row), or null.
    const SpillArea* member_at(int32_t col, int32_t row) const {
        const SpillArea* a = at(col, row);
        return a && !(col == a->c1 && row == a->r1) ? a : nullptr;
    }

    void add(SpillArea area) {
        const int64_t anchor = area.anchor;
        for (int32_t c = area.c1; c <= area.c2; ++c) columns_[c].emplace(area.r1, anchor);
        areas_[anchor] = std::move(area);
    }
    void remove(int64_t anchor) {
        auto it = areas_.find(anchor);
        if (it == areas_.end()) return;
        const SpillArea& a = it->second;
        for (int32_t c = a.c1; c <= a.c2; ++c) {
            auto column = columns_.find(c);
            if (column == columns_.end()) continue;
            auto [first, last] = column->second.equal_range(a.r1);
            for (; first != last; ++first)
                if (first->second == anchor) {
                    column->second.erase(first);
                    break;
                }
            if (column->second.empty()) columns_.erase(column);
        }
        areas_.erase(it);
    }
    void clear() {
        areas_.clear();
        columns_.clear();
    }

    // The areas meeting the rectangle, each once, in the order of their anchors' keys.
    void meeting(int32_t rc1, int32_t rr1, int32_t rc2, int32_t rr2, std::vector<const SpillArea*>& out) const {
        out.clear();
        if (areas_.empty() || rc1 > rc2 || rr1 > rr2) return;
        if (static_cast<size_t>(rc2 - rc1) + 1 < areas_.size()) {
            // Fewer columns than areas: through the columns' row maps.
            for (int32_t c = rc1; c <= rc2; ++c) {
                auto column = columns_.find(c);
                if (column == columns_.end()) continue;
                const auto& rows = column->second;
                auto it = rows.upper_bound(rr1);
                for (int back = 0; back < 2 && it != rows.begin(); ++back) --it;
                for (; it != rows.end() && it->first <= rr2; ++it) {
                    const SpillArea& a = areas_.at(it->second);
                    if (a.meets(rc1, rr1, rc2, rr2)) out.push_back(&a);
                }
            }
            std::sort(out.begin(), out.end(), [](const SpillArea* a, const SpillArea* b) { return a->anchor < b->anchor; });
            out.erase(std::unique(out.begin(), out.end()), out.end());
            return;
        }
        for (const auto& [anchor, a] : areas_)
            if (a.meets(rc1, rr1, rc2, rr2)) out.push_back(&a);
        std::sort(out.begin(), out.end(), [](const SpillArea* a, const SpillArea* b) { return a->anchor < b->anchor; });
    }

    template <typename F>
    void for_each(F f) const {
        for (const auto& [anchor, a] : areas_) f(a);
    }

private:
    std::unordered_map<int64_t, SpillArea> areas_;  // by anchor key; entries never move
    // By column, the first row of each area crossing it and that area's anchor.
    std::unordered_map<int32_t, std::multimap<int32_t, int64_t>> columns_;
};

}  // namespace kestova::compute::internal
