// In-cell editing: the edit buffer, the commit pipeline (protection, AutoCorrect, validation,
// undo, the engine write, the automatic Date kind, the change log), clearing the selection's
// contents and the protection check of sheet-changing commands.
#include <algorithm>

#include "cell_grid.hpp"
#include "kstv_runtime.h"
#include "text_helpers.hpp"
#include "typed_entry.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr size_t kClearOneByOne = 64;

// Digits with exactly two "-" or "/" separators, as 3/14/2025 or 2025-03-14.
bool looks_like_typed_date(const std::string& text) {
    if (text.empty() || text[0] == '=' || text[0] == '\'') return false;
    int32_t separators = 0;
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c == '-' || c == '/') ++separators;
        else return false;
    }
    return digit && separators == 2;
}

// =TODAY(, =NOW( or =DATE( at the start of a formula, letters in any case.
bool starts_with_date_function(const std::string& text) {
    if (text.size() < 2 || text[0] != '=') return false;
    for (const char* name : {"TODAY(", "NOW(", "DATE("}) {
        const size_t n = std::char_traits<char>::length(name);
        if (text.size() < n + 1) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) {
            char c = text[i + 1];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == name[i];
        }
        if (same) return true;
    }
    return false;
}

const char* style_word(int32_t style, bool spanish) {
    switch (std::clamp(style, 0, 2)) {
        case 0: return ui_text_c(spanish, "alert_stop");
        case 1: return ui_text_c(spanish, "alert_warning");
        default: return ui_text_c(spanish, "alert_information");
    }
}

}  // namespace

void CellGrid::begin_edit(const std::string& initial) {
    editing = true;
    edit_rejected = false;
    edit_text = initial;
    point_ref_len = 0;
}

void CellGrid::cancel_edit() {
    editing = false;
    edit_text.clear();
    point_ref_len = 0;
}

bool CellGrid::blocked_by_protection() {
    if (!sheet_protected) return false;
    set_status(ui_text(spanish, "sheet_protected_edit"));
    request_repaint();
    return true;
}

void CellGrid::commit_edit() {
    edit_rejected = false;
    if (!editing) return;
    if (sheet_protected) {
        edit_rejected = true;
        cancel_edit();
        blocked_by_protection();
        return;
    }
    std::string entry = edit_text;
    if (autocorrect_enabled) apply_autocorrect(entry);
    // A decorated number reaches the engine, and the validation rule, as its value's text; TRUE
    // and FALSE as the engine's logical constants.
    const TypedEntry typed = read_typed_entry(entry);
    const bool logical = typed.kind == TypedEntry::Kind::logical;
    const std::string stored = typed.kind == TypedEntry::Kind::number ? number_input_text(typed.value)
                               : logical                              ? (typed.value != 0 ? "TRUE" : "FALSE")
                                                                      : entry;

    if (const ValidationRule* rule = validation_at(cursor_col, cursor_row); rule != nullptr && !rule->accepts(stored)) {
        if (rule->show_error) {
            const std::string reference = a1_reference(cursor_col, cursor_row);
            const std::string title = !rule->error_title.empty()
                                          ? rule->error_title
                                          : ui_text_c(spanish, "validation_error");
            const std::string message =
                !rule->error_message.empty()
                    ? rule->error_message
                    : std::string(ui_text_c(spanish, "invalid_entry_for")) + reference;
            set_status(std::string(style_word(rule->error_style, spanish)) + ": " + title + " \xE2\x80\x94 " + message);
            if (std::clamp(rule->error_style, 0, 2) == 0) {
                // Refused: the editor stays open with the typed text and nothing is written.
                edit_rejected = true;
                request_repaint();
                return;
            }
        }
    }

    if (sheet == nullptr) {
        cancel_edit();
        return;
    }
    const uint64_t key = cell_key(cursor_col, cursor_row);
    const std::string before = cell_input(cursor_col, cursor_row);
    // The text TRUE and the logical TRUE have one input: the kind tells them apart.
    const bool changed = before != stored || typed_format_differs(typed, key) ||
                         logical != is_logical_constant(sheet, cursor_col, cursor_row);
    if (changed) record_undo();
    kstv_error err{};
    const kstv_result written =
        logical ? kstv_sheet_set_cell_logical(sheet, cursor_col, cursor_row, typed.value != 0 ? 1 : 0, &err)
                : kstv_sheet_set_cell(sheet, cursor_col, cursor_row, stored.c_str(), &err);
    if (written != KSTV_OK) kstv_log_warn("calc", err.message);

    if (typed.kind == TypedEntry::Kind::number) {
        apply_typed_format(typed, key);
    } else if (kstv_sheet_cell_kind(sheet, cursor_col, cursor_row) == 1 && looks_like_typed_date(entry)) {
        number_formats[key] = kFormatDate;
    } else if (starts_with_date_function(entry) && number_formats.count(key) == 0) {
        number_formats[key] = kFormatDate;
    }
    if (changed && track_changes) record_change(cursor_col, cursor_row, before, stored);
    cancel_edit();
}

bool CellGrid::typed_format_differs(const TypedEntry& typed, uint64_t key) const {
    if (typed.kind != TypedEntry::Kind::number) return false;
    const auto own_code = custom_formats.find(key);
    const auto own_kind = number_formats.find(key);
    if (!typed.custom_code.empty())
        return own_code == custom_formats.end() || own_code->second != typed.custom_code ||
               own_kind != number_formats.end();
    if (typed.format_kind == 0) return false;
    const auto own_decimals = decimals.find(key);
    return own_kind == number_formats.end() || own_kind->second != typed.format_kind ||
           own_decimals == decimals.end() || own_decimals->second != typed.decimals || own_code != custom_formats.end();
}

void CellGrid::apply_typed_format(const TypedEntry& typed, uint64_t key) {
    if (!typed.custom_code.empty()) {
        // The code alone decides how the cell shows.
        custom_formats[key] = typed.custom_code;
        number_formats.erase(key);
        decimals.erase(key);
    } else if (typed.format_kind != 0) {
        number_formats[key] = typed.format_kind;
        decimals[key] = typed.decimals;
        custom_formats.erase(key);
    }
}

void CellGrid::clear_contents() {
    if (blocked_by_protection()) return;
    if (sheet != nullptr) {
        record_undo();
        // Cells past the used range hold nothing: the walk stops at its edge.
        std::vector<std::pair<int32_t, int32_t>> filled;
        for_each_selected_cell([&](int32_t c, int32_t r) { filled.emplace_back(c, r); });
        // Many cells are cleared in one bulk update (one recalculation at its end); a few are
        // cleared one by one, which recalculates only their dependents.
        const bool bulk = filled.size() > kClearOneByOne;
        if (bulk) kstv_sheet_begin_bulk(sheet);
        for (const auto& [c, r] : filled) kstv_sheet_set_cell(sheet, c, r, "", nullptr);
        if (bulk) kstv_sheet_end_bulk(sheet);
    }
    cancel_edit();
    request_repaint();
}

}  // namespace kestova::calc
