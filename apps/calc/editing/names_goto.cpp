// Defined names and Go To: naming the selection, the Name Manager, Go To Name and its menu, names
// made from row and column labels, and Go To a typed reference. The names live in the engine's
// process-wide registry; outcomes other than Create Names go to the log.
#include <algorithm>

#include "cell_grid.hpp"
#include "kstv_runtime.h"
#include "edit_routines.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Copies the name registry into a list of entries and turns a picked, typed or labelled name into
// a cursor move or a definition. Each command commits the open edit before it reads the selection
// or the registry. Picked and typed names go through go_to_name_entry, which changes sheet where
// needed, and on to go_to_cell, which moves and scrolls; a typed reference takes that last step
// directly. The two defining commands build their range text from the selection and test the name
// before they register it.
constexpr float kNameMenuX = 200.0f, kNameMenuY = 80.0f;

// A confirmed, trimmed answer of a one-line prompt; empty when cancelled, empty or too long.
std::string ask(CellGrid& g, const char* title, const char* label, const std::string& initial, size_t capacity) {
    std::string buffer(capacity, '\0');
    int32_t length = 0;
    if (kstv_ui_prompt_text(g.window, title, label, initial.c_str(), buffer.data(), static_cast<int32_t>(capacity),
                            &length) != KSTV_OK ||
        length <= 0)
        return {};
    // Cuts the buffer to the answer; the minimum keeps a larger reported length from growing it.
    buffer.resize(std::min(static_cast<size_t>(length), capacity));
    // An answer of blanks alone becomes empty here, and the callers treat that like a cancel.
    return trim_blanks(buffer);
}

// A copy of one registry entry. It does not follow later changes, so a list must be read again
// after a name is deleted.
struct NameEntry {
    std::string name, ref;
    kstv_sheet* sheet = nullptr;  // the block's sheet
    kstv_sheet* scope = nullptr;  // the sheet the name belongs to; null for the workbook
};

// The names to list: a file's hidden names are kept but not shown.
std::vector<NameEntry> registry_entries() {
    std::vector<NameEntry> entries;
    const int32_t count = kstv_sheet_name_count();
    for (int32_t i = 0; i < count; ++i) {
        NameEntry e;
        bool hidden = false;
        // Hidden and unreadable entries are skipped, so positions here can differ from registry
        // indices: with entry 1 of 0 to 2 hidden, registry entry 2 sits at position 1. Callers
        // must index this list and not the registry.
        if (read_name_entry(i, &e.name, &e.sheet, &e.ref, &e.scope, &hidden) && !hidden) entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace

// Clamps in 64 bits before narrowing, so a position outside the grid lands on its nearest edge:
// column -1 becomes 0.
void CellGrid::go_to_cell(int64_t col, int64_t row) {
    set_active_cell(static_cast<int32_t>(std::clamp<int64_t>(col, 0, kMaxCol)),
                    static_cast<int32_t>(std::clamp<int64_t>(row, 0, kMaxRow)));
    ensure_cursor_visible();
    request_repaint();
}

void CellGrid::go_to_name_entry(kstv_sheet* owner, const std::string& ref) {
    int32_t c = 0, r = 0;
    // Only the first cell of the range is needed. Parsing comes before the sheet change, so an
    // unreadable reference leaves the user where they were.
    if (!parse_range(ref, &c, &r, nullptr, nullptr)) return;
    if (owner != nullptr && owner != sheet) {
        for (size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i]->sheet == owner) switch_sheet(static_cast<int32_t>(i));
    }
    // Must follow the sheet change, because it moves the cursor of the sheet that is active at
    // that moment.
    go_to_cell(c, r);
}

void CellGrid::define_name() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    const CellRect band = selection_rect();
    // The same text is shown in the prompt and stored as the name's range.
    const std::string ref = range_text(band.first_col, band.first_row, band.last_col, band.last_row);
    const std::string label = std::string(ui_text_c(spanish, "name_for_selection")) + ref + "):";
    const std::string name = ask(*this, ui_text_c(spanish, "define_name"), label.c_str(), "", 128);
    if (name.empty()) return;
    // Only a name that formulas can use: the rule of the formula language.
    if (kstv_compute_is_valid_name(name.c_str()) == 0) {
        kstv_log_warn("calc", ("Define Name: invalid name '" + name + "'").c_str());
        return;
    }
    kstv_sheet_define_name(sheet, name.c_str(), ref.c_str());
    kstv_log_info("calc", ("Defined name '" + name + "' = " + ref).c_str());
    request_repaint();
}

void CellGrid::name_manager() {
    if (window == nullptr) return;
    commit_edit();
    while (true) {
        // Read afresh on each pass, so that a deleted name is gone from the next list.
        const std::vector<NameEntry> entries = registry_entries();
        // Also ends the dialog once the last listed name has been deleted.
        if (entries.empty()) {
            kstv_log_info("calc", ui_text_c(spanish, "name_manager_no_names"));
            return;
        }
        std::vector<std::string> lines;
        // One line per entry in the same order, so a row number from the dialog indexes entries
        // directly.
        for (const NameEntry& e : entries) lines.push_back(e.name + " = " + e.ref);
        std::vector<const char*> items;
        for (const std::string& line : lines) items.push_back(line.c_str());
        int32_t deleted = -1;
        const int32_t chosen = kstv_ui_list_dialog(window, ui_text_c(spanish, "name_manager"),
                                                   items.data(), static_cast<int32_t>(items.size()), 1, &deleted);
        // Choosing a row jumps to the name and closes the dialog; only a deletion, reported as -2,
        // brings the list up again.
        if (chosen >= 0 && chosen < static_cast<int32_t>(entries.size())) {
            go_to_name_entry(entries[static_cast<size_t>(chosen)].sheet, entries[static_cast<size_t>(chosen)].ref);
            return;
        }
        if (chosen != -2) return;
        if (deleted < 0 || deleted >= static_cast<int32_t>(entries.size())) return;
        const NameEntry& e = entries[static_cast<size_t>(deleted)];
        // A name that belongs to one sheet is removed on that sheet. A workbook name goes through
        // the sheet of its block, or the active sheet when the entry has none.
        if (e.scope != nullptr) kstv_sheet_define_name_v2(e.scope, e.name.c_str(), nullptr, 0);
        else kstv_sheet_define_name(e.sheet != nullptr ? e.sheet : sheet, e.name.c_str(), "");
        kstv_log_info("calc", ("Name Manager: deleted '" + e.name + "'").c_str());
        request_repaint();
    }
}

void CellGrid::goto_name_menu() {
    if (window == nullptr) return;
    commit_edit();
    const std::vector<NameEntry> entries = registry_entries();
    if (entries.empty()) {
        kstv_log_info("calc", ui_text_c(spanish, "go_to_name_none"));
        return;
    }
    // The items point into the strings of entries, which therefore has to stay unchanged until the
    // menu closes. Ids are index + 1, which keeps 0 free.
    std::vector<kstv_ui_menu_item> items;
    for (size_t i = 0; i < entries.size(); ++i)
        items.push_back({entries[i].name.c_str(), static_cast<int32_t>(i) + 1, 0});
    // The offsets are unscaled and counted from the view's corner: with view_x 10 and scale 1.5
    // the menu opens at x = 10 + 200 * 1.5 = 310.
    const auto x = static_cast<int32_t>(view_x + kNameMenuX * scale);
    const auto y = static_cast<int32_t>(view_y + kNameMenuY * scale);
    const int32_t chosen = kstv_ui_show_context_menu(window, items.data(), static_cast<int32_t>(items.size()), x, y);
    if (chosen >= 1 && chosen <= static_cast<int32_t>(entries.size()))
        go_to_name_entry(entries[static_cast<size_t>(chosen) - 1].sheet, entries[static_cast<size_t>(chosen) - 1].ref);
}

void CellGrid::goto_name() {
    if (window == nullptr) return;
    commit_edit();
    const std::string typed =
        ask(*this, ui_text_c(spanish, "go_to_name"), ui_text_c(spanish, "defined_name"), "", 128);
    if (typed.empty()) return;
    // Only the typed side is lowered, so the exact comparison below relies on the registry giving
    // its names in lower case.
    const std::string wanted = ascii_lower(typed);
    for (const NameEntry& e : registry_entries()) {
        // The first match in registry order wins when sheets hold names spelled alike.
        if (e.name != wanted) continue;
        go_to_name_entry(e.sheet, e.ref);
        return;
    }
    kstv_log_warn("calc", ("Go To Name: '" + wanted + "' not found").c_str());
}

void CellGrid::go_to() {
    if (window == nullptr) return;
    commit_edit();
    // The prompt starts with the cursor's own reference, so confirming it unchanged stays on the
    // same cell.
    const std::string typed = ask(*this, ui_text_c(spanish, "go_to"), ui_text_c(spanish, "go_to_reference"),
                                    a1_reference(cursor_col, cursor_row), 64);
    if (typed.empty()) return;
    int32_t c = 0, r = 0;
    if (parse_range(typed, &c, &r, nullptr, nullptr)) go_to_cell(c, r);  // a range: its first cell
    else kstv_log_warn("calc", ("Go To: invalid reference '" + typed + "'").c_str());
}

void CellGrid::create_names_from_selection() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    const CellRect band = selection_rect();
    // A single cell has no room for both a label and the cells it names.
    if (band.first_col == band.last_col && band.first_row == band.last_row) return;
    kstv_ui_form_field field{};
    field.kind = 2;
    field.label = ui_text_c(spanish, "create_names_from_values");
    field.choices = ui_text_c(spanish, "top_row_left_column");
    // Preselects the first choice; the dialog leaves the user's answer in the same field.
    field.selected = 0;
    if (kstv_ui_form_dialog(window, ui_text_c(spanish, "create_names_from_selection"),
                            &field, 1) != 1)
        return;
    // 0 takes labels from the top row, 1 from the left column and 2 from both, as the two
    // conditions below show.
    const int32_t choice = field.selected;
    int64_t count = 0;
    // Names one range after its label cell. A label that yields no valid name is passed over
    // without being counted; two labels giving the same name count twice.
    const auto define = [&](int32_t label_col, int32_t label_row, const std::string& ref) {
        const std::string name = sanitize_defined_name(cell_engine_display(label_col, label_row));
        if (name.empty() || kstv_compute_is_valid_name(name.c_str()) == 0) return;
        kstv_sheet_define_name(sheet, name.c_str(), ref.c_str());
        ++count;
    };
    // Needs a row below the labels. For A1:C4 the label in B1 names B2:B4.
    if ((choice == 0 || choice == 2) && band.first_row < band.last_row)
        for (int32_t c = band.first_col; c <= band.last_col; ++c)
            define(c, band.first_row, range_text(c, band.first_row + 1, c, band.last_row));
    // Needs a column beside the labels. For A1:C4 the label in A2 names B2:C2. With both choices
    // the corner A1 is used twice, first for A2:A4 and then for B1:C1.
    if ((choice == 1 || choice == 2) && band.first_col < band.last_col)
        for (int32_t r = band.first_row; r <= band.last_row; ++r)
            define(band.first_col, r, range_text(band.first_col + 1, r, band.last_col, r));
    // Shown even when the count is 0, so the user sees that no label was usable.
    set_status(std::string(ui_text_c(spanish, "names_created")) + std::to_string(count));
    kstv_log_info("calc", ("create names from labels: " + std::to_string(count) + " defined").c_str());
    request_repaint();
}

}  // namespace kestova::calc
