// Line Spacing, Paragraph, Text Direction and Text Language of the edited box.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "dialog_fields.hpp"
#include "kstv_ui.h"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace paragraph_dialogs {

// Changes paragraph and language settings of the box being edited. Each command fills its dialog
// from the box, and after it closes looks the box up again, pushes an undo entry, and writes back
// values checked or limited to their range. Numbers travel as text: formatted and fill_field put
// them into the fields, field_integer and field_number read them out. Text language differs in
// that it also works without a box, because it sets the language of the whole deck too.
constexpr size_t kIntegerCapacity = 8;
constexpr size_t kDecimalCapacity = 16;
// The widest integer read from a field before a range check.
constexpr double kIntegerLimit = 1e9;

// The name is the row shown to the user; the tag is the value stored in the box and the deck.
struct Language {
    const char* name;
    const char* tag;
};

// The list index picks the tag. prompt_text_language counts on exactly eight entries, so its array
// size, loop and range check must change with this table.
constexpr Language kLanguages[] = {
    {"English (United States)", "en-US"}, {"English (United Kingdom)", "en-GB"}, {"Spanish (Spain)", "es-ES"},
    {"Spanish (Mexico)", "es-MX"},        {"French (France)", "fr-FR"},          {"German (Germany)", "de-DE"},
    {"Portuguese (Brazil)", "pt-BR"},     {"Italian (Italy)", "it-IT"},
};

// The whole part of the field's number (0 for no number), within +-kIntegerLimit.
int32_t field_integer(const char* text) {
    // Truncation goes toward zero: 2.9 gives 2 and -0.5 gives 0. The limit of 1e9 is below the
    // largest int32_t, about 2.147e9, so the cast cannot overflow.
    return static_cast<int32_t>(std::trunc(::slides::field_number(text, -kIntegerLimit, kIntegerLimit)));
}

// The format must hold exactly one conversion for a double; "%.2f" with 1.5 gives 1.50.
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace paragraph_dialogs

void MainWindow::prompt_line_spacing() {
    if (window == nullptr || active_text_box() == nullptr) return;
    static const char* const kRows[] = {"1.0", "1.5", "2.0", "3.0"};
    // Parallel to kRows: the chosen row index picks the factor.
    static const float kFactors[] = {1.0f, 1.5f, 2.0f, 3.0f};
    const int32_t choice = kstv_ui_list_dialog(window, tr("dialog.line_spacing"), kRows, 4, 0, nullptr);
    if (choice < 0 || choice > 3 || active_text_box() == nullptr) return;
    push_undo();
    active_text_box()->line_spacing = kFactors[choice];
    // The three flags stand for line spacing, space before and space after; only the one for the
    // value just set is passed as true.
    active_text_box()->clear_paragraph_spacing(true, false, false);
    request_repaint();
}

void MainWindow::prompt_paragraph() {
    TextBox* box = active_text_box();
    if (window == nullptr || box == nullptr) return;
    // Kept until after the dialog, where the decimal fields are compared with it. A stored spacing
    // of 1.333 is shown as 1.33 and stays 1.333 if left alone. An alignment outside 0..3 is shown
    // as 0, and a spacing of 0 or less as 1.00.
    const std::string shown[5] = {
        std::to_string(box->align >= 0 && box->align <= 3 ? box->align : 0),
        paragraph_dialogs::formatted("%.2f", box->line_spacing > 0 ? box->line_spacing : 1.0),
        paragraph_dialogs::formatted("%.1f", box->space_before),
        paragraph_dialogs::formatted("%.1f", box->space_after),
        std::to_string(box->indent_level),
    };
    char alignment[paragraph_dialogs::kIntegerCapacity], spacing[paragraph_dialogs::kDecimalCapacity];
    char before[paragraph_dialogs::kDecimalCapacity], after[paragraph_dialogs::kDecimalCapacity];
    char indent[paragraph_dialogs::kIntegerCapacity];
    char* texts[5] = {alignment, spacing, before, after, indent};
    const size_t capacities[5] = {sizeof alignment, sizeof spacing, sizeof before, sizeof after, sizeof indent};
    const char* labels[5] = {
        tr("alignment_number"), tr("line_spacing_range"), tr("space_before_pt"), tr("space_after_pt"),
        tr("indent_level_range"),
    };
    // Zeroed fields have kind 0, a text row, so only label, buffer and capacity need filling in.
    kstv_ui_form_field fields[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        ::slides::fill_field(texts[i], capacities[i], shown[i]);
        fields[i].label = labels[i];
        fields[i].text = texts[i];
        fields[i].text_capacity = static_cast<int32_t>(capacities[i]);
    }
    if (kstv_ui_form_dialog(window, tr("paragraph"), fields, 5) != 1) return;
    if (active_text_box() == nullptr) return;
    push_undo();
    // Fetched again rather than reusing the pointer from before the dialog and push_undo, which
    // may no longer point at the edited box.
    box = active_text_box();
    const int32_t align = paragraph_dialogs::field_integer(alignment);
    // A number outside 0..3 is ignored and the old alignment stays.
    if (align >= 0 && align <= 3) box->set_align(align);
    // Decimal fields confirmed as shown keep the exact stored value.
    if (::slides::field_edited(spacing, shown[1])) {
        // The limits are wide on purpose, so a typed 10 arrives as 10, fails the 0.5..6 check and
        // leaves the spacing unchanged instead of being pulled to the nearest bound.
        const double factor = ::slides::field_number(spacing, -paragraph_dialogs::kIntegerLimit,
                                                     paragraph_dialogs::kIntegerLimit);
        if (factor >= 0.5 && factor <= 6) {
            box->line_spacing = static_cast<float>(factor);
            box->clear_paragraph_spacing(true, false, false);
        }
    }
    if (::slides::field_edited(before, shown[2])) {
        // Here the range 0..96 is handed to field_number itself, so there is no separate check.
        box->space_before = static_cast<float>(::slides::field_number(before, 0, 96));
        box->clear_paragraph_spacing(false, true, false);
    }
    if (::slides::field_edited(after, shown[3])) {
        box->space_after = static_cast<float>(::slides::field_number(after, 0, 96));
        box->clear_paragraph_spacing(false, false, true);
    }
    // Limited rather than refused: 12 becomes 8 and -3 becomes 0.
    box->indent_level = std::clamp(paragraph_dialogs::field_integer(indent), 0, 8);
    request_repaint();
}

void MainWindow::prompt_text_direction() {
    if (window == nullptr) return;
    const char* title = tr("text_direction");
    TextBox* box = active_text_box();
    // Tells the user to select a box, where the spacing and paragraph commands simply return.
    if (box == nullptr) {
        kstv_ui_message_box(window, title, tr("select_text_box_first"));
        return;
    }
    char columns[paragraph_dialogs::kIntegerCapacity];
    ::slides::fill_field(columns, sizeof columns, std::to_string(std::clamp(box->columns, 1, 4)));
    kstv_ui_form_field fields[2] = {};
    fields[0].kind = 2;
    fields[0].label = tr("direction");
    // The choices come as one string from the string table. Their positions are stored as
    // direction, so every translation needs the same three entries in the same order.
    fields[0].choices = tr("text_directions");
    fields[0].selected = std::clamp(box->direction, 0, 2);
    fields[1].label = tr("columns_range");
    fields[1].text = columns;
    fields[1].text_capacity = sizeof columns;
    if (kstv_ui_form_dialog(window, title, fields, 2) != 1 || active_text_box() == nullptr) return;
    push_undo();
    box = active_text_box();
    box->direction = std::clamp(fields[0].selected, 0, 2);
    // An empty field reads as 0 and so becomes 1 column; 9 becomes 4.
    box->columns = std::clamp(paragraph_dialogs::field_integer(columns), 1, 4);
    request_repaint();
}

void MainWindow::prompt_text_language() {
    if (window == nullptr) return;
    const char* rows[8];
    for (size_t i = 0; i < 8; ++i) rows[i] = paragraph_dialogs::kLanguages[i].name;
    const int32_t choice = kstv_ui_list_dialog(window, tr("text_language"), rows, 8, 0, nullptr);
    if (choice < 0 || choice > 7) return;
    const char* tag = paragraph_dialogs::kLanguages[choice].tag;
    // The box is optional: with none being edited, only the deck's language below changes.
    if (active_text_box() != nullptr) {
        push_undo();
        active_text_box()->language = tag;
    }
    deck.properties.language = tag;
    // Set directly, because the deck's language changes even when no box was edited and no undo
    // entry was pushed.
    dirty = true;
    slides_log().info("slides: text language set to {}", tag);
    request_repaint();
}

}  // namespace kestova::slides
