// The font colour and highlight menus ("font.color", "font.highlight") and the text-effects cycle
// ("font.texteffects").
#include "editor_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// The menu of the rows, a separator and "More colors...", with the current colour checked; the
// chosen colour goes to `apply`, the picker's answer too.
template <typename Apply, size_t N>
void color_menu(TextEditor& e, const ColorChoice (&rows)[N], uint32_t current, float x, float y, const char* picker_title,
                uint32_t picker_start, Apply apply) {
    // Ids 1 to N stand for the rows, so choice 2 applies rows[1].color, and 100 opens the picker;
    // a table must therefore stay below 100 rows. Any other answer applies nothing.
    std::vector<MenuEntry> menu;
    for (size_t i = 0; i < N; ++i)
        menu.push_back({e.tr(rows[i].label), static_cast<int32_t>(i + 1), rows[i].color == current});
    menu.push_back({"", 0, false, true});
    menu.push_back({e.tr("more_colors_more"), 100});
    const int32_t choice = popup_menu(e, menu, x, y);
    if (choice >= 1 && choice <= static_cast<int32_t>(N)) {
        apply(rows[choice - 1].color);
    } else if (choice == 100) {
        uint32_t picked = 0;
        // The picker opens on the current colour, or on picker_start when that is 0. The picked
        // value is used only when the call returns 1.
        if (kstv_ui_pick_color(e.window, picker_title, current != 0 ? current : picker_start, &picked) == 1) apply(picked);
    }
}

// Row order sets the menu ids. The value 0 belongs to "automatic", so text whose colour is 0 has
// that row checked.
constexpr ColorChoice kFontColors[] = {
    {"automatic", 0}, {"red", 0xFFE53935}, {"blue", 0xFF1565C0},
    {"green", 0xFF2E7D32}, {"orange", 0xFFF57C00}, {"purple", 0xFF6A1B9A},
};

constexpr ColorChoice kHighlights[] = {
    {"no_highlight", 0}, {"yellow", 0xFFFFF176}, {"green", 0xFFAED581},
    {"cyan", 0xFF80DEEA}, {"pink", 0xFFF48FB1},
};

}  // namespace

void TextEditor::design_font_color() {
    if (doc == nullptr || window == nullptr) return;
    sync_char_fmts();
    // The checked row comes from the reference format, read after the sync above; the chosen
    // colour goes to the selection through the callback.
    color_menu(*this, kFontColors, reference_char_fmt().color, 420, 64, tr("font_color"), 0xFF000000,
               [this](uint32_t c) { apply_sel_color(c); });
}

void TextEditor::design_highlight_color() {
    if (doc == nullptr || window == nullptr) return;
    sync_char_fmts();
    color_menu(*this, kHighlights, reference_char_fmt().highlight, 450, 64, tr("highlight_color"), 0xFFFFF176,
               [this](uint32_t c) { apply_sel_highlight(c); });
}

void TextEditor::cycle_text_effects() {
    static constexpr uint32_t kColors[5] = {0, 0xFFD13438, 0xFF0078D7, 0xFF107C10, 0xFF5C2D91};
    // The step advances before it is used, so from 0 the first use applies 0xFFD13438, and the
    // fifth wraps round to 0 and applies colour 0.
    text_effects_step = (text_effects_step + 1) % 5;
    apply_sel_color(kColors[text_effects_step]);
    if (text_effects_step == 4) apply_sel_toggle(records::kBold);
    repaint();
}

}  // namespace kestova::writer
