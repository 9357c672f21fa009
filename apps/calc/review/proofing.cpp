// The proofing commands: the spelling check over the active sheet's text cells, the thesaurus on
// the active cell's first word and the AutoCorrect options form. None of them consults sheet
// protection.
#include <cstdio>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "edit_routines.hpp"
#include "file_support.hpp"
#include "proofing_words.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr size_t kSuggestionLimit = 5;
constexpr int32_t kReplaceBytes = 64;
constexpr int32_t kWithBytes = 128;

// Formulas are kept out so that a word replacement does not rewrite part of a formula. The
// emptiness test comes first because text[0] is read next.
bool checked_input(const std::string& text) { return !text.empty() && text[0] != '='; }

// The list dialog over the texts; the chosen index, negative when cancelled or failed.
int32_t choose_from(kstv_ui_window* window, const std::string& title, const std::vector<std::string>& texts) {
    // The items point into the strings of `texts`, so that vector must stay unchanged until the
    // dialog returns.
    std::vector<const char*> items;
    for (const std::string& t : texts) items.push_back(t.c_str());
    return kstv_ui_list_dialog(window, title.c_str(), items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
}

}  // namespace

// Works in two passes: it collects the text cells, then asks about each unknown word in turn and
// writes every accepted replacement at once. Ignored words leave the sheet untouched.
void CellGrid::spell_check() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    const CellRect used = used_rect();
    if (used.empty()) {
        set_status(ui_text(spanish, "nothing_to_check"));
        request_repaint();
        return;
    }
    // The positions are gathered before the first dialog, so replacements do not alter the sheet
    // while it is being walked.
    std::vector<std::pair<int32_t, int32_t>> cells;
    walk_used_cells(sheet, used, [&](int32_t col, int32_t row) {
        if (kstv_sheet_cell_kind(sheet, col, row) == 2) cells.emplace_back(col, row);
    });
    int32_t flagged = 0, fixed = 0;
    bool snapshot_taken = false;
    for (const auto& [col, row] : cells) {
        std::string text = cell_input(col, row);
        if (!checked_input(text)) continue;
        std::vector<WordSpan> spans = word_spans(text);
        for (size_t i = 0; i < spans.size(); ++i) {
            const std::string word = text.substr(spans[i].offset, spans[i].length);
            if (is_known_word(word)) continue;
            ++flagged;
            // Entry 0 is the ignore choice and the suggestions follow from 1, so the chosen index
            // can be used on this vector directly. A word without suggestions still gets a list of
            // one entry.
            std::vector<std::string> choices{std::string(ui_text_c(spanish, "ignore")) + word};
            for (std::string& s : spelling_suggestions(word, kSuggestionLimit)) choices.push_back(std::move(s));
            const int32_t chosen =
                choose_from(window, std::string(ui_text_c(spanish, "spelling")) + word, choices);
            // Cancelling ends the whole check, not just this word. Replacements already written
            // stay in the sheet, hence the repaint when there are any.
            if (chosen < 0 || chosen >= static_cast<int32_t>(choices.size())) {
                set_status(ui_text(spanish, "check_cancelled"));
                if (fixed > 0) request_repaint();
                return;
            }
            if (chosen == 0) continue;
            // One snapshot, taken before the first replacement, covers the whole run, so a single
            // undo step holds every fix. A run in which nothing is replaced records none.
            if (!snapshot_taken) {
                record_undo();
                snapshot_taken = true;
            }
            // The word is replaced where it stands, not at an earlier occurrence of its letters.
            text.replace(spans[i].offset, spans[i].length, choices[static_cast<size_t>(chosen)]);
            // The whole text is written back, not just the word, because the sheet stores a cell's
            // input as one string.
            kstv_sheet_set_cell(sheet, col, row, text.c_str(), nullptr);
            ++fixed;
            // The fixed cell is read again from its first word.
            text = cell_input(col, row);
            // If the cell now reads as empty or as a formula, its remaining words are dropped and
            // the next cell follows.
            if (!checked_input(text)) break;
            // The old offsets no longer fit after a replacement of another length: turning "totl
            // cost" into "total cost" moves "cost" from offset 5 to 6.
            spans = word_spans(text);
            // The loop's ++i wraps this largest size_t value round to 0, so the next pass starts
            // at the first of the new spans.
            i = static_cast<size_t>(-1);
        }
    }
    if (flagged > 0) {
        char message[96];
        std::snprintf(message, sizeof message, ui_text_c(spanish, "spelling_fixed"),
                      fixed);
        set_status(message);
    } else {
        set_status(ui_text(spanish, "spelling_ok"));
    }
    request_repaint();
}

void CellGrid::thesaurus() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    const std::string text = cell_input(cursor_col, cursor_row);
    // An empty cell, a formula and a text without word bytes, such as "---", all end up with no
    // spans and share one message.
    const std::vector<WordSpan> spans = checked_input(text) ? word_spans(text) : std::vector<WordSpan>{};
    if (spans.empty()) {
        set_status(ui_text(spanish, "select_cell_containing_word"));
        request_repaint();
        return;
    }
    const std::string word = text.substr(spans[0].offset, spans[0].length);
    const std::vector<std::string> synonyms = thesaurus_synonyms(word);
    if (synonyms.empty()) {
        set_status(std::string(ui_text_c(spanish, "no_synonyms_for")) + word);
        request_repaint();
        return;
    }
    const int32_t chosen =
        choose_from(window, std::string(ui_text_c(spanish, "synonyms")) + word, synonyms);
    // Returns before the snapshot, so a cancelled list adds no undo step.
    if (chosen < 0 || chosen >= static_cast<int32_t>(synonyms.size())) return;
    std::string replaced = text;
    // Only the first word's bytes change: "total cost" with the synonym "sum" becomes "sum cost".
    replaced.replace(spans[0].offset, spans[0].length, synonyms[static_cast<size_t>(chosen)]);
    record_undo();
    kstv_sheet_set_cell(sheet, cursor_col, cursor_row, replaced.c_str(), nullptr);
    set_status(ui_text(spanish, "synonym_applied"));
    request_repaint();
}

void CellGrid::autocorrect_options() {
    if (window == nullptr) return;
    commit_edit();
    ensure_default_corrections();
    // The dialog writes the typed texts into these two buffers through the field pointers, so they
    // must outlive the call. They start empty, so existing rules are not shown in the form.
    char replace[kReplaceBytes] = {};
    char with[kWithBytes] = {};
    kstv_ui_form_field fields[3] = {};
    fields[0].kind = 1;
    fields[0].label = ui_text_c(spanish, "enable_autocorrect");
    fields[0].checked = autocorrect_enabled ? 1 : 0;
    fields[1].kind = 0;
    fields[1].label = ui_text_c(spanish, "replace_title");
    fields[1].text = replace;
    fields[1].text_capacity = kReplaceBytes;
    fields[2].kind = 0;
    fields[2].label = ui_text_c(spanish, "with");
    fields[2].text = with;
    fields[2].text_capacity = kWithBytes;
    // Any result but 1 leaves both the switch and the rule list as they were.
    if (kstv_ui_form_dialog(window, ui_text_c(spanish, "autocorrect"), fields, 3) != 1) return;
    // The switch is applied even when a rule is entered too; the status then mentions only the
    // rule.
    autocorrect_enabled = fields[0].checked != 0;
    const std::string from = trim_blanks(replace);
    const std::string to = trim_blanks(with);
    if (!from.empty()) {
        bool found = false;
        // The comparison is exact, so "Teh" and "teh" are separate rules. A match gets its new
        // replacement in place and keeps its position; otherwise the pair goes to the end.
        for (auto& rule : autocorrect_list) {
            if (rule.first != from) continue;
            rule.second = to;
            found = true;
            break;
        }
        if (!found) autocorrect_list.emplace_back(from, to);
        set_status(ui_text(spanish, "autocorrect_rule_added"));
    } else if (autocorrect_enabled) {
        set_status(ui_text(spanish, "autocorrect_on"));
    } else {
        set_status(ui_text(spanish, "autocorrect_off"));
    }
    request_repaint();
}

}  // namespace kestova::calc
