// What a cell shows to formulas, and the evaluation of one formula cell.
#include <algorithm>
#include <exception>

#include "fast_thread_local.hpp"
#include "sheet.hpp"
#include "host_bridge.hpp"

namespace kestova::compute::internal {

namespace {

// An error cell whose text is empty still reads as "#ERROR!", so a formula never receives an error
// value without a code.
Value error_of(const Cell& c) { return Value::error(c.text.empty() ? std::string("#ERROR!") : std::string(c.text)); }

// The error test comes before the switch on kind because store_error leaves the kind alone and
// sets the number to 0: a failed formula cell would otherwise read as a plain 0. A spill member is
// described by spill_is_text instead of its kind, so it is settled first.
Value value_of(const Cell& c) {
    if (c.is_spill_member) {
        if (c.has_error) return error_of(c);
        if (c.spill_is_text) return Value::text(c.text);
        return Value::number(c.number);
    }
    if (c.has_error) return error_of(c);
    switch (c.kind) {
        case 1: return c.result_is_bool ? Value::boolean(c.number != 0) : Value::number(c.number);
        case 2: return Value::text(c.text);
        case 3:
            if (c.result_is_text) return Value::text(c.text);
            if (c.result_is_bool) return Value::boolean(c.number != 0);
            return Value::number(c.number);
        default: return Value();
    }
}

// The text pointer is followed for kinds 2 and 4 only. An element of another kind is read through
// its number.
Value element_value(const SpillElement& e) {
    if (e.kind == 4) return Value::error(e.text->empty() ? "#ERROR!" : *e.text);
    if (e.kind == 2) return Value::text(*e.text);
    return Value::number(e.number);
}

// The areas meeting the rectangle (none when the sheet has no spill, at no cost).
void areas_meeting(const Sheet& sheet, const Rect& rect, std::vector<const SpillArea*>& out) {
    out.clear();
    if (!sheet.spills.empty()) sheet.spills.meeting(rect.c1, rect.r1, rect.c2, rect.r2, out);
}

// Calls visit(row, col, cell) for each non-blank cell of the rectangle in key order (column by
// column), the stored cells from the sorted keys and the spilled elements of `areas` (those
// meeting the rectangle) between them, until it answers false.
template <typename Visit>
void walk_with_spills(const Sheet& sheet, const Rect& rect, const std::vector<CellKey>& keys,
                      const std::vector<const Cell*>& cells, const std::vector<const SpillArea*>& areas, Visit visit) {
    // One scratch cell serves every spilled element of the walk, so the reference given to visit
    // holds that element only until visit returns. A visitor must copy what it wants to keep.
    Cell member;
    std::vector<const SpillArea*> column_areas;
    // This position only moves forward: each column's search starts where the column before it
    // stopped, which is why the keys must be sorted and the columns taken in rising order.
    auto it = std::lower_bound(keys.begin(), keys.end(), cell_key(rect.c1, rect.r1));
    const auto stored = [&](std::vector<CellKey>::const_iterator k) -> const Cell& {
        return *cells[static_cast<size_t>(k - keys.begin())];
    };
    for (int32_t c = rect.c1; c <= rect.c2; ++c) {
        // Jumps over the keys that lie between two columns of the rectangle. For rows 5 to 9,
        // these are the rows from 10 on in the column just done and rows 0 to 4 of this one.
        it = std::lower_bound(it, keys.end(), cell_key(c, rect.r1));
        const CellKey last = cell_key(c, rect.r2);
        column_areas.clear();
        for (const SpillArea* a : areas)
            if (a->c1 <= c && c <= a->c2) column_areas.push_back(a);
        // Taking the areas from the top down keeps the visits in row order and lets next_row alone
        // tell which rows are done.
        std::sort(column_areas.begin(), column_areas.end(),
                  [](const SpillArea* a, const SpillArea* b) { return a->r1 < b->r1; });
        // Stored cells before `until` (a key of this column), then the area's rows.
        auto stored_until = [&](CellKey until) {
            for (; it != keys.end() && *it < until; ++it) {
                const Cell& cell = stored(it);
                if (!cell.is_blank() && !visit(key_row(*it), c, cell)) return false;
            }
            return true;
        };
        int32_t next_row = rect.r1;  // areas may share one cell: each row is met once
        for (const SpillArea* a : column_areas) {
            // Clips the area to the rectangle and to the rows not yet met. With areas on rows 2 to
            // 5 and 5 to 8 of this column, the first gives 2 to 5 and sets next_row to 6, so the
            // second gives only 6 to 8.
            const int32_t from = std::max({a->r1, rect.r1, next_row}), to = std::min(a->r2, rect.r2);
            if (from > to) continue;
            next_row = to + 1;
            // Stored cells above the area have to go out before its first row, or the visits would
            // leave key order.
            if (!stored_until(cell_key(c, from))) return;
            for (int32_t r = from; r <= to; ++r) {
                const CellKey k = cell_key(c, r);
                const Cell* here = nullptr;
                // The position steps past a stored cell at this key even when that cell is blank.
                // If it stayed there, the later rows of the area would be compared with an old key
                // and their own stored cells missed.
                if (it != keys.end() && *it == k) here = &stored(it++);
                // A stored cell that is not blank wins over the spilled element at the same place,
                // the same choice read_cell_value makes.
                if (here && !here->is_blank()) {
                    if (!visit(r, c, *here)) return;
                    continue;
                }
                spill_member_cell(*a, c, r, here, member);
                if (!visit(r, c, member)) return;
            }
        }
        // The bound is exclusive, so one is added to take in the rectangle's last row.
        if (!stored_until(last + 1)) return;
    }
}

}  // namespace

// A negative column or row reads as empty. A stored cell that is blank does not hide a spilled
// element: the spills are asked before its own value is used. On a sheet without spills the answer
// costs a single lookup.
Value read_cell_value(const Sheet& sheet, int32_t col, int32_t row) {
    if (col < 0 || row < 0) return Value();
    auto it = sheet.cells.find(cell_key(col, row));
    const bool stored = it != sheet.cells.end();
    if (stored && (sheet.spills.empty() || !it->second.is_blank())) return value_of(it->second);
    if (!sheet.spills.empty())
        if (const SpillArea* a = sheet.spills.member_at(col, row)) return element_value(a->element(col, row));
    return stored ? value_of(it->second) : Value();
}

// Appends to `out` without clearing it. Whichever way the block is read, the values come column by
// column. `own` says that the sheet is the one whose formula is being evaluated; only then may its
// keys be sorted again here.
void occupied_values(Sheet& sheet, const Rect& rect, std::vector<Value>& out, bool own) {
    // A block of about the sheet's size or more is walked along the sorted keys, which hold each
    // cell beside its key; a smaller one is looked up cell by cell unless the keys are in order.
    const bool keys_ready = !sheet.keys_dirty && sheet.sorted_keys.size() == sheet.cells.size();
    // With 1000 stored cells and keys out of order, a block of 250 cells (250 * 4 = 1000) is worth
    // sorting for, while one of 249 (996) is looked up cell by cell.
    const bool walk_keys = keys_ready || (own && rect.cell_count() * 4 >= static_cast<int64_t>(sheet.cells.size()));
    // When the block has more places than the sheet has cells, going over the stored cells is less
    // work than looking up each place: for 1000 cells, a block of 5000 does not come this way.
    if (!walk_keys && rect.cell_count() <= static_cast<int64_t>(sheet.cells.size())) {
        for (int32_t c = rect.c1; c <= rect.c2; ++c)
            for (int32_t r = rect.r1; r <= rect.r2; ++r) {
                Value v = read_cell_value(sheet, c, r);
                if (!v.is_empty()) out.push_back(std::move(v));
            }
        return;
    }
    std::vector<const SpillArea*> areas;
    areas_meeting(sheet, rect, areas);
    // Another sheet's keys are left as they are when out of date. All its cells are scanned
    // instead, in the map's own order, so the finds carry their keys and are sorted below to give
    // the same order as the other ways.
    if (!own && (sheet.keys_dirty || sheet.sorted_keys.size() != sheet.cells.size())) {
        std::vector<std::pair<CellKey, Value>> found;
        for (const auto& [k, cell] : sheet.cells)
            if (!cell.is_blank() && rect.contains(k)) found.emplace_back(k, value_of(cell));
        for (const SpillArea* a : areas)
            for (int32_t c = std::max(a->c1, rect.c1); c <= std::min(a->c2, rect.c2); ++c)
                for (int32_t r = std::max(a->r1, rect.r1); r <= std::min(a->r2, rect.r2); ++r) {
                    const CellKey k = cell_key(c, r);
                    auto it = sheet.cells.find(k);
                    // The scan above has already taken the stored cells that are not blank, so an
                    // element is added only where there is no such cell.
                    if (it == sheet.cells.end() || it->second.is_blank()) found.emplace_back(k, element_value(a->element(c, r)));
                }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        out.reserve(out.size() + found.size());
        for (auto& [k, v] : found) out.push_back(std::move(v));
        return;
    }
    // The sorted keys from the rectangle's first cell to its last, in column-major order.
    const std::vector<CellKey>& keys = own ? sheet.keys_in_order() : sheet.sorted_keys;
    if (!areas.empty()) {
        walk_with_spills(sheet, rect, keys, sheet.sorted_cells, areas, [&](int32_t, int32_t, const Cell& cell) {
            out.push_back(value_of(cell));
            return true;
        });
        return;
    }
    // In column-major order the stretch between the two corner keys also holds rows outside the
    // rectangle. For columns 1 to 2 and rows 1 to 2 it includes row 3 of column 1 and row 0 of
    // column 2, which the row test in the loop drops. The room reserved is therefore an upper
    // bound.
    auto it = std::lower_bound(keys.begin(), keys.end(), cell_key(rect.c1, rect.r1));
    const auto end = std::upper_bound(it, keys.end(), cell_key(rect.c2, rect.r2));
    out.reserve(out.size() + static_cast<size_t>(end - it));
    const std::vector<const Cell*>& found = sheet.sorted_cells;
    for (; it != end; ++it) {
        const int32_t row = key_row(*it);
        if (row < rect.r1 || row > rect.r2) continue;
        // The cells stand at the same positions as their keys, so the distance from the first key
        // is the index of the cell.
        const Cell& cell = *found[static_cast<size_t>(it - keys.begin())];
        if (cell.is_blank()) continue;
        out.push_back(value_of(cell));
    }
}

namespace {

// Calls visit(row, col, cell) for each non-blank cell of the rectangle along the sorted keys, in
// key order (column by column), until it answers false. False (nothing visited) when the keys are
// out of date and are not made again for this block: only this sheet's (`own`), and only for a
// block about the sheet's size, since sorting them again costs as much as the sheet.
template <typename Visit>
bool walk_sorted_block(Sheet& sheet, const Rect& rect, bool own, Visit visit) {
    const bool keys_ready = !sheet.keys_dirty && sheet.sorted_keys.size() == sheet.cells.size();
    // This is decided before the first visit, so a caller told false has received nothing and can
    // read the block another way without meeting a cell twice.
    if (!keys_ready && (!own || rect.cell_count() * 4 < static_cast<int64_t>(sheet.cells.size()))) return false;
    const std::vector<CellKey>& keys = own ? sheet.keys_in_order() : sheet.sorted_keys;
    const std::vector<const Cell*>& cells = sheet.sorted_cells;
    std::vector<const SpillArea*> areas;
    areas_meeting(sheet, rect, areas);
    if (!areas.empty()) {
        walk_with_spills(sheet, rect, keys, cells, areas, visit);
        return true;
    }
    auto it = std::lower_bound(keys.begin(), keys.end(), cell_key(rect.c1, rect.r1));
    const auto end = std::upper_bound(it, keys.end(), cell_key(rect.c2, rect.r2));
    for (; it != end; ++it) {
        const int32_t row = key_row(*it);
        if (row < rect.r1 || row > rect.r2) continue;
        const Cell& cell = *cells[static_cast<size_t>(it - keys.begin())];
        if (cell.is_blank()) continue;
        // Stopping early still ends in true: the answer says that the block could be walked, not
        // that each of its cells was visited.
        if (!visit(row, key_col(*it), cell)) break;
    }
    return true;
}

}  // namespace

// Appends the whole rectangle row by row, gaps included, unlike occupied_values, which leaves out
// the empty cells and goes column by column.
bool block_values(Sheet& sheet, const Rect& rect, std::vector<Value>& out, bool own) {
    const size_t start = out.size();
    const auto cols = static_cast<size_t>(rect.c2 - rect.c1 + 1);
    out.resize(start + static_cast<size_t>(rect.cell_count()));  // empty Values, as missing cells read
    const bool read = walk_sorted_block(sheet, rect, own, [&](int32_t row, int32_t col, const Cell& cell) {
        // The walk comes column by column but the place is counted row by row: in a block 3
        // columns wide, the cell in its second row and third column goes to 1 * 3 + 2 = 5 after
        // the start.
        out[start + static_cast<size_t>(row - rect.r1) * cols + static_cast<size_t>(col - rect.c1)] = value_of(cell);
        return true;
    });
    // Takes the empty values off again, so that on false the caller finds `out` as it was and can
    // fill it cell by cell.
    if (!read) out.resize(start);
    return read;
}

// Gives a row below which the rectangle holds nothing, or r1 - 1 when it holds nothing at all. It
// may be too low down but not too high up: blank stored cells count as well, and another sheet
// whose keys are out of date answers with the rectangle's own last row.
int32_t last_stored_row(Sheet& sheet, const Rect& rect, bool own) {
    const bool keys_ready = !sheet.keys_dirty && sheet.sorted_keys.size() == sheet.cells.size();
    if (!keys_ready && !own) return rect.r2;
    const std::vector<CellKey>& keys = own ? sheet.keys_in_order() : sheet.sorted_keys;
    int32_t last = rect.r1 - 1;
    for (int32_t c = rect.c1; c <= rect.c2; ++c) {
        // The column's last key at or above the rectangle's last row.
        auto it = std::upper_bound(keys.begin(), keys.end(), cell_key(c, rect.r2));
        if (it == keys.begin()) continue;
        --it;
        // The key found may belong to an earlier column, or to a row above the rectangle, when
        // this column has nothing inside it.
        if (key_col(*it) == c && key_row(*it) >= rect.r1) last = std::max(last, key_row(*it));
    }
    std::vector<const SpillArea*> areas;
    areas_meeting(sheet, rect, areas);
    for (const SpillArea* a : areas) last = std::max(last, std::min(a->r2, rect.r2));
    return last;
}

namespace {

// One list per thread, kept so that its memory serves again. The next call of occupied_numbers on
// the thread overwrites the contents, so they must be used up before any evaluation can start.
std::vector<NumberSpan>& spans_scratch() {
    KSTV_FAST_THREAD_LOCAL std::vector<NumberSpan> spans;
    return spans;
}

}  // namespace

// May sort the sheet's keys again, so it is called for the evaluating formula's own sheet only;
// both callers check this first. On false, `spans` may already hold some columns and must be
// ignored.
bool number_spans(Sheet& sheet, const Rect& rect, std::vector<NumberSpan>& spans) {
    spans.clear();
    // Spilled elements have no column copies: such blocks are walked.
    if (!sheet.spills.empty()) {
        std::vector<const SpillArea*> areas;
        areas_meeting(sheet, rect, areas);
        if (!areas.empty()) return false;
    }
    const bool keys_ready = !sheet.keys_dirty && sheet.sorted_keys.size() == sheet.cells.size();
    if (!keys_ready && rect.cell_count() * 4 < static_cast<int64_t>(sheet.cells.size())) return false;
    const std::vector<CellKey>& keys = sheet.keys_in_order();
    for (int32_t c = rect.c1; c <= rect.c2; ++c) {
        // A column is copied only for a block holding at least half its cells, so that making
        // the copy again after each change costs at most twice reading the block.
        const auto column_first = std::lower_bound(keys.begin(), keys.end(), cell_key(c, 0));
        const auto column_end = std::upper_bound(column_first, keys.end(), cell_key(c, kMaxRows - 1));
        const auto block_first = std::lower_bound(column_first, column_end, cell_key(c, rect.r1));
        const auto block_end = std::upper_bound(block_first, column_end, cell_key(c, rect.r2));
        if (block_first == block_end) continue;
        // With 1000 keys in the column, a block holding 500 of them passes (500 * 2 = 1000) and
        // one holding 499 does not. A single column that fails gives up the whole block.
        if ((block_end - block_first) * 2 < column_end - column_first) return false;
        NumberSpan span;
        if (!sheet.column_numbers.span(sheet, c, rect.r1, rect.r2, span)) return false;
        if (span.count > 0) spans.push_back(span);
    }
    return true;
}

// False means that the block was not read. True with `error` set means that an error cell ended
// the reading, and `numbers` may then hold the values met before it, so a caller must look at
// `error` before using them.
bool occupied_numbers(Sheet& sheet, const Rect& rect, bool own, bool text_as_zero, std::vector<double>& numbers,
                      Value& error) {
    if (own && number_spans(sheet, rect, spans_scratch())) {
        size_t total = 0;
        for (const NumberSpan& s : spans_scratch()) total += s.count;
        numbers.reserve(numbers.size() + total);
        for (const NumberSpan& s : spans_scratch()) numbers.insert(numbers.end(), s.first, s.first + s.count);
        return true;
    }
    return walk_sorted_block(sheet, rect, own, [&](int32_t, int32_t, const Cell& c) {
        if (c.has_error) {
            error = value_of(c);
            // This stops the walk, yet walk_sorted_block still answers true, which is how the
            // error reaches the caller as a result.
            return false;
        }
        // A plain number, a number result or a spilled number: what value_of gives as a number.
        const bool number = c.is_spill_member ? !c.spill_is_text
                                              : (c.kind == 1 || c.kind == 3) && !c.result_is_text && !c.result_is_bool;
        // The common case is taken straight from the cell, with no Value made for it.
        if (number) {
            numbers.push_back(c.number);
            return true;
        }
        const Value v = value_of(c);
        if (text_as_zero) {
            Value err = push_value_a(numbers, v);
            if (err.is_error()) {
                error = std::move(err);
                return false;
            }
        } else if (v.is_error()) {
            error = v;
            return false;
        } else if (v.is_number()) {
            numbers.push_back(v.num);
        }
        // Without text_as_zero, a text adds no number and does not stop the walk.
        return true;
    });
}

Value resolved_range_value(const ResolvedRange& range) {
    if (!range.found) return Value::error("#NAME?");
    SheetPtr s = find_sheet(range.sheet);
    if (!s) return Value::error("#REF!");
    const Rect& r = range.rect;
    if (r.c1 == r.c2 && r.r1 == r.r2) return read_cell_value(*s, r.c1, r.r1);
    // Tested before any room is reserved, so a huge range costs no memory.
    if (r.cell_count() > kMaxRangeCells) return Value::error("#NUM!");
    ArrayData data;
    data.rows = r.r2 - r.r1 + 1;
    data.cols = r.c2 - r.c1 + 1;
    // Passes false for `own`, so the sheet's keys are not sorted for this read, even when it is
    // the formula's own sheet. If they are out of date, `values` comes back empty and the loop
    // below fills it in the same row-by-row layout.
    if (r.cell_count() > kSparseReadCells && block_values(*s, r, data.values, false)) return array_value(std::move(data));
    data.values.reserve(static_cast<size_t>(r.cell_count()));
    for (int32_t row = r.r1; row <= r.r2; ++row)
        for (int32_t col = r.c1; col <= r.c2; ++col) data.values.push_back(read_cell_value(*s, col, row));
    return array_value(std::move(data));
}

namespace {

// The number and both result flags are reset too, so that nothing of an earlier result stays
// behind the error.
void store_error(Cell& cell, const std::string& text) {
    cell.has_error = true;
    cell.number = 0;
    cell.result_is_text = false;
    cell.result_is_bool = false;
    cell.text = text.empty() ? "#ERROR!" : text;
}

// The number branch does not touch result_is_text, so the caller must have cleared it, as
// evaluate_cell does before it stores a result. An empty value, or one that to_number cannot turn
// into a number, is stored as 0.
void store_scalar(Cell& cell, const Value& v) {
    cell.has_error = false;
    cell.text.clear();
    if (v.is_error()) {
        store_error(cell, v.str);
    } else if (v.is_text()) {
        cell.result_is_text = true;
        cell.text = v.str;
        cell.number = 0;
    } else if (v.is_lambda()) {
        store_error(cell, "#CALC!");
    } else {
        double x = 0;
        if (v.is_number()) x = v.num;
        else if (!v.is_empty() && !to_number(v, x)) x = 0;
        cell.number = x;
        cell.result_is_bool = v.is_number() && v.is_logical;
    }
}

}  // namespace

void evaluate_cell(Sheet& sheet, Cell& cell, CellKey key, std::vector<CellKey>* follow_ups) {
    if (!cell.is_formula()) return;
    sheet.value_changed(key);
    // The old spill goes before anything is computed: whichever way this function ends, with a
    // number, an error or a smaller array, no elements of the last result are left over.
    clear_spill(sheet, key, cell, follow_ups);
    if (cell.f->broken_ref) {
        store_error(cell, "#REF!");
        return;
    }
    double plain = 0;
    // `plain` counts only when run_compiled answers true. A formula without a program, or one
    // whose program gives up, goes on to the full evaluation below.
    if (CompiledFormula* program = cell.f->program(); program && run_compiled(sheet, *program, plain)) {
        store_plain_number(cell, plain);
        return;
    }
    const int32_t col = key_col(key), row = key_row(key);
    const SheetId id = sheet.id;

    // These readers hold the sheet by reference and are made anew for each evaluation; they must
    // not outlive this call.
    const CellGetter cells = [&sheet](int32_t c, int32_t r) { return read_cell_value(sheet, c, r); };
    const SheetCellGetter other = [](const std::string& name, int32_t c, int32_t r) {
        SheetPtr s = sheet_by_name(to_lower(name));
        if (!s) return Value::error("#REF!");
        return read_cell_value(*s, c, r);
    };
    const NameGetter names = [id](const std::string& name, int32_t, int32_t r) {
        // A name with a bracket is a table reference such as Sales[Amount]. It is resolved with
        // the formula's row, since some of its forms mean the current row.
        if (name.find('[') != std::string::npos) return resolved_range_value(resolve_structured_ref(name, id, r));
        DefinedName found;
        ResolvedRange block;
        // A name that is defined but is not one block also gives "#NAME?" here; its definition is
        // handed out by name_formulas instead.
        if (!find_defined_name(name, id, found) || !defined_name_block(found, block)) return Value::error("#NAME?");
        return resolved_range_value(block);
    };
    // A definition that is one block (Data!$B:$B) is read as the block above, not evaluated.
    const NameFormulaGetter name_formulas = [id](const std::string& name, std::string& formula) {
        DefinedName found;
        ResolvedRange block;
        if (!find_defined_name(name, id, found) || defined_name_block(found, block)) return false;
        formula = found.definition;
        return true;
    };
    const RangeScanner scanner = [&sheet](const std::string& name, int32_t c1, int32_t r1, int32_t c2,
                                          int32_t r2, std::vector<Value>& out) {
        const Rect rect{c1, r1, c2, r2};
        if (name.empty()) {
            occupied_values(sheet, rect, out, true);
            return true;
        }
        SheetPtr s = sheet_by_name(to_lower(name));
        // A missing sheet is reported as one error value among the results, and the scan still
        // counts as done. Comparing the pointers lets a formula that names its own sheet have its
        // keys sorted as if it had given no name.
        if (!s) out.push_back(Value::error("#REF!"));
        else occupied_values(*s, rect, out, s.get() == &sheet);
        return true;
    };
    const NumberScanner numbers = [&sheet](const std::string& name, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                                           bool text_as_zero, std::vector<double>& out, Value& error) {
        const Rect rect{c1, r1, c2, r2};
        if (name.empty()) return occupied_numbers(sheet, rect, true, text_as_zero, out, error);
        SheetPtr s = sheet_by_name(to_lower(name));
        if (!s) return false;
        return occupied_numbers(*s, rect, s.get() == &sheet, text_as_zero, out, error);
    };
    const NumberSpanScanner spans = [&sheet](const std::string& name, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                                             std::vector<NumberSpan>& out) {
        if (!name.empty()) {
            SheetPtr s = sheet_by_name(to_lower(name));
            // A sheet that is not found gives a null pointer, which differs from this sheet too,
            // so it is refused by the same test.
            if (s.get() != &sheet) return false;  // another sheet's copies are its own
        }
        return number_spans(sheet, Rect{c1, r1, c2, r2}, out);
    };
    const BlockReader blocks = [&sheet](const std::string& name, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                                        std::vector<Value>& out) {
        const Rect rect{c1, r1, c2, r2};
        if (name.empty()) return block_values(sheet, rect, out, true);
        SheetPtr s = sheet_by_name(to_lower(name));
        if (!s) return false;  // read cell by cell: each reads "#REF!"
        return block_values(*s, rect, out, s.get() == &sheet);
    };
    const BlockExtent extent = [&sheet](const std::string& name, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
        const Rect rect{c1, r1, c2, r2};
        if (name.empty()) return last_stored_row(sheet, rect, true);
        SheetPtr s = sheet_by_name(to_lower(name));
        if (!s) return r1 - 1;  // every cell reads "#REF!"
        return last_stored_row(*s, rect, s.get() == &sheet);
    };
    const SpillGetter spill_of = [&sheet](const std::string& name, int32_t c, int32_t r, int32_t& last_col,
                                          int32_t& last_row) {
        // Declared outside the branch so that the named sheet is still held while its spill area
        // is read.
        SheetPtr other;
        const Sheet* s = &sheet;
        if (!name.empty()) {
            other = sheet_by_name(to_lower(name));
            if (!other) return false;
            s = other.get();
        }
        const SpillArea* area = s->spills.of_anchor(cell_key(c, r));
        if (!area) return false;
        last_col = area->c2;
        last_row = area->r2;
        return true;
    };
    const ModelResolver resolver = model_is_empty() ? ModelResolver() : build_model_resolver();
    const HostServiceFn host =
        sheet.host_service ? host_service_from_callback(sheet.host_service, sheet.host_user) : HostServiceFn();

    // A plain formula keeps no tokens until its program first gives up; cells of one text then
    // share them through the cache.
    const std::string formula(cell.formula_text());
    if (!cell.f->tokens && cell.f->program()) {
        try {
            TokenVector lexed;
            lex_once_into(formula, lexed);
            cell.f->tokens = cache_lexed(formula, std::move(lexed));
        } catch (const std::exception&) {
        }
    }
    // A formula whose analysis failed keeps no tokens; it is lexed through the cache as
    // evaluate_formula would, and read with the same block readers.
    SharedTokens tokens = cell.f->tokens;
    if (!tokens) {
        try {
            tokens = tokenize_cached(formula);
        } catch (const std::exception&) {
        }
    }
    const EvalResult result =
        tokens ? evaluate_tokens(std::move(tokens), cells, other, names, col, row, CellInfoGetter(), resolver, host,
                                 scanner, &numbers, &spans, &blocks, &extent, true, &spill_of, &name_formulas)
               : evaluate_formula(formula, cells, other, names, col, row, CellInfoGetter(), resolver, host,
                                  scanner);
    // Cleared before any of the stores below, since store_scalar relies on result_is_text being
    // false when it stores a number.
    cell.result_is_text = false;
    cell.result_is_bool = false;
    cell.text.clear();
    if (!result.ok || result.value.is_error()) {
        store_error(cell, result.value.is_error() ? result.value.str : std::string("#ERROR!"));
        return;
    }
    // An array result may keep a uniform tail (place_spill reads it as written out).
    const Value& v = result.value;
    if (v.is_array()) {
        if (!v.arr || v.arr->rows < 1 || v.arr->cols < 1 || v.arr->element_count() == 0) {
            store_error(cell, "#CALC!");
            return;
        }
        // A compact result (numbers only) has no values to hand out: its first is made here.
        const Value compact_first = v.arr->is_compact() ? Value::number(v.arr->numbers[0]) : Value();
        // An array of one element is stored as a plain value and makes no spill area.
        if (v.arr->element_count() == 1) {
            store_scalar(cell, v.arr->is_compact() ? compact_first : v.arr->at(size_t{0}));
            return;
        }
        // When the array cannot be placed, the formula cell shows the error alone and none of the
        // values.
        if (!place_spill(sheet, key, cell, v.arr, follow_ups)) {
            store_error(cell, "#SPILL!");
            return;
        }
        // The formula cell itself holds the first element. If that element is an array in turn, it
        // is reduced to a single value, because a cell stores only one.
        const Value& first = v.arr->is_compact() ? compact_first : v.arr->at(size_t{0});
        if (first.is_array()) store_scalar(cell, first.scalar());
        else store_scalar(cell, first);
        return;
    }
    store_scalar(cell, v);
}

}  // namespace kestova::compute::internal
