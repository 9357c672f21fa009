// Sheet management: adding, deleting, duplicating, moving or copying and renaming sheets, and the
// tab colour. No sheet operation takes an undo step.
#include <algorithm>

#include "cell_grid.hpp"
#include "kstv_runtime.h"
#include "edit_routines.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Only the colour the picker starts from when a sheet has none, which tab_color marks with 0. It
// is not stored unless the user confirms it.
constexpr uint32_t kDefaultTabColor = 0xFF4472C4;

// The names the engine's registry binds to a sheet.
std::vector<std::string> names_on(kstv_sheet* owner) {
    // The names are copied into a list of their own, so delete_sheet can undefine them one by one
    // without disturbing the walk over the registry by index.
    std::vector<std::string> found;
    const int32_t count = kstv_sheet_name_count();
    for (int32_t i = 0; i < count; ++i) {
        char name[256] = {};
        char ref[64] = {};
        // The lengths go in as buffer capacities and come back as text lengths, so they are set
        // afresh for each entry.
        size_t name_len = sizeof name, ref_len = sizeof ref;
        kstv_sheet* bound = nullptr;
        if (kstv_sheet_name_at(i, name, &name_len, &bound, ref, &ref_len) != KSTV_OK) continue;
        if (bound == owner && name_len < sizeof name) found.emplace_back(name, name_len);
    }
    return found;
}

}  // namespace

// Gives the lowest free number: with Sheet1 and Sheet3 present the result is Sheet2. The index -1
// stands for no sheet, whereas rename_sheet passes the position of the sheet being renamed.
std::string CellGrid::next_sheet_name() const {
    for (int64_t n = 1;; ++n) {
        std::string name = "Sheet" + std::to_string(n);
        if (!name_in_use(name, -1)) return name;
    }
}

// Counting starts at 2, the original being the first. "Data" gives "Data (2)", or "Data (3)" if
// that is taken.
std::string CellGrid::unique_sheet_name(const std::string& base) const {
    for (int64_t n = 2;; ++n) {
        std::string name = base + " (" + std::to_string(n) + ")";
        if (!name_in_use(name, -1)) return name;
    }
}

void CellGrid::add_sheet() {
    commit_edit();
    const std::string name = next_sheet_name();
    std::unique_ptr<SheetState> state = make_sheet(name, false);
    if (!state) {
        kstv_log_warn("calc", "add_sheet: kstv_sheet_create failed");
        return;
    }
    // The grid itself holds the active sheet's state, so store_sheet must put it back into its
    // entry before load_sheet brings in another. The new sheet is made earlier, so a failure
    // returns with the active sheet still loaded.
    store_sheet();
    sheets.push_back(std::move(state));
    load_sheet(static_cast<int32_t>(sheets.size()) - 1);
    mark_changed();
    request_repaint();
}

void CellGrid::delete_sheet(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(sheets.size())) return;
    if (sheets.size() == 1) {
        kstv_log_info("calc", "delete_sheet: refusing to remove the last sheet");
        return;
    }
    commit_edit();
    const bool was_active = index == active_sheet;
    // When another sheet is deleted, the active one is saved here because load_sheet reloads it at
    // the end. The state of a deleted active sheet is thrown away instead.
    if (!was_active) store_sheet();
    kstv_sheet* handle = sheets[static_cast<size_t>(index)]->sheet;
    // The query connection names this sheet: it goes with it. The streamed connection names no
    // sheet and stays.
    if (handle != nullptr && handle == query_sheet) {
        query_sheet = nullptr;
        query_sheet_uid = 0;
        query_spec.clear();
        query_source.clear();
        query_col = query_row = query_rows = query_cols = 0;
    }
    // Undefining the names and ending the bulk update both need a live handle, so they come before
    // kstv_sheet_destroy.
    if (handle != nullptr) {
        // Names bound to the sheet would keep handing out its handle after it is gone.
        for (const std::string& name : names_on(handle)) kstv_sheet_define_name(handle, name.c_str(), "");
        // A sheet held in a bulk update by manual calculation is released first.
        const auto held = std::find(held_sheets.begin(), held_sheets.end(), handle);
        if (held != held_sheets.end()) {
            held_sheets.erase(held);
            kstv_sheet_end_bulk(handle);
        }
        kstv_sheet_destroy(handle);
        sheets[static_cast<size_t>(index)]->sheet = nullptr;
    }
    if (was_active) {
        sheet = nullptr;
        cancel_edit();
        // The grid's containers hold the deleted sheet's state: dropped with it.
        SheetState discard;
        move_sheet_containers(*this, discard);
    }
    sheets.erase(sheets.begin() + index);
    const int32_t last = static_cast<int32_t>(sheets.size()) - 1;
    // Deleting the active sheet activates the one that slides into its place, or the new last one.
    // Otherwise the active index drops by one if the gap lies before it: with sheet 2 active,
    // deleting sheet 0 gives 1.
    const int32_t next = was_active ? std::min(index, last) : active_sheet - (index < active_sheet ? 1 : 0);
    load_sheet(next);
    mark_changed();
    request_repaint();
}

void CellGrid::duplicate_sheet(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(sheets.size())) return;
    commit_edit();
    std::unique_ptr<SheetState> copy = clone_sheet(index, unique_sheet_name(sheets[static_cast<size_t>(index)]->name));
    if (!copy) {
        kstv_log_warn("calc", "duplicate_sheet: clone_sheet failed");
        return;
    }
    store_sheet();
    // The insertion point is right after the original; for the last sheet that is the end of the
    // list, which insert accepts.
    sheets.insert(sheets.begin() + index + 1, std::move(copy));
    load_sheet(index + 1);
    set_status(ui_text(spanish, "sheet_duplicated"));
    mark_changed();
    request_repaint();
}

void CellGrid::move_copy_sheet(int32_t index) {
    if (window == nullptr || index < 0 || index >= static_cast<int32_t>(sheets.size())) return;
    commit_edit();
    const int32_t count = static_cast<int32_t>(sheets.size());
    std::string choices;
    for (const auto& state : sheets) choices += state->name + ";";
    choices += ui_text_c(spanish, "move_to_end");
    kstv_ui_form_field fields[2] = {};
    fields[0].kind = 2;
    fields[0].label = ui_text_c(spanish, "before_sheet");
    fields[0].choices = choices.c_str();
    // Entry i means "before sheet i" and the extra last entry, number count, means the end. The
    // preset is the gap just after the sheet, so confirming it without a copy changes nothing.
    fields[0].selected = std::min(index + 1, count);
    fields[1].kind = 1;
    fields[1].label = ui_text_c(spanish, "create_copy");
    if (kstv_ui_form_dialog(window, ui_text_c(spanish, "move_or_copy_sheet"), fields, 2) != 1) return;
    const int32_t position = std::clamp(fields[0].selected, 0, count);
    if (fields[1].checked != 0) {
        std::unique_ptr<SheetState> copy =
            clone_sheet(index, unique_sheet_name(sheets[static_cast<size_t>(index)]->name));
        if (!copy) {
            kstv_log_warn("calc", "move_copy_sheet: clone_sheet failed");
            return;
        }
        store_sheet();
        sheets.insert(sheets.begin() + position, std::move(copy));
        load_sheet(position);
        set_status(ui_text(spanish, "sheet_copied"));
        mark_changed();
        request_repaint();
        return;
    }
    // The gaps on either side of the sheet both describe where it already stands.
    if (position == index || position == index + 1) return;
    store_sheet();
    std::unique_ptr<SheetState> moved = std::move(sheets[static_cast<size_t>(index)]);
    sheets.erase(sheets.begin() + index);
    // Removing the sheet shifts later ones down by one. Moving A before D in A, B, C, D has index
    // 0 and position 3, so the target is 2 and the order becomes B, C, A, D. Moving D before B
    // keeps position 1.
    const int32_t target = index < position ? position - 1 : position;
    sheets.insert(sheets.begin() + target, std::move(moved));
    load_sheet(target);
    set_status(ui_text(spanish, "sheet_moved"));
    mark_changed();
    request_repaint();
}

void CellGrid::rename_sheet(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(sheets.size()) || window == nullptr) return;
    commit_edit();
    SheetState& state = *sheets[static_cast<size_t>(index)];
    char answer[128] = {};
    int32_t length = 0;
    if (kstv_ui_prompt_text(window, ui_text_c(spanish, "rename_sheet"),
                            ui_text_c(spanish, "sheet_name"), state.name.c_str(), answer,
                            static_cast<int32_t>(sizeof answer), &length) != KSTV_OK ||
        length <= 0)
        return;
    const std::string name = trim_blanks(std::string(answer, static_cast<size_t>(length)));
    if (name.empty() || name == state.name) return;
    // Passing the sheet's own index lets the check tell it from the others. A clash is only logged
    // and the old name stays.
    if (name_in_use(name, index)) {
        kstv_log_warn("calc", ("rename_sheet: name already in use: " + name).c_str());
        return;
    }
    state.name = name;
    mark_changed();
    request_repaint();
}

void CellGrid::set_sheet_tab_color(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(sheets.size()) || window == nullptr) return;
    commit_edit();
    SheetState& state = *sheets[static_cast<size_t>(index)];
    uint32_t picked = 0;
    const uint32_t initial = state.tab_color != 0 ? state.tab_color : kDefaultTabColor;
    if (kstv_ui_pick_color(window, ui_text_c(spanish, "tab_color_title"), initial, &picked) != 1) return;
    state.tab_color = picked;
    mark_changed();
    request_repaint();
}

}  // namespace kestova::calc
