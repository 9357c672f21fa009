// The deck's look: themes (or their colours alone), theme variants, design ideas for the current
// slide, the slide's own background, its layout and the slide size.
#include <cmath>

#include "main_window.hpp"

namespace kestova::slides {

namespace {

// Applies fixed colour tables to the deck theme or to the current slide. Themes and variants write
// only deck.theme, while design ideas and the background menu write the slide's own background and
// drop its background picture. A slide without a background of its own has has_background false,
// and the background menu uses colour 0 to stand for that state. Each choice is range-checked
// before it indexes a table, and undo state is pushed between that check and the first write.
struct ThemeRow {
    const char* name;
    uint32_t background, text;
};

// The list position indexes this table. prompt_theme repeats its length as literal numbers, so
// adding a row means changing the array size, the loop, the item count and the range check there.
constexpr ThemeRow kThemeRows[] = {
    {"Office (White)", 0xFFFFFFFF, 0xFF1A1A1A}, {"Ion (Navy)", 0xFF1F3864, 0xFFF2F2F2},
    {"Slate (Dark)", 0xFF2E3B4E, 0xFFEAEAEA},   {"Berlin (Cream)", 0xFFFAF3E0, 0xFF3A2E1A},
    {"Facet (Green)", 0xFFE2EFDA, 0xFF1E3A1E},  {"Crimson", 0xFF7B2233, 0xFFF5E6E6},
};

struct VariantRow {
    const char* key;  // its text in the string table
    uint32_t background, text;
};

// Tied in the same way to the literal 5 and 4 in prompt_theme_variants.
constexpr VariantRow kVariantRows[] = {
    {"variant_1_slate", 0xFF2E3B4E, 0xFFEAEAEA},
    {"variant_2_teal", 0xFF12545B, 0xFFEAF7F7},
    {"variant_3_plum", 0xFF4A2545, 0xFFF3E8F1},
    {"variant_4_amber", 0xFF6B4E12, 0xFFFBF3E2},
    {"variant_5_paper", 0xFFFAF7F0, 0xFF2B2B2B},
};

struct DesignRow {
    const char* key;  // its text in the string table
    uint32_t background, accent, title;
};

constexpr DesignRow kDesignRows[] = {
    {"bold_slate", 0xFF1F2933, 0xFFE8A33D, 0xFFF6F8FA},
    {"ocean_calm", 0xFFEAF3F7, 0xFF2E86AB, 0xFF12455B},
    {"warm_sand", 0xFFFAF3E6, 0xFFC0794A, 0xFF5A3A1E},
    {"fresh_mint", 0xFFEAF7EF, 0xFF2E9E6B, 0xFF1E5A3E},
    {"minimal_white", 0xFFFFFFFF, 0xFF444444, 0xFF1A1A1A},
};

struct BackgroundRow {
    const char* key;  // its text in the string table
    uint32_t argb;
};

// Row i has menu id i + 1. The 0 in the first row means that the slide has no background of its
// own.
constexpr BackgroundRow kBackgroundRows[] = {
    {"none_theme", 0}, {"white", 0xFFFFFFFF},
    {"light_gray_title", 0xFFF2F2F2}, {"cream", 0xFFFAF3E0},
    {"light_blue_title", 0xFFDCE6F1}, {"light_green_title", 0xFFE2EFDA},
    {"navy", 0xFF1F3864}, {"dark_slate", 0xFF2E3B4E},
    {"burgundy", 0xFF7B2233}, {"black", 0xFF111111},
};

// Must stay clear of the row ids 1 to 10 and of the separator's 0.
constexpr int32_t kBackgroundMoreColorsId = 100;

}  // namespace

void MainWindow::prompt_theme(bool colors_only) {
    if (window == nullptr) return;
    const char* items[6];
    for (size_t i = 0; i < 6; ++i) items[i] = kThemeRows[i].name;
    const int32_t choice = kstv_ui_list_dialog(window, tr(colors_only ? "dialog.colors" : "dialog.themes"), items, 6, 0, nullptr);
    if (choice < 0 || choice > 5) return;
    push_undo();
    const ThemeRow& row = kThemeRows[choice];
    deck.theme.name = row.name;
    deck.theme.text_color = row.text;
    // With colors_only the text colour and the theme name still change; only the background is
    // kept.
    if (!colors_only) deck.theme.background = row.background;
    request_repaint();
}

void MainWindow::prompt_theme_variants() {
    if (window == nullptr) return;
    const char* items[5];
    for (size_t i = 0; i < 5; ++i) items[i] = tr(kVariantRows[i].key);
    const int32_t choice =
        kstv_ui_list_dialog(window, tr("theme_variants"), items, 5, 0, nullptr);
    if (choice < 0 || choice > 4) return;
    push_undo();
    // The stored name is the translated list text, whereas prompt_theme stores the fixed name from
    // its table.
    deck.theme.name = items[choice];
    deck.theme.background = kVariantRows[choice].background;
    deck.theme.text_color = kVariantRows[choice].text;
    request_repaint();
}

void MainWindow::prompt_design_ideas() {
    if (window == nullptr || current() == nullptr) return;
    const char* items[5];
    for (size_t i = 0; i < 5; ++i) items[i] = tr(kDesignRows[i].key);
    const int32_t choice = kstv_ui_list_dialog(window, tr("design_ideas"), items, 5, 0, nullptr);
    if (choice < 0 || choice > 4) return;
    push_undo();
    const DesignRow& row = kDesignRows[choice];
    Slide* s = current();
    s->has_background = true;
    s->background = row.background;
    s->background_picture.reset();
    // Only the first box that is a title, or a placeholder of kind 0, is restyled; the break
    // leaves later matches alone.
    for (TextBox& b : s->boxes) {
        if (!b.is_title && !(b.is_placeholder && b.placeholder_kind == 0)) continue;
        b.has_color = true;
        b.color = row.title;
        b.bold = true;
        break;
    }
    for (Shape& sh : s->shapes) {
        // Each shape keeps its transparency and takes just the accent's RGB: a fill of 0x80112233
        // with accent 0xFF2E86AB becomes 0x802E86AB. A fully transparent fill is made opaque, as
        // the accent would otherwise stay invisible.
        uint32_t alpha = sh.fill & 0xFF000000u;
        if (alpha == 0) alpha = 0xFF000000u;
        sh.fill = alpha | (row.accent & 0x00FFFFFFu);
    }
    request_repaint();
}

void MainWindow::prompt_slide_background() {
    if (window == nullptr || current() == nullptr) return;
    const Slide* s = current();
    // Zero matches the first row, so that row is ticked when the slide has no background of its
    // own. A colour that is not in the table ticks no row.
    const uint32_t current_color = s->has_background ? s->background : 0;
    kstv_ui_menu_item items[12];
    for (int32_t i = 0; i < 10; ++i) {
        const BackgroundRow& row = kBackgroundRows[i];
        items[i] = {tr(row.key), i + 1, row.argb == current_color ? KSTV_MENU_CHECKED : 0u};
    }
    items[10] = {"", 0, KSTV_MENU_SEPARATOR};
    items[11] = {tr("more_colors"), kBackgroundMoreColorsId, 0};
    // A scale of zero or less counts as 1. At 1.5 the menu opens 390 to the right of the paint
    // origin and 15 below it.
    const float scale = ui_scale > 0 ? ui_scale : 1.0f;
    const int32_t x = static_cast<int32_t>(std::lround(paint_x + 260 * scale));
    const int32_t y = static_cast<int32_t>(std::lround(paint_y + 10 * scale));
    const int32_t id = kstv_ui_show_context_menu(window, items, 12, x, y);
    uint32_t color = 0;
    if (id >= 1 && id <= 10) {
        color = kBackgroundRows[id - 1].argb;
    } else if (id == kBackgroundMoreColorsId) {
        // The picker starts from the present colour, or from white if there is none. Any result
        // other than 1 leaves the slide and the undo state untouched.
        if (kstv_ui_pick_color(window, tr("format_background"),
                               current_color != 0 ? current_color : 0xFFFFFFFFu, &color) != 1)
            return;
    } else {
        return;
    }
    push_undo();
    Slide* target = current();
    // Removing the background only clears the flag; the old colour value stays in the field, so
    // readers must test has_background first, as this method does above.
    if (color != 0) {
        target->has_background = true;
        target->background = color;
    } else {
        target->has_background = false;
    }
    // Done on both branches, so choosing no background removes a picture as well.
    target->background_picture.reset();
    request_repaint();
}

// The layout list and the size list were built with the slide commands; these are their names
// in the dialog set.
void MainWindow::prompt_slide_layout() { choose_slide_layout(); }

void MainWindow::prompt_slide_size() { choose_slide_size(); }

}  // namespace kestova::slides
