// The paragraph format commands of the Home and Layout tabs: font size and indent steps, first
// line and hanging indents, direction, custom bullets and numbering, the multilevel step, and the
// shading and spacing cycles. Those that change the records directly (right indent, multilevel,
// shading, spacing) take no snapshot but count as unsaved work.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "para_ops.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// Both forms edit the same field, first_line: above zero it is a first line indent, below zero a
// hanging one. The stored value is offered only in the form its sign belongs to, otherwise 36 is
// offered. With first_line at -18 the hanging form opens with 18.0 and the first line form with
// 36.0.
void indent_form(TextEditor& e, bool hanging) {
    if (e.doc == nullptr || e.window == nullptr) return;
    const float current = e.caret_para_fmt().first_line;
    const float initial = hanging ? (current < 0 ? -current : 36.0f) : (current > 0 ? current : 36.0f);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(initial));
    FormText field(16, text);
    kstv_ui_form_field row = {0,
                              hanging ? e.tr("hanging_indent_pt")
                                      : e.tr("first_line_indent"),
                              field.buffer.data(), 16, 0, nullptr, 0};
    const char* title = hanging ? e.tr("hanging_indent")
                                : e.tr("first_line");
    if (kstv_ui_form_dialog(e.window, title, &row, 1) == 0) return;
    double value = 0;
    // Text that is no number counts as 0 and so takes the indent away, while a number outside 0 to
    // 288 leaves the paragraphs as they are. The typed value is never negative here;
    // para_ops::hanging puts the sign back.
    if (!parse_number(field.value(), &value)) value = 0;
    if (value < 0 || value > 288) return;
    e.for_each_selected_para(hanging ? para_ops::hanging(static_cast<float>(value))
                                     : para_ops::first_line(static_cast<float>(value)));
}

// The next entry of `table` after the one within 0.5 of `current` (none: the first), wrapping.
float next_in_cycle(const std::vector<float>& table, float current) {
    // With no match the position stays at the first entry, so the second one is returned. In {0,
    // 6, 12, 18}, 12.4 counts as 12 and gives 18, 18 wraps round to 0, and 9 matches nothing and
    // gives 6. The table must not be empty, as its size is the divisor.
    size_t position = 0;
    for (size_t i = 0; i < table.size(); ++i)
        if (std::fabs(table[i] - current) <= 0.5f) {
            position = i;
            break;
        }
    return table[(position + 1) % table.size()];
}

}  // namespace

// The default size is handed over because a paragraph without a size of its own has to grow from
// the size it is shown in.
void TextEditor::increase_font() { for_each_selected_para(para_ops::grow_font(default_font_size)); }
void TextEditor::indent_inc() { for_each_selected_para(para_ops::indent_inc()); }
void TextEditor::indent_dec() { for_each_selected_para(para_ops::indent_dec()); }
void TextEditor::para_set_ltr() { for_each_selected_para(para_ops::set_ltr()); }
void TextEditor::para_set_rtl() { for_each_selected_para(para_ops::set_rtl()); }
void TextEditor::indent_first_line() { indent_form(*this, false); }
void TextEditor::indent_french() { indent_form(*this, true); }

void TextEditor::indent_right_inc() {
    if (doc == nullptr) return;
    for_each_selected_para_direct([](ParaFmt& f) { f.right_indent_level = std::min(f.right_indent_level + 1, 8); });
    // The direct walk does not repaint, unlike for_each_selected_para, so the command sees to the
    // layout and the repaint itself.
    layout_cache.clear();
    repaint();
}

void TextEditor::customize_bullet() {
    if (doc == nullptr || window == nullptr) return;
    // Each row holds the menu label and then the UTF-8 text that is stored in the paragraph as its
    // bullet.
    static constexpr const char* kSymbols[8][2] = {
        {"\xE2\x80\xA2  (bullet)", "\xE2\x80\xA2"}, {"\xE2\x97\xA6  (circle)", "\xE2\x97\xA6"},
        {"\xE2\x96\xAA  (square)", "\xE2\x96\xAA"}, {"\xE2\x96\xB8  (triangle)", "\xE2\x96\xB8"},
        {"\xE2\x9C\x93  (check)", "\xE2\x9C\x93"},  {"\xE2\x86\x92  (arrow)", "\xE2\x86\x92"},
        {"-  (dash)", "-"},                         {"*  (asterisk)", "*"},
    };
    std::vector<MenuEntry> menu;
    for (int32_t i = 0; i < 8; ++i) menu.push_back({kSymbols[i][0], i + 1});
    const int32_t choice = popup_menu(*this, menu, 240, 120);
    if (choice >= 1 && choice <= 8) for_each_selected_para(para_ops::set_bullet(kSymbols[choice - 1][1]));
}

void TextEditor::customize_numbering() {
    if (doc == nullptr || window == nullptr) return;
    const std::vector<MenuEntry> menu = {
        {"1, 2, 3 (decimal)", 1},
        {tr("i_ii_iii"), 2},
        {tr("i_ii_iii_roman"), 3},
        {tr("b_c_upper"), 4},
        {tr("b_c_lower"), 5},
    };
    const int32_t choice = popup_menu(*this, menu, 240, 120);
    // Ids 1 to 5 become number formats 0 to 4, in the order format_list_number uses for its kinds:
    // decimal, upper and lower Roman, upper and lower letters.
    if (choice < 1 || choice > 5) return;
    const PromptAnswer answer = prompt_text(*this, tr("numbering"), tr("start_at_label"), "1", 16);
    // The start stays 1 for an empty text, for text without a leading number (strtoll gives 0) and
    // for zero or less. "12abc" gives 12 and 20000 is held to 9999, which also keeps the cast to
    // int32_t within range.
    int64_t start = 1;
    if (!answer.text.empty()) {
        const long long typed = std::strtoll(answer.text.c_str(), nullptr, 10);
        if (typed > 0) start = std::min<long long>(typed, 9999);
    }
    // The selected paragraphs become one list of the editor's own that starts at `start`, even
    // straight after another numbered paragraph.
    const para_ops::ParaFn numbering = para_ops::set_numbering(choice - 1, static_cast<int32_t>(start));
    // This relies on the walk going from the top paragraph down: the first one restarts the count,
    // and the others have any earlier restart cleared so that they carry it on.
    bool first = true;
    for_each_selected_para([&](ParaFmt& f) {
        numbering(f);
        f.num_id = 0;
        f.restart_numbering = first;
        first = false;
    });
}

void TextEditor::multilevel_step() {
    if (doc == nullptr) return;
    int32_t p = 0, o = 0;
    caret(&p, &o);
    p = std::max(p, 0);
    // The outline list may be shorter than the document, so it is filled with zeros up to the
    // caret's paragraph. The reference below is taken after the resize, which can move the
    // elements.
    if (static_cast<int32_t>(outline_levels.size()) <= p) outline_levels.resize(static_cast<size_t>(p) + 1, 0);
    int32_t& entry = outline_levels[static_cast<size_t>(p)];
    // The level runs 0, 1, 2, 3, 4 and back to 0. Levels above 0 also make the paragraph a
    // numbered list item (kind 2); the step back to 0 resets the indent but leaves the list kind
    // alone.
    entry = (entry + 1) % 5;
    if (p < static_cast<int32_t>(para_fmts.size())) {
        ParaFmt& f = para_fmts[static_cast<size_t>(p)];
        f.indent_level = entry;
        if (entry > 0) f.list_kind = 2;
    }
    mark_model_changed();
    repaint();
}

void TextEditor::design_shading() {
    if (doc == nullptr) return;
    static constexpr uint32_t kTable[5] = {0, 0xFFE6E6E6, 0xFFFFF9C4, 0xFFBBDEFB, 0xFFC8E6C9};
    const ParaFmt* first = first_selected_para_fmt();
    const uint32_t current = first != nullptr ? first->shading : 0;
    // The first selected paragraph decides the colour for all of them. A shading outside the table
    // leaves the position at 0, so the next is 0xFFE6E6E6; from the last entry the cycle returns
    // to 0, no fill.
    size_t position = 0;
    for (size_t i = 0; i < 5; ++i)
        if (kTable[i] == current) position = i;
    const uint32_t next = kTable[(position + 1) % 5];
    for_each_selected_para_direct([next](ParaFmt& f) { f.shading = next; });
    repaint();
}

// The spacing cycle 0, 6, 12, 18 points on the space before or after.
void space_cycle(TextEditor& e, bool before) {
    // The member pointer lets one body serve both commands. All selected paragraphs take the step
    // that follows the first one's value, so a selection of 6 and 18 becomes 12 throughout.
    float TextEditor::ParaFmt::*field = before ? &TextEditor::ParaFmt::space_before : &TextEditor::ParaFmt::space_after;
    if (e.doc == nullptr) return;
    const TextEditor::ParaFmt* first = e.first_selected_para_fmt();
    const float next = next_in_cycle({0, 6, 12, 18}, first != nullptr ? first->*field : 0);
    e.for_each_selected_para_direct([&](TextEditor::ParaFmt& f) { f.*field = next; });
    if (before) app::default_log().info("space before -> {} pt", next);
    else app::default_log().info("space after -> {} pt", next);
    e.repaint();
}

void TextEditor::design_space_before() { space_cycle(*this, true); }
void TextEditor::design_space_after() { space_cycle(*this, false); }

}  // namespace kestova::writer
