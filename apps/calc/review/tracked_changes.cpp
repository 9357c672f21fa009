// Review Changes: the change log as a list, and for the chosen entry a menu that accepts it (the
// cell keeps its text) or rejects it (the text before the first tracked edit comes back, on the
// entry's own sheet). Entries name their sheet by its uid, so adding, deleting or moving sheets
// never sends a rejection into another sheet.
#include <cmath>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr float kMenuOffset = 120.0f;
constexpr int32_t kAccept = 1;
constexpr int32_t kReject = 2;

}  // namespace

int32_t CellGrid::sheet_index_of(uint64_t uid) const {
    if (uid == 0) return -1;
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i]->uid == uid) return static_cast<int32_t>(i);
    return -1;
}

uint64_t CellGrid::active_sheet_uid() const {
    if (active_sheet < 0 || active_sheet >= static_cast<int32_t>(sheets.size())) return 0;
    return sheets[static_cast<size_t>(active_sheet)]->uid;
}

std::string CellGrid::change_label(const TrackedChange& c) const {
    const char* empty_text = ui_text_c(spanish, "empty");
    const int32_t index = sheet_index_of(c.sheet_uid);
    const std::string name = index >= 0 ? sheets[static_cast<size_t>(index)]->name : std::string();
    return name + "!" + a1_reference(c.col, c.row) + ":  \"" + (c.before.empty() ? empty_text : c.before) + "\" -> \"" +
           (c.after.empty() ? empty_text : c.after) + "\"";
}

void CellGrid::review_changes() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    while (!change_log.empty()) {
        std::vector<std::string> labels;
        for (const TrackedChange& c : change_log) labels.push_back(change_label(c));
        std::vector<const char*> items;
        for (const std::string& l : labels) items.push_back(l.c_str());
        const int32_t chosen = kstv_ui_list_dialog(
            window, ui_text_c(spanish, "review_changes_enter_accept"),
            items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
        if (chosen < 0 || chosen >= static_cast<int32_t>(change_log.size())) break;
        const kstv_ui_menu_item menu[] = {
            {ui_text_c(spanish, "accept_keep_new"), kAccept, 0},
            {ui_text_c(spanish, "reject_restore_old"), kReject, 0},
        };
        const auto x = static_cast<int32_t>(std::trunc(view_x + kMenuOffset * scale));
        const auto y = static_cast<int32_t>(std::trunc(view_y + kMenuOffset * scale));
        const int32_t action = kstv_ui_show_context_menu(window, menu, 2, x, y);
        const auto entry = change_log.begin() + chosen;
        if (action == kAccept) {
            change_log.erase(entry);
        } else if (action == kReject) {
            const int32_t index = sheet_index_of(entry->sheet_uid);
            if (index < 0) {
                // Its sheet was deleted: nothing is written anywhere and the entry stays.
                set_status(ui_text(spanish, "change_sheet_gone"));
            } else {
                if (index != active_sheet) switch_sheet(index);
                const TrackedChange change = *entry;
                change_log.erase(entry);
                record_undo();
                kstv_sheet_set_cell(sheet, change.col, change.row, change.before.c_str(), nullptr);
                set_active_cell(change.col, change.row);
            }
        }
        request_repaint();
    }
    if (change_log.empty()) set_status(ui_text(spanish, "no_pending_changes"));
    request_repaint();
}

}  // namespace kestova::calc
