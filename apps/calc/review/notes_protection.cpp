// Cell notes and sheet protection. A note is edited through one prompt that tells Cancel from a
// confirmed empty answer; the protection password lives in memory only and is compared byte for
// byte.
#include <string>

#include "cell_grid.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kNoteBytes = 512;
constexpr int32_t kPasswordBytes = 128;

}  // namespace

void CellGrid::insert_comment() {
    if (window == nullptr) return;
    commit_edit();
    const uint64_t key = cell_key(cursor_col, cursor_row);
    const auto it = notes.find(key);
    const std::string current = it == notes.end() ? std::string() : it->second;
    char answer[kNoteBytes] = {};
    int32_t length = 0, accepted = 0;
    const kstv_result r = kstv_ui_prompt_text_ex(window, ui_text_c(spanish, "comment"),
                                                 ui_text_c(spanish, "note_blank_to_delete"),
                                                 current.c_str(), answer, kNoteBytes, &length, &accepted);
    // Cancel, a failed prompt and an answer too long for the note leave everything as it was.
    if (r != KSTV_OK || accepted == 0) return;
    record_undo();
    // An edited note keeps its author; a removed one takes it along.
    if (length > 0) {
        notes[key] = std::string(answer, static_cast<size_t>(length));
    } else {
        notes.erase(key);
        note_authors.erase(key);
    }
    request_repaint();
}

void CellGrid::protect_sheet() {
    if (window == nullptr) return;
    commit_edit();
    char answer[kPasswordBytes] = {};
    int32_t length = 0;
    if (!sheet_protected) {
        // The masked prompt reports Cancel as an empty answer: cancelling protects without a password.
        if (kstv_ui_prompt_password(window, ui_text_c(spanish, "protect_sheet"),
                                    ui_text_c(spanish, "password_optional"), answer,
                                    kPasswordBytes, &length) != KSTV_OK)
            return;
        protect_password.assign(answer, static_cast<size_t>(length));
        sheet_protected = true;
        set_status(ui_text(spanish, "sheet_protected"));
    } else if (protect_password.empty()) {
        sheet_protected = false;
        set_status(ui_text(spanish, "sheet_unprotected"));
    } else {
        if (kstv_ui_prompt_password(window, ui_text_c(spanish, "unprotect_sheet"),
                                    ui_text_c(spanish, "password"), answer, kPasswordBytes,
                                    &length) != KSTV_OK)
            return;
        if (protect_password == std::string(answer, static_cast<size_t>(length))) {
            sheet_protected = false;
            protect_password.clear();
            set_status(ui_text(spanish, "sheet_unprotected"));
        } else {
            set_status(ui_text(spanish, "incorrect_password"));
        }
    }
    request_repaint();
}

}  // namespace kestova::calc
