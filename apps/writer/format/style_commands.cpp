// Paragraph commands through menus and forms: alignment, paragraph styles and the style menu,
// line spacing, the Paragraph form, tab stops, shading, borders, lists, update by example, the
// note options and the refresh of fields.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor_dialogs.hpp"
#include "para_ops.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// Text longer than 31 characters is cut by snprintf rather than overrunning the buffer.
std::string formatted(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A form number within [low, high]; false for an empty text, no number or one outside.
bool form_value(const std::string& text, double low, double high, double* value) {
    // The result is written only on success, so show_paragraph_dialog can reuse one variable for
    // all its fields.
    double v = 0;
    if (text.empty() || !parse_number(text, &v) || v < low || v > high) return false;
    *value = v;
    return true;
}

// "#RRGGBB" or "RRGGBB" (either case) as an opaque colour.
bool parse_hex_colour(const std::string& answer, uint32_t* colour) {
    std::string digits = answer;
    if (!digits.empty() && digits[0] == '#') digits.erase(0, 1);
    if (digits.size() != 6) return false;
    uint32_t value = 0;
    for (const char c : digits) {
        uint32_t d = 0;
        if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
        else return false;
        // Six digits fill the low 24 bits and leave the top byte for full opacity: "#FFF9C4"
        // becomes 0xFFFFF9C4. On failure the caller's colour is untouched.
        value = value * 16 + d;
    }
    *colour = 0xFF000000u | value;
    return true;
}

}  // namespace

void TextEditor::set_align(int32_t align) { for_each_selected_para(para_ops::set_align(align)); }
void TextEditor::set_para_style(int32_t style) { for_each_selected_para(para_ops::set_style(style)); }

void TextEditor::set_no_spacing() {
    if (doc == nullptr) return;
    // No Spacing is style 0 together with a flag, so both are set at once; show_style_menu checks
    // its row only when it finds the two together. It goes through the direct walk, so unlike
    // set_para_style it takes no formatting snapshot.
    for_each_selected_para_direct([](ParaFmt& f) {
        f.style = 0;
        f.no_spacing = true;
    });
    repaint();
}

void TextEditor::show_style_menu() {
    if (window == nullptr) return;
    const ParaFmt& f = caret_para_fmt();
    // Row 1 is style 0, row 2 is style 0 with no_spacing, and rows 3 to 8 are styles 1 to 6. Style
    // 3 therefore checks row 5, and choosing row 5 sets 5 - 2 = 3. A style outside 0 to 6 shows as
    // row 1.
    int32_t current = 1;
    if (f.no_spacing && f.style == 0) current = 2;
    else if (f.style >= 1 && f.style <= 6) current = f.style + 2;
    static constexpr const char* kLabels[8] = {
        "normal", "no_spacing", "heading_1",
        "heading_2", "heading_3", "subtitle",
        "quote", "intense_quote",
    };
    std::vector<MenuEntry> menu;
    for (int32_t i = 0; i < 8; ++i) menu.push_back({tr(kLabels[i]), i + 1, current == i + 1});
    const int32_t choice = popup_menu(*this, menu, 640, 64);
    if (choice == 1) set_para_style(0);
    else if (choice == 2) set_no_spacing();
    else if (choice >= 3 && choice <= 8) set_para_style(choice - 2);
}

void TextEditor::set_line_spacing(float factor) {
    if (doc == nullptr) return;
    for_each_selected_para_direct([factor](ParaFmt& f) { f.line_spacing = factor; });
    repaint();
}

void TextEditor::show_line_spacing() {
    if (doc == nullptr || window == nullptr) return;
    const ParaFmt* first = first_selected_para_fmt();
    const float current = first != nullptr ? first->line_spacing : 1.0f;
    // The ids are the factors times 100, so the choice turns straight into the spacing: 115 gives
    // 1.15. The check mark allows a difference below 0.01 because the stored float need not equal
    // the quotient exactly.
    static constexpr int32_t kIds[6] = {100, 115, 150, 200, 250, 300};
    static constexpr const char* kLabels[6] = {"1.0", "1.15", "1.5", "2.0", "2.5", "3.0"};
    std::vector<MenuEntry> menu;
    for (int32_t i = 0; i < 6; ++i)
        menu.push_back({kLabels[i], kIds[i], std::fabs(static_cast<float>(kIds[i]) / 100.0f - current) < 0.01f});
    const int32_t choice = popup_menu(*this, menu, 520, 64);
    // Every id is 100 or more, so this also drops an answer that stands for no choice.
    if (choice > 99) set_line_spacing(static_cast<float>(choice) / 100.0f);
}

void TextEditor::show_paragraph_dialog() {
    if (doc == nullptr || window == nullptr) return;
    const ParaFmt f = caret_para_fmt();
    // A line spacing of 0 or less means none is set and is shown as 1.00.
    FormText spacing(16, formatted("%.2f", f.line_spacing > 0 ? f.line_spacing : 1.0));
    FormText before(16, formatted("%.0f", f.space_before));
    FormText after(16, formatted("%.0f", f.space_after));
    // The form shows the indent in points, 18 to a level, and the answer is rounded to the nearest
    // level: 30 gives 30 / 18 + 0.5 = 2.17, so level 2. The limit of 144 is level 8, the highest
    // one paragraph_dialog stores.
    FormText left(16, formatted("%.0f", f.indent_level * 18.0));
    FormText first(16, formatted("%.1f", f.first_line));
    kstv_ui_form_field fields[6] = {};
    fields[0] = {2, tr("alignment"), nullptr, 0, 0, tr("left_center_right"), std::clamp(f.align, 0, 3)};
    fields[1] = {0, tr("line_spacing"), spacing.buffer.data(), 16, 0, nullptr, 0};
    fields[2] = {0, tr("space_before_pt"), before.buffer.data(), 16, 0, nullptr, 0};
    fields[3] = {0, tr("space_after_pt"), after.buffer.data(), 16, 0, nullptr, 0};
    fields[4] = {0, tr("left_indent_pt"), left.buffer.data(), 16, 0, nullptr, 0};
    fields[5] = {0, tr("first_line_pt"), first.buffer.data(), 16, 0,
                 nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("paragraph"), fields, 6) != 1) return;
    para_ops::ParagraphDialogValues v;
    v.align = std::clamp(fields[0].selected, 0, 3);
    double value = 0;
    // A field that is empty, no number or out of range stays unset, and each paragraph keeps its
    // own value for it. Fields left untouched still count as given: they hold the caret
    // paragraph's values, which then go to all the selected paragraphs.
    if (form_value(spacing.value(), 0.5, 4, &value)) v.line_spacing = static_cast<float>(value);
    if (form_value(before.value(), 0, 120, &value)) v.space_before = static_cast<float>(value);
    if (form_value(after.value(), 0, 120, &value)) v.space_after = static_cast<float>(value);
    if (form_value(left.value(), 0, 144, &value)) v.indent_level = static_cast<int32_t>(value / 18.0 + 0.5);
    if (form_value(first.value(), -288, 288, &value)) v.first_line = static_cast<float>(value);
    for_each_selected_para(para_ops::paragraph_dialog(v));
}

void TextEditor::set_tab_stops() {
    if (window == nullptr) return;
    sync_para_fmts();
    FormText position(16);
    kstv_ui_form_field fields[4] = {};
    fields[0] = {0, tr("position_pt"), position.buffer.data(), 16, 0, nullptr, 0};
    fields[1] = {2, tr("alignment"), nullptr, 0, 0, tr("left_center_right_decimal"), 0};
    fields[2] = {2, tr("leader"), nullptr, 0, 0, tr("none_dots_hyphens"), 0};
    fields[3] = {1, tr("clear_all_tab"), nullptr, 0, 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("tabs"), fields, 4) != 1) return;
    // The clear box wins over anything typed in the position field, which is not even read then.
    if (fields[3].checked != 0) {
        for_each_selected_para(para_ops::clear_tab_stops());
        return;
    }
    double value = 0;
    // Positions run from above 0 to 1440 points; anything else ends the command before a snapshot
    // is taken.
    if (!parse_number(position.value(), &value) || value <= 0 || value > 1440) return;
    records::TabStop stop;
    stop.position = static_cast<float>(value);
    stop.alignment = std::clamp(fields[1].selected, 0, 3);
    stop.leader = std::clamp(fields[2].selected, 0, 3);
    for_each_selected_para(para_ops::add_tab_stop(stop));
}

void TextEditor::show_shading_menu() {
    if (doc == nullptr || window == nullptr) return;
    static constexpr ColorChoice kRows[7] = {
        {"no_fill", 0}, {"light_gray", 0xFFE6E6E6},
        {"gray", 0xFFBFBFBF}, {"light_yellow", 0xFFFFF9C4},
        {"light_blue", 0xFFBBDEFB}, {"light_green", 0xFFC8E6C9},
        {"light_red", 0xFFFFCDD2},
    };
    const ParaFmt* first = first_selected_para_fmt();
    const uint32_t current = first != nullptr ? first->shading : 0;
    std::vector<MenuEntry> menu;
    // The first selected paragraph decides which row is checked. A custom colour that equals no
    // row leaves them all unchecked.
    for (int32_t i = 0; i < 7; ++i) menu.push_back({tr(kRows[i].label), i + 1, kRows[i].color == current});
    menu.push_back({tr("custom_more"), 8});
    const int32_t choice = popup_menu(*this, menu, 120, 90);
    uint32_t shading = 0;
    if (choice >= 1 && choice <= 7) {
        shading = kRows[choice - 1].color;
    } else if (choice == 8) {
        // Row 8 has no entry in kRows and asks for the colour instead. An empty or malformed
        // answer returns before any paragraph is touched.
        const PromptAnswer answer = prompt_text(*this, tr("custom_shading"),
                                                tr("fill_color_rrggbb_label"), "FFFFFF", 16);
        if (answer.text.empty() || !parse_hex_colour(answer.text, &shading)) return;
    } else {
        return;
    }
    for_each_selected_para_direct([shading](ParaFmt& f) { f.shading = shading; });
    repaint();
}

void TextEditor::toggle_borders() {
    if (doc == nullptr) return;
    const ParaFmt* first = first_selected_para_fmt();
    // The first selected paragraph decides for all, so a mixed selection ends up uniform. Any
    // border value other than 1 becomes 1.
    const int32_t border = first != nullptr && first->border == 1 ? 0 : 1;
    for_each_selected_para_direct([border](ParaFmt& f) { f.border = border; });
    repaint();
}

void TextEditor::toggle_list(int32_t kind) {
    if (doc == nullptr) return;
    // This changes the caret's paragraph alone, even when more are selected, and writes through
    // the reference into the stored format. Asking for the kind already set turns the list off;
    // another kind replaces it.
    ParaFmt& f = caret_para_fmt();
    f.list_kind = f.list_kind == kind ? 0 : kind;
    mark_model_changed();
    repaint();
}

void TextEditor::update_style_by_example() {
    if (doc == nullptr) return;
    sync_para_fmts();
    int32_t p = 0, o = 0;
    caret(&p, &o);
    if (p < 0 || p >= static_cast<int32_t>(para_fmts.size())) return;
    // The snapshot is taken before the loop, which may change paragraphs anywhere in the document
    // and not just the selected ones.
    push_format_undo();
    const ParaFmt example = para_fmts[static_cast<size_t>(p)];
    int32_t changed = 0;
    for (ParaFmt& f : para_fmts) {
        if (f.style != example.style) continue;
        // Only the fields named here are carried over. Lists, indents, tab stops, shading and
        // borders remain each paragraph's own.
        f.flags = example.flags;
        f.align = example.align;
        f.text_color = example.text_color;
        f.font_size = example.font_size;
        f.line_spacing = example.line_spacing;
        f.space_before = example.space_before;
        f.space_after = example.space_after;
        f.rtl = example.rtl;
        // The example paragraph matches its own style and is counted too, so the message reports
        // at least 1.
        ++changed;
    }
    layout_cache.clear();
    repaint();
    if (window != nullptr) {
        const std::string text = std::string(tr("style_updated_match")) +
                                 std::to_string(changed) + tr("paragraphs_tail");
        kstv_ui_message_box(window, tr("update_style"), text.c_str());
    }
}

void TextEditor::show_note_options() {
    if (window == nullptr) return;
    // all_of is true for an empty list, so without the first test the box would be ticked in a
    // document that has no notes.
    const bool all_at_end = !notes.empty() && std::all_of(notes.begin(), notes.end(), [](const Note& n) {
        return n.endnote;
    });
    kstv_ui_form_field fields[2] = {};
    fields[0] = {2, tr("numbering_2"), nullptr, 0, 0, "1, 2, 3;a, b, c;i, ii, iii",
                 note_numbering >= 0 && note_numbering <= 2 ? note_numbering : 0};
    fields[1] = {1, tr("show_document_end"), nullptr, 0, all_at_end, nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("footnote_options"), fields, 2) != 1) return;
    note_numbering = std::clamp(fields[0].selected, 0, 2);
    // One box stands for all the notes. A mix of footnotes and endnotes opens unticked, and
    // confirming it that way clears endnote on every one of them.
    for (Note& n : notes) n.endnote = fields[1].checked != 0;
    mark_model_changed();
    repaint();
}

void TextEditor::update_fields() {
    if (doc == nullptr || window == nullptr) return;
    sync_para_fmts();
    // This counts the kinds of field met, not single fields: headings together with a page number
    // field give 2, however many headings there are.
    int32_t count = 0;
    // Styles 1 to 3 are the heading rows of the style menu; the subtitle and quote styles above
    // them do not count.
    const bool headings = std::any_of(para_fmts.begin(), para_fmts.end(), [](const ParaFmt& f) {
        return f.style >= 1 && f.style <= 3;
    });
    if (headings) {
        insert_toc();
        ++count;
    }
    if (index_present) {
        insert_index();
        ++count;
    }
    if (setup.page_number_field) ++count;
    const std::string text = count > 0 ? std::string(tr("fields_updated_lead")) + std::to_string(count)
                                       : std::string(tr("no_fields_update"));
    kstv_ui_message_box(window, tr("update_fields"), text.c_str());
    repaint();
}

}  // namespace kestova::writer
