// Cell notes and sheet protection. A note is edited through one prompt that tells Cancel from a
// confirmed empty answer; the protection password lives in memory only and is compared byte for
// byte.
#include <string>

#include "cell_grid.hpp"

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
    const kstv_result r = kstv_ui_prompt_text_ex(window, spanish_text("Comment", "Comentario"),
                                                 spanish_text("Note (blank to delete):", "Nota (vac\xC3\xADo para borrar):"),
                                                 current.c_str(), answer, kNoteBytes, &length, &accepted);
    // Cancel, a failed prompt and an answer too long for the note leave everything as it was.
    if (r != KSTV_OK || accepted == 0) return;
    record_undo();
    if (length > 0) notes[key] = std::string(answer, static_cast<size_t>(length));
    else notes.erase(key);
    request_repaint();
}

void CellGrid::protect_sheet() {
    if (window == nullptr) return;
    commit_edit();
    char answer[kPasswordBytes] = {};
    int32_t length = 0;
    if (!sheet_protected) {
        // The masked prompt reports Cancel as an empty answer: cancelling protects without a password.
        if (kstv_ui_prompt_password(window, spanish_text("Protect Sheet", "Proteger hoja"),
                                    spanish_text("Password (optional):", "Contrase\xC3\xB1" "a (opcional):"), answer,
                                    kPasswordBytes, &length) != KSTV_OK)
            return;
        protect_password.assign(answer, static_cast<size_t>(length));
        sheet_protected = true;
        set_status("Sheet protected", "Hoja protegida");
    } else if (protect_password.empty()) {
        sheet_protected = false;
        set_status("Sheet unprotected", "Hoja desprotegida");
    } else {
        if (kstv_ui_prompt_password(window, spanish_text("Unprotect Sheet", "Desproteger hoja"),
                                    spanish_text("Password:", "Contrase\xC3\xB1" "a:"), answer, kPasswordBytes,
                                    &length) != KSTV_OK)
            return;
        if (protect_password == std::string(answer, static_cast<size_t>(length))) {
            sheet_protected = false;
            protect_password.clear();
            set_status("Sheet unprotected", "Hoja desprotegida");
        } else {
            set_status("Incorrect password", "Contrase\xC3\xB1" "a incorrecta");
        }
    }
    request_repaint();
}

}  // namespace kestova::calc
