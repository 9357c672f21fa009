// Undo and redo by whole-sheet snapshots, and the tracked-change log. A snapshot names the sheet
// it was taken from, so undo after a sheet switch goes back to that sheet instead of writing one
// sheet's cells into another; snapshots of sheets that no longer exist are dropped.
#include <algorithm>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr size_t kUndoLimit = 64;
constexpr int32_t kMaxSnapshotCells = 100000;

// The input text of a non-empty cell in one engine call when it fits a small buffer.
std::string read_input(kstv_sheet* sheet, int32_t col, int32_t row) {
    char buf[256];
    size_t len = sizeof buf;
    if (kstv_sheet_cell_input(sheet, col, row, buf, &len, nullptr) != KSTV_OK) return {};
    if (len < sizeof buf) return std::string(buf, len);
    return read_api_string(&kstv_sheet_cell_input, sheet, col, row);
}

}  // namespace

bool CellGrid::capture_undo_state(UndoState& out) const {
    out = UndoState{};
    if (sheet == nullptr) return false;
    int32_t max_col = -1, max_row = -1, count = 0;
    kstv_sheet_used_bounds(sheet, &max_col, &max_row, &count);
    // Only the used cells are visited, so their count alone decides.
    if (count > kMaxSnapshotCells) return false;
    if (active_sheet >= 0 && active_sheet < static_cast<int32_t>(sheets.size()))
        out.sheet_uid = sheets[static_cast<size_t>(active_sheet)]->uid;
    out.inputs.reserve(static_cast<size_t>(count) + 8);
    walk_used_cells(sheet, CellRect{0, 0, max_col, max_row}, [&](int32_t col, int32_t row) {
        std::string input = read_input(sheet, col, row);
        if (input.empty()) return;
        if (is_logical_constant(sheet, col, row)) out.logicals.insert(cell_key(col, row));
        out.inputs.emplace(cell_key(col, row), std::move(input));
    });
    out.number_formats = number_formats;
    out.decimals = decimals;
    out.custom_formats = custom_formats;
    out.format_layers = format_layers;
    out.cell_styles = cell_styles;
    out.style_layers = style_layers;
    out.cf_rules = cf_rules;
    out.hyperlinks = hyperlinks;
    out.validations = validations;
    out.notes = notes;
    out.note_authors = note_authors;
    out.merges = merges;
    out.col_widths = col_widths;
    out.row_heights = row_heights;
    out.hidden_rows = hidden_rows;
    out.hidden_cols = hidden_cols;
    out.charts = charts;
    out.objects = objects;
    out.selected_chart = selected_chart;
    out.selected_object = selected_object;
    out.cursor_col = cursor_col;
    out.cursor_row = cursor_row;
    out.anchor_col = anchor_col;
    out.anchor_row = anchor_row;
    return true;
}

bool CellGrid::has_unsaved_changes() const {
    if (change_count != saved_change_count) return true;
    return editing && edit_text != cell_input(cursor_col, cursor_row);
}

void CellGrid::record_undo() {
    // Every change records its step first: this is also where the workbook learns it changed.
    mark_changed();
    if (undo_suspended) return;
    UndoState snap;
    if (capture_undo_state(snap)) {
        undo_stack.push_back(std::move(snap));
        if (undo_stack.size() > kUndoLimit)
            undo_stack.erase(undo_stack.begin(), undo_stack.begin() + static_cast<std::ptrdiff_t>(undo_stack.size() - kUndoLimit));
    } else {
        // A change that could not be recorded: nothing before it can be undone safely.
        undo_stack.clear();
    }
    redo_stack.clear();
}

bool CellGrid::activate_snapshot_sheet(std::vector<UndoState>& stack) {
    while (!stack.empty()) {
        const uint64_t uid = stack.back().sheet_uid;
        int32_t index = uid == 0 ? active_sheet : -1;
        for (size_t i = 0; i < sheets.size() && index < 0; ++i)
            if (sheets[i]->uid == uid) index = static_cast<int32_t>(i);
        if (index < 0) {
            stack.pop_back();  // its sheet was deleted or belonged to another workbook
            continue;
        }
        if (index != active_sheet) {
            cancel_edit();
            store_sheet();
            load_sheet(index);
        }
        return true;
    }
    return false;
}

void CellGrid::undo() {
    if (!activate_snapshot_sheet(undo_stack)) return;
    UndoState current;
    if (capture_undo_state(current)) redo_stack.push_back(std::move(current));
    UndoState snap = std::move(undo_stack.back());
    undo_stack.pop_back();
    apply_snapshot(snap);
    mark_changed();
    set_status(ui_text(spanish, "undone"));
}

void CellGrid::redo() {
    if (!activate_snapshot_sheet(redo_stack)) return;
    UndoState current;
    if (capture_undo_state(current)) undo_stack.push_back(std::move(current));
    UndoState snap = std::move(redo_stack.back());
    redo_stack.pop_back();
    apply_snapshot(snap);
    mark_changed();
    set_status(ui_text(spanish, "redone"));
}

void CellGrid::apply_snapshot(const UndoState& snap) {
    if (sheet == nullptr) return;
    undo_suspended = true;
    int32_t max_col = -1, max_row = -1;
    kstv_sheet_used_bounds(sheet, &max_col, &max_row, nullptr);
    kstv_sheet_begin_bulk(sheet);
    static const std::string kEmpty;
    // The used cells that the snapshot does not hold, or holds with another text, change; then the
    // snapshot's cells that are empty now are written. Both passes visit cells, not the area.
    std::vector<std::pair<int32_t, int32_t>> filled;
    walk_used_cells(sheet, CellRect{0, 0, max_col, max_row},
                    [&](int32_t col, int32_t row) { filled.emplace_back(col, row); });
    // A logical constant goes back through the engine's logical setter: its input reads as the
    // text TRUE or FALSE would.
    auto write = [&](int32_t col, int32_t row, uint64_t key, const std::string& text) {
        if (snap.logicals.count(key) != 0) kstv_sheet_set_cell_logical(sheet, col, row, text == "TRUE" ? 1 : 0, nullptr);
        else kstv_sheet_set_cell(sheet, col, row, text.c_str(), nullptr);
    };
    for (const auto& [col, row] : filled) {
        const uint64_t key = cell_key(col, row);
        const auto it = snap.inputs.find(key);
        const std::string& wanted = it == snap.inputs.end() ? kEmpty : it->second;
        if (read_input(sheet, col, row) != wanted ||
            (snap.logicals.count(key) != 0) != is_logical_constant(sheet, col, row))
            write(col, row, key, wanted);
    }
    for (const auto& [key, text] : snap.inputs) {
        const int32_t col = key_col(key), row = key_row(key);
        if (kstv_sheet_cell_kind(sheet, col, row) == 0) write(col, row, key, text);
    }
    kstv_sheet_end_bulk(sheet);

    number_formats = snap.number_formats;
    decimals = snap.decimals;
    custom_formats = snap.custom_formats;
    format_layers = snap.format_layers;
    cell_styles = snap.cell_styles;
    style_layers = snap.style_layers;
    cf_rules = snap.cf_rules;
    hyperlinks = snap.hyperlinks;
    validations = snap.validations;
    notes = snap.notes;
    note_authors = snap.note_authors;
    merges = snap.merges;
    col_widths = snap.col_widths;
    row_heights = snap.row_heights;
    hidden_rows = snap.hidden_rows;
    hidden_cols = snap.hidden_cols;
    charts = snap.charts;
    selected_chart = snap.selected_chart >= 0 && snap.selected_chart < static_cast<int32_t>(charts.size())
                         ? snap.selected_chart
                         : -1;
    objects = snap.objects;
    selected_object = snap.selected_object >= 0 && snap.selected_object < static_cast<int32_t>(objects.size())
                          ? snap.selected_object
                          : -1;
    chart_moving = chart_resizing = object_moving = object_resizing = false;
    cursor_col = std::clamp(snap.cursor_col, 0, kMaxCol);
    cursor_row = std::clamp(snap.cursor_row, 0, kMaxRow);
    anchor_col = std::clamp(snap.anchor_col, 0, kMaxCol);
    anchor_row = std::clamp(snap.anchor_row, 0, kMaxRow);
    col_slots.clear();
    row_slots.clear();
    cancel_edit();
    undo_suspended = false;
    ensure_cursor_visible();
    request_repaint();
}

void CellGrid::record_change(int32_t col, int32_t row, const std::string& before, const std::string& after) {
    const uint64_t uid = active_sheet_uid();
    for (TrackedChange& entry : change_log) {
        if (entry.sheet_uid != uid || entry.col != col || entry.row != row) continue;
        entry.after = after;
        if (entry.after == entry.before) {
            const int32_t seq = entry.seq;
            change_log.erase(std::remove_if(change_log.begin(), change_log.end(),
                                            [seq](const TrackedChange& e) { return e.seq == seq; }),
                             change_log.end());
        }
        return;
    }
    ++change_seq;
    change_log.push_back(TrackedChange{change_seq, uid, col, row, before, after});
}

}  // namespace kestova::calc
