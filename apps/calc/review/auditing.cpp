// Formula auditing: Error Checking lists the formulas that show an error, Trace Precedents and
// Trace Dependents fill the grid's arrow list (drawn by the painter), Remove Arrows empties it.
// The arrows belong to the grid, not to a sheet, so they stay through sheet switches.
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr size_t kMaxPrecedentArrows = 64;
constexpr size_t kNamedPrecedents = 8;
constexpr size_t kMaxDependents = 8;
constexpr const char* kEllipsis = " \xE2\x80\xA6";

std::string joined(const std::vector<std::string>& texts, size_t count) {
    std::string out;
    for (size_t i = 0; i < texts.size() && i < count; ++i) {
        if (i > 0) out += ", ";
        out += texts[i];
    }
    return out;
}

// The cells a reference text covers; "$" marks are read past, so $A$1:$B$3 covers A1:B3.
bool reference_rect(const CellGrid& grid, const std::string& ref, int32_t* c0, int32_t* r0, int32_t* c1, int32_t* r1) {
    std::string plain;
    for (const char ch : ref)
        if (ch != '$') plain += ch;
    return grid.parse_range(plain, c0, r0, c1, r1);
}

}  // namespace

void CellGrid::error_checking() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    struct Entry {
        std::string text;
        int32_t col, row;
    };
    std::vector<Entry> entries;
    walk_used_cells(sheet, used_rect(), [&](int32_t col, int32_t row) {
        // The engine gives formula errors kind 4 as it does the error elements of a spill, so a
        // listed cell is one with a formula of its own; typed texts (kind 2) and the elements
        // spilled into other cells are not listed.
        const int32_t kind = kstv_sheet_cell_kind(sheet, col, row);
        if (kind != 3 && kind != 4) return;
        const std::string input = cell_input(col, row);
        if (input.size() < 2 || input[0] != '=') return;
        const std::string shown = cell_engine_display(col, row);
        if (shown.empty() || shown[0] != '#') return;
        entries.push_back({a1_reference(col, row) + ":  " + shown, col, row});
    });
    if (entries.empty()) {
        set_status(ui_text(spanish, "no_formula_errors"));
        request_repaint();
        return;
    }
    std::vector<const char*> items;
    for (const Entry& e : entries) items.push_back(e.text.c_str());
    const int32_t chosen =
        kstv_ui_list_dialog(window, ui_text_c(spanish, "error_checking"), items.data(),
                            static_cast<int32_t>(items.size()), 0, nullptr);
    if (chosen < 0 || chosen >= static_cast<int32_t>(entries.size())) return;
    set_active_cell(entries[static_cast<size_t>(chosen)].col, entries[static_cast<size_t>(chosen)].row);
    ensure_cursor_visible();
    request_repaint();
}

void CellGrid::show_formula_precedents() {
    const std::string input = cell_input(cursor_col, cursor_row);
    if (input.empty() || input[0] != '=') {
        set_status(ui_text(spanish, "no_formula_in_active"));
        request_repaint();
        return;
    }
    std::vector<std::string> refs;
    collect_formula_refs(input, refs);
    if (refs.empty()) {
        set_status(ui_text(spanish, "no_precedents"));
        request_repaint();
        return;
    }
    tracer_arrows.clear();
    for (const std::string& ref : refs) {
        int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        if (!reference_rect(*this, ref, &c0, &r0, &c1, &r1)) continue;
        // Columns first, rows within each column; a large range stops at the arrow limit.
        for (int32_t c = c0; c <= c1 && tracer_arrows.size() < kMaxPrecedentArrows; ++c)
            for (int32_t r = r0; r <= r1 && tracer_arrows.size() < kMaxPrecedentArrows; ++r)
                tracer_arrows.push_back(TracerArrow{c, r, cursor_col, cursor_row, false});
    }
    std::string message = std::string(ui_text_c(spanish, "precedents")) + joined(refs, kNamedPrecedents);
    if (refs.size() > kNamedPrecedents) message += kEllipsis;
    set_status(message);
    request_repaint();
}

void CellGrid::show_formula_dependents() {
    if (sheet == nullptr) return;
    tracer_arrows.clear();
    std::vector<std::string> names;
    bool cut = false;
    const CellRect used = used_rect();
    int32_t col = -1, row = -1;
    while (!used.empty() && kstv_sheet_next_cell(sheet, used.first_col, used.first_row, used.last_col, used.last_row,
                                                 &col, &row) == 1) {
        if (col == cursor_col && row == cursor_row) continue;
        const std::string input = cell_input(col, row);
        if (input.size() < 2 || input[0] != '=') continue;
        std::vector<std::string> refs;
        collect_formula_refs(input, refs);
        bool covers = false;
        for (const std::string& ref : refs) {
            int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
            if (reference_rect(*this, ref, &c0, &r0, &c1, &r1) && cursor_col >= c0 && cursor_col <= c1 && cursor_row >= r0 &&
                cursor_row <= r1) {
                covers = true;
                break;
            }
        }
        if (!covers) continue;
        if (names.size() == kMaxDependents) {
            cut = true;
            break;
        }
        names.push_back(a1_reference(col, row));
        tracer_arrows.push_back(TracerArrow{cursor_col, cursor_row, col, row, true});
    }
    if (names.empty()) {
        set_status(ui_text(spanish, "no_dependents"));
    } else {
        std::string message = std::string(ui_text_c(spanish, "dependents")) + joined(names, names.size());
        if (cut) message += kEllipsis;
        set_status(message);
    }
    request_repaint();
}

void CellGrid::clear_tracer_arrows() {
    if (tracer_arrows.empty()) {
        set_status(ui_text(spanish, "no_arrows_to_remove"));
    } else {
        tracer_arrows.clear();
        set_status(ui_text(spanish, "arrows_removed"));
    }
    request_repaint();
}

}  // namespace kestova::calc
