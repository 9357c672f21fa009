// Sorting the rows of a block: the quick sort on the block's first column, the Sort & Filter menu
// and the Sort dialog with up to eight levels. Only cell contents move (as their input texts, so
// formulas keep their text); formats and notes stay where they are.
#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "data_dialogs.hpp"
#include "data_support.hpp"
#include "dialog_form.hpp"
#include "edit_routines.hpp"
#include "sort_keys.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kMaxLevels = 8;

SortKey key_of(const CellGrid& g, int32_t col, int32_t row) {
    SortKey key;
    const int32_t kind = kstv_sheet_cell_kind(g.sheet, col, row);
    if (kind == 1 || kind == 3) {
        key.numeric = true;
        key.number = kstv_sheet_cell_number(g.sheet, col, row);
    } else {
        // With A-Z lowered, "Apple" and "apple" get the same key, so their order on the sheet
        // decides between them.
        key.text = ascii_lower(g.cell_engine_display(col, row));
    }
    return key;
}

// The input texts of rows first..last of the block, row by row.
std::vector<std::vector<std::string>> read_rows(const CellGrid& g, const CellRect& block, int32_t first, int32_t last) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(static_cast<size_t>(last - first + 1));
    for (int32_t r = first; r <= last; ++r) {
        std::vector<std::string>& row = rows.emplace_back();
        row.reserve(static_cast<size_t>(block.last_col - block.first_col + 1));
        for (int32_t c = block.first_col; c <= block.last_col; ++c) row.push_back(g.cell_input(c, r));
    }
    return rows;
}

// Rows first.. rewritten in the order, inside one bulk update.
void write_rows(CellGrid& g, const CellRect& block, int32_t first, const std::vector<std::vector<std::string>>& rows,
                const std::vector<size_t>& order) {
    kstv_error err{};
    kstv_sheet_begin_bulk(g.sheet);
    for (size_t k = 0; k < order.size(); ++k) {
        // order[k] is the index in rows of the row that goes to position k: {2, 0, 1} puts the
        // third row read first. Since rows holds copies, overwriting a sheet row loses nothing
        // still to be written. Empty texts are written too, because the target cell may hold
        // another row's contents.
        const std::vector<std::string>& row = rows[order[k]];
        for (size_t j = 0; j < row.size(); ++j)
            kstv_sheet_set_cell(g.sheet, block.first_col + static_cast<int32_t>(j), first + static_cast<int32_t>(k),
                                row[j].c_str(), &err);
    }
    kstv_sheet_end_bulk(g.sheet);
    g.request_repaint();
}

// The sort block: the selection widened to merges, without the empty rows and columns past the
// used range.
CellRect sort_block(const CellGrid& g) { return clip_to_used(g, g.selection_rect()); }

}  // namespace

// Every row of the block counts as data, so a heading inside the selection is sorted with the
// rest.
void CellGrid::sort_by_column(bool descending) {
    if (sheet == nullptr) return;
    if (!commit_pending_entry(*this) || blocked_by_protection()) return;
    const CellRect block = sort_block(*this);
    if (block.empty() || block.last_row <= block.first_row) return;
    // Recorded after the last early return and before the first write, so a sort with nothing to
    // do leaves no undo step.
    record_undo();
    const auto rows = read_rows(*this, block, block.first_row, block.last_row);
    std::vector<SortKey> keys;
    keys.reserve(rows.size());
    // Built in the same row order as rows, so one index serves both, and finished before
    // write_rows changes the cells the keys come from.
    for (int32_t r = block.first_row; r <= block.last_row; ++r) keys.push_back(key_of(*this, block.first_col, r));
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const int32_t wanted = descending ? 1 : -1;
    // Equal keys compare as 0, which is never the wanted value, so ties keep their sheet order in
    // both directions: keys 3, 1, 3 give the order 1, 0, 2 ascending and 0, 2, 1 descending.
    // Descending also puts texts before numbers.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return compare_sort_keys(keys[a], keys[b]) == wanted; });
    write_rows(*this, block, block.first_row, rows, order);
}

void CellGrid::sort_column_menu() {
    if (window == nullptr) return;
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "ascending_z"), 1, 0},
        {ui_text_c(spanish, "descending_z"), 2, 0},
        {"", 0, 1},
        {ui_text_c(spanish, "autofilter"), 3, 0},
    };
    // The cases match the ids given in items, not the positions: the autofilter entry is fourth
    // but has id 3.
    switch (show_command_menu(items, 4)) {
        case 1: sort_by_column(false); break;
        case 2: sort_by_column(true); break;
        case 3: toggle_autofilter(); break;
        default: break;
    }
}

// Asks in two forms, because the level count and the headers box decide which fields and column
// names the second one offers. No row moves until sort_by_levels, which also makes the protection
// check.
void CellGrid::sort_dialog() {
    if (sheet == nullptr || window == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    const CellRect block = sort_block(*this);
    if (block.empty() || block.last_row <= block.first_row) return;
    const std::string title = ui_text_c(spanish, "sort");
    DialogForm first;
    first.text(ui_text_c(spanish, "levels_1_8"), "1", 8);
    first.check(ui_text_c(spanish, "my_data_headers"), true);
    if (!first.run(window, title, &data_form_dialog)) return;
    // atoi gives 0 for an empty or non-numeric text, which the clamp turns into one level; 12
    // becomes 8.
    const int32_t n = std::clamp(std::atoi(first.text_of(0).c_str()), 1, kMaxLevels);
    const bool headers = first.checked(1);

    std::vector<std::string> names;
    for (int32_t c = block.first_col; c <= block.last_col; ++c)
        names.push_back(headers ? column_choice_name(*this, c, block.first_row, ',')
                                : std::string(ui_text_c(spanish, "column")) + column_letters(c));
    const std::string choices = join_choices(names);
    const auto columns = static_cast<int32_t>(names.size());
    DialogForm levels_form;
    for (int32_t j = 0; j < n; ++j) {
        // Level j proposes the block's column j, falling back to the first when the levels
        // outnumber the columns: with two columns, the third level starts at index 0.
        levels_form.choice(j == 0 ? ui_text_c(spanish, "sort_by") : ui_text_c(spanish, "then_by"), choices,
                           columns > j ? j : 0);
        levels_form.choice(ui_text_c(spanish, "order"), ui_text_c(spanish, "ascending_descending"), 0);
    }
    if (!levels_form.run(window, title, &data_form_dialog)) return;
    std::vector<SortLevel> levels;
    // Each level added two fields, so level j has its column at 2j and its order at 2j + 1; the
    // second level reads fields 2 and 3.
    for (int32_t j = 0; j < n; ++j)
        levels.push_back(SortLevel{std::clamp(levels_form.selected(static_cast<size_t>(2 * j)), 0, columns - 1),
                                   levels_form.selected(static_cast<size_t>(2 * j + 1)) == 1});
    sort_by_levels(levels, headers);
}

// The block is worked out again from the current selection, and the level columns are offsets into
// it.
void CellGrid::sort_by_levels(const std::vector<SortLevel>& levels, bool has_headers) {
    if (sheet == nullptr || levels.empty()) return;
    if (!commit_pending_entry(*this) || blocked_by_protection()) return;
    const CellRect block = sort_block(*this);
    if (block.empty() || block.last_row <= block.first_row) return;
    const int32_t first = has_headers ? block.first_row + 1 : block.first_row;
    // At least two data rows are needed: a header in row 1 with data only in row 2 leaves nothing
    // to sort.
    if (block.last_row <= first) return;
    record_undo();
    const auto rows = read_rows(*this, block, first, block.last_row);
    const int32_t width = block.last_col - block.first_col + 1;
    std::vector<std::vector<SortKey>> keys(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        for (const SortLevel& level : levels)
            keys[i].push_back(key_of(*this, block.first_col + std::clamp(level.column, 0, width - 1),
                                     first + static_cast<int32_t>(i)));
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // The first level on which two rows differ decides; later levels only break ties.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t l = 0; l < levels.size(); ++l) {
            const SortKey& x = keys[a][l];
            const SortKey& y = keys[b][l];
            // With exactly one key empty, row a goes first when b's is the empty one. This has to
            // return before the descending flip below.
            if (x.empty() != y.empty()) return y.empty();  // empty cells last, whatever the direction
            if (x.empty()) continue;
            int32_t c = compare_sort_keys(x, y);
            // For 5 against 3 the comparison gives 1, flipped to -1, so 5 goes first.
            if (levels[l].descending) c = -c;
            if (c != 0) return c < 0;
        }
        // Rows equal on all levels must compare as not less, which stable_sort requires and which
        // keeps them in sheet order.
        return false;
    });
    write_rows(*this, block, first, rows, order);
}

}  // namespace kestova::calc
