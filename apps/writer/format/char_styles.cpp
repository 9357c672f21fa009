// Character styles (named character formats a character refers to by number) and the style
// menus: new, apply and Emphasis, the paragraph style menu and the style designer.
#include "app_shell/default_log.hpp"
#include "editor_aids.hpp"
#include "editor_dialogs.hpp"
#include "text_editor.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

// One row of the paragraph style menu and of the designer's list. A value of 0 or more is passed
// to set_para_style, while a negative one goes to set_no_spacing, because No Spacing is a flag
// beside the style and not a style number.
struct ParaStyleRow {
    int32_t value;      // -1: No Spacing
    const char* label;  // its text key
};

// The order here is the order on screen, and the row number is what the menus hand back. The count
// 8 is written out again in apply_para_style_menu and show_style_designer, so a new row means
// changing those too.
constexpr ParaStyleRow kParaStyles[8] = {
    {0, "normal"}, {-1, "no_spacing"}, {1, "heading_1"},
    {2, "heading_2"}, {3, "heading_3"}, {4, "subtitle"},
    {5, "quote"}, {6, "para_style_intense_quote"},
};

void apply_para_style_value(TextEditor& e, int32_t value) {
    if (value < 0) e.set_no_spacing();
    else e.set_para_style(value);
}

// Every reference to entry `removed` (1-based) dropped, later ones moved down one.
void renumber_after_delete(std::vector<CharRuns>& rows, int32_t removed) {
    for (CharRuns& row : rows)
        row.update(0, row.size(), [&](TextEditor::CharFmt& f) {
            // With entry 2 removed, references 1, 2 and 3 become 1, 0 and 2.
            if (f.style == removed) f.style = 0;
            else if (f.style > removed) --f.style;
        });
}

}  // namespace

// The new style copies the format at the start of the selection or beside the caret, joins the end
// of the list and is applied at once. An empty name adds nothing.
void TextEditor::new_char_style() {
    if (doc == nullptr || window == nullptr) return;
    const PromptAnswer name = prompt_text(*this, tr("new_character_style"), tr("style_name_label"), tr("style_1"), 64);
    if (name.text.empty()) return;
    // reference_char_fmt reads the rows as they stand and gives a default format for a position
    // they lack, so they are aligned with the text first.
    sync_char_fmts();
    CharStyle style;
    style.name = name.text;
    style.fmt = reference_char_fmt();
    // A style carries no link of its own and refers to no other style: resolve_char_fmt follows
    // one level only.
    style.fmt.link.clear();
    style.fmt.style = 0;
    char_styles.push_back(style);
    // References count from 1, so the size after the push is the new entry's number: the third
    // style is 3 and is read from char_styles[2].
    apply_sel_char_style(static_cast<int32_t>(char_styles.size()));
    app::default_log().info("new_char_style: '{}' (#{} total)", style.name, char_styles.size());
}

void TextEditor::apply_char_style_menu() {
    if (window == nullptr) return;
    if (char_styles.empty()) {
        new_char_style();
        return;
    }
    // Entry 1 is no style and style i has id i + 2, so choice - 1 is the reference to store: 0 for
    // none, 1 for the first style.
    std::vector<MenuEntry> menu = {{tr("no_style"), 1}};
    for (size_t i = 0; i < char_styles.size(); ++i) menu.push_back({char_styles[i].name, static_cast<int32_t>(i) + 2});
    const int32_t choice = popup_menu(*this, menu, 640, 64);
    if (choice > 0) apply_sel_char_style(choice - 1);
}

void TextEditor::apply_para_style_menu() {
    if (doc == nullptr || window == nullptr) return;
    sync_para_fmts();
    int32_t p = 0, o = 0;
    caret(&p, &o);
    // With the caret outside the rows these defaults tick Normal.
    int32_t s = 0;
    bool n = false;
    if (p >= 0 && p < static_cast<int32_t>(para_fmts.size())) {
        s = para_fmts[static_cast<size_t>(p)].style;
        n = para_fmts[static_cast<size_t>(p)].no_spacing;
    }
    std::vector<MenuEntry> menu;
    for (int32_t i = 0; i < 8; ++i) {
        const ParaStyleRow& row = kParaStyles[i];
        // The flag and the style are read together: heading 2 with the no-spacing flag set ticks
        // no row at all.
        const bool checked = row.value == 0 ? (!n && s == 0) : row.value < 0 ? (n && s == 0) : (!n && s == row.value);
        menu.push_back({tr(row.label), i + 1, checked});
    }
    const int32_t choice = popup_menu(*this, menu, 120, 90);
    if (choice >= 1 && choice <= 8) apply_para_style_value(*this, kParaStyles[choice - 1].value);
}

void TextEditor::apply_emphasis() { apply_sel_char_style(ensure_emphasis_style(*this)); }

// The list holds the 8 paragraph styles, then the character styles, then the entry for a new one.
// With three character styles that is rows 0 to 7, 8 to 10, and 11.
void TextEditor::show_style_designer() {
    if (doc == nullptr || window == nullptr) return;
    const bool es = is_spanish();
    std::vector<std::string> labels;
    for (const ParaStyleRow& row : kParaStyles)
        labels.push_back(std::string(ui_c_text(es, "paragraph_style_mark")) + ui_c_text(es, row.label));
    for (const CharStyle& style : char_styles) labels.push_back(std::string(ui_c_text(es, "character_style_mark")) + style.name);
    labels.push_back(tr("new_character_style_more"));
    std::vector<const char*> items;
    // The pointers are taken only once labels is complete, since a later push_back could move the
    // strings and leave them dangling.
    for (const std::string& label : labels) items.push_back(label.c_str());
    const int32_t row = kstv_ui_list_dialog(window, tr("styles_manager"), items.data(),
                                            static_cast<int32_t>(items.size()), 0, nullptr);
    if (row < 0 || row >= static_cast<int32_t>(items.size())) return;
    if (row < 8) {
        apply_para_style_value(*this, kParaStyles[row].value);
        return;
    }
    // This has to come before the index is worked out, as the last row has no entry in
    // char_styles.
    if (row == static_cast<int32_t>(items.size()) - 1) {
        new_char_style();
        return;
    }
    const int32_t index = row - 8;
    const int32_t action = popup_menu(*this,
                                      {{tr("apply"), 1}, {tr("modify"), 2},
                                       {tr("delete"), 3}},
                                      360, 200);
    if (action <= 0 || index >= static_cast<int32_t>(char_styles.size())) return;
    if (action == 1) {
        apply_sel_char_style(index + 1);
    } else if (action == 2) {
        const PromptAnswer name = prompt_text(*this, tr("modify_style"), tr("style_name_label"),
                                              char_styles[static_cast<size_t>(index)].name, 64);
        // Characters refer to a style by number, so a new name needs no change in the text.
        if (!name.text.empty() && index < static_cast<int32_t>(char_styles.size()))
            char_styles[static_cast<size_t>(index)].name = name.text;
    } else if (action == 3) {
        char_styles.erase(char_styles.begin() + index);
        // Erasing shifts the later entries down, and without this step their references would
        // point at the following style. The index counts from 0 and the references from 1.
        renumber_after_delete(char_fmts, index + 1);
        mark_model_changed();
    }
    repaint();
}

}  // namespace kestova::writer
