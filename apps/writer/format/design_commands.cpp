// The Design tab's document-wide commands: page border colour and style, the five themes with
// their fonts and accents, the document paragraph spacing steps, and the editor's language.
#include <cmath>

#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "text_editor.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

struct Theme {
    const char* name;
    const char* font;
    uint32_t accent;
};

// theme_index is a row of this table. The count 5 is repeated in theme_row, in the design_theme
// menu and in the wrap-around of the two cycling commands.
constexpr Theme kThemes[5] = {
    {"Office", "Calibri", 0xFF0E5AA8},  {"Garamond", "Times New Roman", 0xFF7B341E},
    {"Modern", "Verdana", 0xFF2E7D32},  {"Elegant", "Georgia", 0xFF6A1B9A},
    {"Slate", "Arial", 0xFF455A64},
};

// The whole document in the family (one snapshot), the caret left at the end, nothing selected.
void font_over_document(TextEditor& e, const char* family) {
    // The setter works on the target range, which without a selection is just the caret's
    // paragraph, so everything is selected first. The setter also makes the family the default
    // one.
    e.select_all();
    e.apply_sel_font_family(family);
    e.clear_selection();
}

// An index outside the table counts as row 0, so cycling on from -1 gives row 1 and the remainder
// is never negative.
int32_t theme_row(int32_t index) { return index >= 0 && index < 5 ? index : 0; }

}  // namespace

void TextEditor::set_page_border_color() {
    if (window == nullptr) return;
    static constexpr ColorChoice kRows[5] = {{"grey", 0xFF808080},
                                     {"black", 0xFF000000},
                                     {"blue", 0xFF0078D7},
                                     {"red", 0xFFD13438},
                                     {"green", 0xFF107C10}};
    std::vector<MenuEntry> menu;
    // The tick needs an exact match, so a border colour that is not in the table leaves every row
    // unticked.
    for (int32_t i = 0; i < 5; ++i)
        menu.push_back({tr(kRows[i].label), i + 1, kRows[i].color == page_border_color});
    const int32_t choice = popup_menu(*this, menu, 760, 64);
    if (choice < 1 || choice > 5) return;
    page_border_color = kRows[choice - 1].color;
    // Picking a colour also turns the border on, at the width last set.
    page_border = true;
    repaint();
}

void TextEditor::set_page_border_style() {
    if (window == nullptr) return;
    // The entry to tick is worked out from the state: 1 without a border, otherwise by width. The
    // widths written below, 1.5 and 3, lie on either side of the limit of 2, so each choice is
    // ticked again the next time.
    const int32_t current = !page_border ? 1 : page_border_width > 2 ? 3 : 2;
    const int32_t choice = popup_menu(*this,
                                      {{tr("no_border"), 1, current == 1},
                                       {tr("thin_border"), 2, current == 2},
                                       {tr("thick_border"), 3, current == 3}},
                                      700, 64);
    if (choice == 1) {
        // The width is kept, so a border switched on again through the colour menu has its former
        // thickness.
        page_border = false;
    } else if (choice == 2 || choice == 3) {
        page_border = true;
        page_border_width = choice == 2 ? 1.5f : 3.0f;
    } else {
        return;
    }
    repaint();
}

void TextEditor::design_theme() {
    if (doc == nullptr || window == nullptr) return;
    std::vector<MenuEntry> menu;
    for (int32_t i = 0; i < 5; ++i) menu.push_back({kThemes[i].name, i + 1, theme_index == i});
    const int32_t choice = popup_menu(*this, menu, 140, 96);
    if (choice < 1 || choice > 5) return;
    const Theme& theme = kThemes[choice - 1];
    // The font change goes through the format snapshot, but the index and the accent are plain
    // fields outside it.
    theme_index = choice - 1;
    theme_accent = theme.accent;
    font_over_document(*this, theme.font);
    app::default_log().info("theme -> {} (font {}, accent {:#x})", theme.name, theme.font, theme.accent);
    repaint();
}

// Moves to the next theme but takes only its accent; the text is untouched, so no document is
// needed. The index is shared with design_theme_fonts: from row 0, this command and then that one
// give the accent of row 1 and the font of row 2.
void TextEditor::design_theme_colors() {
    theme_index = (theme_row(theme_index) + 1) % 5;
    theme_accent = kThemes[theme_index].accent;
    app::default_log().info("theme accent -> {:#x}", theme_accent);
    repaint();
}

void TextEditor::design_theme_fonts() {
    if (doc == nullptr) return;
    theme_index = (theme_row(theme_index) + 1) % 5;
    font_over_document(*this, kThemes[theme_index].font);
    app::default_log().info("theme font -> {}", kThemes[theme_index].font);
    repaint();
}

// A step of 0 cycles through the table, a positive one moves up a row and a negative one moves
// down, stopping at the ends.
void TextEditor::design_para_spacing(int32_t step) {
    sync_para_fmts();
    if (para_fmts.empty()) return;
    static constexpr float kTable[4] = {0, 6, 10, 14};
    // The first paragraph alone decides the current row, within half a point: 10.3 counts as 10,
    // and a step up then gives 14. Without a match the position stays 0.
    int32_t position = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (std::fabs(kTable[i] - para_fmts.front().space_after) <= 0.5f) {
            position = i;
            break;
        }
    // From the last row the cycle returns to 0, while a step up stays at 3 and ends below before a
    // snapshot is taken.
    const int32_t next = step == 0 ? (position + 1) % 4 : step > 0 ? std::min(position + 1, 3) : std::max(position - 1, 0);
    if (next == position) return;
    // The snapshot has to come before the write: sealing compares it with the formats of that
    // moment and keeps no step when they are equal.
    push_format_undo();
    // Each paragraph gets the same value, whatever spacing it had before.
    for (ParaFmt& f : para_fmts) f.space_after = kTable[next];
    app::default_log().info("document paragraph spacing -> {} pt after ({})", kTable[next],
                            step == 0 ? "cycle" : step > 0 ? "inc" : "dec");
    repaint();
}

void TextEditor::choose_language() {
    if (window == nullptr) return;
    const int32_t choice = popup_menu(*this,
                                      {{tr("automatic_match_ui"), 1, language_mode == 0},
                                       {"Espanol", 2, language_mode == 1},
                                       {"English", 3, language_mode == 2}},
                                      640, 64);
    if (choice < 1 || choice > 3) return;
    // The mode is stored before the message is put together, so the language queries below run
    // with the new choice in place.
    language_mode = choice - 1;
    const bool es = is_spanish();
    std::string text = tr("effective_editor_language_lead");
    text += ui_c_text(es, "ui_language_name");
    if (language_mode == 0) text += tr("automatic_tail");
    text += tr("affects_dialogs_generated");
    kstv_ui_message_box(window, tr("language"), text.c_str());
    repaint();
}

}  // namespace kestova::writer
