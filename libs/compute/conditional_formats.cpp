// Conditional-format rules: which style applies to a cell.
#include <algorithm>
#include <cmath>

#include "sheet.hpp"
#include "formatting.hpp"

namespace kestova::compute::internal {

namespace {

// Finds the style of a cell by testing the sheet's rules in their stored order and taking the
// first that covers the cell and holds. The cell is first reduced to a few facts: a number, a
// typed key for equality and a lower-cased display text. Rules that rank or count build the same
// facts for the stored and spilled cells of their block, so each such test walks the block again.
struct CellFacts {
    bool has_number = false;
    double number = 0;
    std::string key;      // "n:..." or "s:..." or empty
    std::string display;  // lower-cased
    bool exists_non_blank = false;
};

CellFacts facts_of(const Sheet& sheet, int32_t col, int32_t row) {
    CellFacts f;
    Cell member;
    const Cell* view = cell_view(sheet, cell_key(col, row), member);
    if (!view) return f;
    const Cell& c = *view;
    f.exists_non_blank = !c.is_blank();
    if (c.has_error) {
        f.display = to_lower(c.text.empty() ? std::string("#ERR") : c.text);
        // An error has no number, so numeric rules pass it over. A stored cell's error also keeps
        // an empty key and is neither duplicate nor unique, while one inside a spill is keyed by
        // its text.
        if (c.is_spill_member) f.key = "s:" + to_lower(c.text);
        return f;
    }
    if (c.kind == 1 || (c.kind == 3 && !c.result_is_text)) {
        f.has_number = true;
        f.number = c.number;
        // The prefix keeps the number 5 ("n:5") apart from the text 5 ("s:5"). A boolean result
        // counts as its number here.
        f.key = "n:" + general_number_text(c.number);
    } else if (c.kind == 2 || (c.kind == 3 && c.result_is_text)) {
        f.key = "s:" + to_lower(c.text);
    }
    f.display = to_lower(cell_display_text(c));
    return f;
}

// Calls f(col, row) for each cell of the block the sheet stores or a spill covers, each once.
template <typename F>
void for_each_cell_in(const Sheet& sheet, const Rect& block, F f) {
    for (const auto& [k, c] : sheet.cells) {
        if (!block.contains(k)) continue;
        // A blank stored cell under a spilled element is met through the area.
        if (c.is_blank() && !sheet.spills.empty() && sheet.spills.member_at(key_col(k), key_row(k))) continue;
        f(key_col(k), key_row(k));
    }
    std::vector<const SpillArea*> areas;
    if (!sheet.spills.empty()) sheet.spills.meeting(block.c1, block.r1, block.c2, block.r2, areas);
    for (const SpillArea* a : areas)
        for (int32_t col = std::max(a->c1, block.c1); col <= std::min(a->c2, block.c2); ++col)
            for (int32_t row = std::max(a->r1, block.r1); row <= std::min(a->r2, block.r2); ++row) {
                if (col == a->c1 && row == a->r1) continue;  // the anchor is a stored cell
                auto it = sheet.cells.find(cell_key(col, row));
                // A stored cell with content was met in the first loop; calling f for it again
                // would count it twice.
                if (it == sheet.cells.end() || it->second.is_blank()) f(col, row);
            }
}

bool rule_holds(const Sheet& sheet, const CfRule& rule, const CellFacts& f) {
    // The bounds may come in either order: 10 and 1 give the same range as 1 and 10.
    const double lo = std::fmin(rule.operand1, rule.operand2), hi = std::fmax(rule.operand1, rule.operand2);
    switch (rule.op) {
        case 0: return f.has_number && f.number > rule.operand1;
        case 1: return f.has_number && f.number < rule.operand1;
        case 2: return f.has_number && f.number == rule.operand1;
        case 3: return f.has_number && (f.number != rule.operand1 || std::isnan(f.number));
        case 4: return f.has_number && f.number >= rule.operand1;
        case 5: return f.has_number && f.number <= rule.operand1;
        case 6: return f.has_number && f.number >= lo && f.number <= hi;
        case 7: return f.has_number && (f.number < lo || f.number > hi);
        case 8:
        case 9: {
            if (!f.has_number) return false;
            const double n = std::round(rule.operand1);
            // Written as a negation so that a NaN count is refused along with one below 1.
            if (!(n >= 1)) return false;
            double beyond = 0;
            for_each_cell_in(sheet, rule.block, [&](int32_t col, int32_t row) {
                const CellFacts o = facts_of(sheet, col, row);
                if (!o.has_number) return;
                if (rule.op == 8 ? o.number > f.number : o.number < f.number) ++beyond;
            });
            // Equal values share a rank, so more than n cells can hold: for op 8 with 9, 7, 7, 5
            // and n = 2, each 7 has one value beyond it and holds, while 5 has three and fails.
            return beyond < n;
        }
        case 10:
        case 11: {
            if (f.key.empty()) return false;
            int64_t count = 0;
            for_each_cell_in(sheet, rule.block, [&](int32_t col, int32_t row) {
                if (facts_of(sheet, col, row).key == f.key) ++count;
            });
            // The tested cell lies in the block and counts itself, so a lone value gives 1 and a
            // duplicated one at least 2.
            return rule.op == 10 ? count > 1 : count == 1;
        }
        // An empty text would be found in every cell, so it is ruled out first. rule.text has to
        // be lower-cased already, as the display text is.
        case 12: return !rule.text.empty() && f.display.find(rule.text) != std::string::npos;
        default: return false;
    }
}

}  // namespace

int32_t cf_match(Sheet& sheet, int32_t col, int32_t row) {
    if (col < 0 || row < 0) return 0;
    const CellFacts f = facts_of(sheet, col, row);
    for (const CfRule& rule : sheet.cf_rules)
        if (rule.block.contains(col, row) && rule_holds(sheet, rule, f)) return rule.style;
    return 0;
}

}  // namespace kestova::compute::internal
