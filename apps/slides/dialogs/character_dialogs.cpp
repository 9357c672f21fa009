// The character formats of the edited box: Font, Character Spacing, Font Color, the family and
// size lists, Highlight Color and Text Shadow. With text selected, spacing, colour and size go
// to the selected runs; everything else is box-level.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "dialog_fields.hpp"
#include "kstv_platform/c_number.hpp"
#include "kstv_ui.h"
#include "main_window.hpp"

namespace kestova::slides {

namespace character_dialogs {

// Point values typed for spacing and shadows are kept within this many points either way.
constexpr double kPointLimit = 1584;
// Bytes in each dialog's text buffer, terminating zero included; the forms and the prompt are
// given these sizes as the room they may write into.
constexpr size_t kSizeCapacity = 32;
constexpr size_t kColorCapacity = 16;
constexpr size_t kShadowCapacity = 64;
constexpr size_t kSpacingCapacity = 64;

// The menus treat an argb of 0 as "no colour", so a real entry needs a nonzero value; the top byte
// is its alpha.
struct NamedColor {
    const char* key;  // its text in the string table
    uint32_t argb;
};

// The first entry's 0 clears the colour of the box or runs instead of painting with it.
constexpr NamedColor kFontColors[] = {
    {"automatic", 0}, {"black", 0xFF000000},
    {"white", 0xFFFFFFFF}, {"red", 0xFFC0392B},
    {"orange", 0xFFE67E22}, {"yellow", 0xFFF1C40F},
    {"green", 0xFF27AE60}, {"teal", 0xFF16A085},
    {"blue", 0xFF2E74B5}, {"purple", 0xFF8E44AD},
    {"gray", 0xFF808080},
};

// Here 0 switches the highlight off.
constexpr NamedColor kHighlightColors[] = {
    {"no_highlight", 0}, {"yellow", 0xFFFFFF00}, {"green", 0xFF00FF00},
    {"cyan", 0xFF00FFFF}, {"magenta", 0xFFFF00FF}, {"blue", 0xFF4F81BD},
    {"red", 0xFFC0392B}, {"gray", 0xFFBFBFBF},
};

// The points become the spacing of the box or of the selected runs; negative values tighten.
struct SpacingPreset {
    const char* key;  // its text in the string table
    float points;
};

// The order is fixed by prompt_character_spacing: it lists exactly five rows and treats row 4 as
// the custom entry, whose 0 is replaced by the typed value.
constexpr SpacingPreset kSpacingPresets[] = {
    {"spacing_auto", 0},
    {"spacing_tight", -0.75f},
    {"spacing_normal", 0},
    {"spacing_loose", 1.5f},
    {"custom_ellipsis", 0},
};

// Row numbers of the family list index this array directly, and prompt_font_family passes its
// length as 9, so both change together.
constexpr const char* kFamilies[] = {"Calibri", "Arial",    "Times New Roman", "Georgia", "Verdana",
                                     "Tahoma",  "Segoe UI", "Cambria",         "Consolas"};

// Whole numbers only, since the list shows them cast to int; prompt_font_size relies on there
// being 16.
constexpr float kSizes[] = {8, 10, 12, 14, 16, 18, 20, 24, 28, 32, 36, 40, 44, 54, 66, 80};

// "%06X" of the colour's RGB.
std::string rgb_text(uint32_t argb) {
    char text[16];
    // The alpha is dropped, so 0xFF2E74B5 gives "2E74B5". Callers must therefore not parse an
    // unedited field back, or the stored alpha would be lost.
    std::snprintf(text, sizeof text, "%06X", argb & 0xFFFFFFu);
    return text;
}

// A hexadecimal number at the start of the text (spaces and "0x" allowed before it).
bool read_hex(std::string_view text, uint32_t& out) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // std::from_chars does not accept a "0x" prefix in base 16, so it is stepped over here.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    uint64_t value = 0;
    const char* first = text.data() + i;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value, 16);
    // Text without a hexadecimal digit fails, and so does a number too large for 64 bits; `out` is
    // then left untouched.
    if (ec != std::errc() || end == first) return false;
    // Only the low 32 bits are kept, and callers put in their own alpha: for a font colour
    // "80112233" ends up as 0xFF112233.
    out = static_cast<uint32_t>(value);
    return true;
}

// True when the text starts with a number ("nan" and "inf" included; field_number reads those as 0).
bool starts_with_number(const char* text) { return kstv::platform::read_c_number(text).length > 0; }

// The menu of the colours with the current one ticked, a separator and "More colors..." (100);
// the chosen colour, false when the menu or the picker was left without one.
template <size_t N>
bool pick_from_menu(MainWindow& w, const NamedColor (&colors)[N], uint32_t current, float x_offset,
                    const char* picker_title, uint32_t picker_start, uint32_t& chosen) {
    // Two more than the colours: the separator and the picker entry.
    kstv_ui_menu_item items[N + 2] = {};
    for (size_t i = 0; i < N; ++i) {
        items[i].label = w.tr(colors[i].key);
        // Ids start at 1, which keeps them apart from the separator's 0; the table must stay below
        // 100 entries so that none collides with the picker's id.
        items[i].id = static_cast<int32_t>(i + 1);
        // A current of 0 ticks the "no colour" entry, and a colour that is not in the table leaves
        // the menu without a tick.
        items[i].flags = colors[i].argb == current ? KSTV_MENU_CHECKED : 0;
    }
    items[N] = {"", 0, KSTV_MENU_SEPARATOR};
    items[N + 1] = {w.tr("more_colors"), 100, 0};
    // A scale that is not positive counts as 1. With an offset of 300 and a scale of 1.5 the menu
    // opens 450 to the right of paint_x.
    const float scale = w.ui_scale > 0 ? w.ui_scale : 1.0f;
    const auto x = static_cast<int32_t>(w.paint_x + x_offset * scale);
    const auto y = static_cast<int32_t>(w.paint_y + 10 * scale);
    const int32_t id = kstv_ui_show_context_menu(w.window, items, static_cast<int32_t>(N + 2), x, y);
    // Undoes the +1 of the ids: id 3 is colors[2].
    if (id >= 1 && id <= static_cast<int32_t>(N)) {
        chosen = colors[id - 1].argb;
        return true;
    }
    if (id != 100) return false;
    uint32_t picked = 0;
    // A current of 0 means no colour is set, so the picker opens on picker_start instead. `chosen`
    // is written only after the picker succeeds.
    if (kstv_ui_pick_color(w.window, picker_title, current != 0 ? current : picker_start, &picked) != 1) return false;
    chosen = picked;
    return true;
}

// A number field of a form: its value when the user changed it to a number, else `keep`.
float edited_points(const char* text, const std::string& shown, float keep, double lo, double hi) {
    // Unchanged, empty and non-numeric text all return `keep`, so a typing mistake cannot reset
    // the value. Typing 200 with a range of 6 to 96 gives 96.
    if (!::slides::field_edited(text, shown) || text[0] == '\0' || !starts_with_number(text)) return keep;
    return static_cast<float>(::slides::field_number(text, lo, hi));
}

// The shadow form's prefill; edited_points later compares against this same string, so the
// rounding never reaches the stored value.
std::string one_decimal(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    return text;
}

}  // namespace character_dialogs

// Runs one form over the whole box, then writes the fields back. Size and colour are stored only
// if edited, while the check boxes and the underline choice are always written.
void MainWindow::prompt_character_format() {
    TextBox* box = active_text_box();
    if (window == nullptr || box == nullptr) return;
    char size_text[character_dialogs::kSizeCapacity];
    // A size of 0 or less means none is set, so 34 is shown for a title and 20 for other boxes.
    // Confirming that unchanged still stores no size, because edited_points keeps box->font_size
    // and not shown_size.
    const float shown_size = box->font_size > 0 ? box->font_size : box->is_title ? 34.0f : 20.0f;
    std::snprintf(size_text, sizeof size_text, "%.0f", static_cast<double>(shown_size));
    // A copy taken before the form runs, because the form edits size_text in place.
    const std::string size_shown = size_text;
    char color_text[character_dialogs::kColorCapacity];
    // An empty field stands for the automatic colour, both here and when it is read back.
    const std::string color_shown = box->has_color ? character_dialogs::rgb_text(box->color) : std::string();
    ::slides::fill_field(color_text, sizeof color_text, color_shown);

    kstv_ui_form_field fields[7] = {};
    fields[0].label = tr("size_pt");
    fields[0].text = size_text;
    fields[0].text_capacity = sizeof size_text;
    fields[1] = {1, tr("bold"), nullptr, 0, box->bold ? 1 : 0, nullptr, 0};
    fields[2] = {1, tr("italic"), nullptr, 0, box->italic ? 1 : 0, nullptr, 0};
    fields[3].kind = 2;
    fields[3].label = tr("underline");
    fields[3].choices = tr("underline_styles");
    // Index into the underline styles: 0 none, 1 single, 2 double. Double is tested first because
    // reading back sets both flags for it.
    fields[3].selected = box->double_underline ? 2 : box->underline ? 1 : 0;
    fields[4] = {1, tr("strikethrough"), nullptr, 0, box->strike ? 1 : 0, nullptr, 0};
    fields[5] = {1, tr("small_caps"), nullptr, 0, box->small_caps ? 1 : 0, nullptr, 0};
    fields[6].label = tr("color_hex_or_auto");
    fields[6].text = color_text;
    fields[6].text_capacity = sizeof color_text;
    // The box is checked again once the form closes, and fetched again below, so the pointer from
    // before the dialog is not relied on.
    if (kstv_ui_form_dialog(window, tr("font"), fields, 7) != 1 || active_text_box() == nullptr) return;
    // Comes after every early return and before the first change, so a cancelled form adds no undo
    // step.
    push_undo();
    box = active_text_box();
    // A size confirmed as shown ("%.0f") keeps the exact stored size (10.5 stays 10.5).
    box->font_size = character_dialogs::edited_points(size_text, size_shown, box->font_size, 6, 96);
    box->bold = fields[1].checked != 0;
    box->italic = fields[2].checked != 0;
    box->underline = fields[3].selected >= 1;
    box->double_underline = fields[3].selected == 2;
    box->strike = fields[4].checked != 0;
    box->small_caps = fields[5].checked != 0;
    uint32_t color = 0;
    if (!::slides::field_edited(color_text, color_shown)) {
        // the colour as it was, its alpha included
    } else if (color_text[0] == '\0') {
        box->has_color = false;
    } else if (character_dialogs::read_hex(color_text, color)) {
        box->has_color = true;
        // The typed colour is made opaque: "2E74B5" is stored as 0xFF2E74B5. Text that is not
        // hexadecimal never gets here and leaves the colour alone.
        box->color = color | 0xFF000000u;
    }
    request_repaint();
}

// Offers the presets, with a second prompt for a custom value; the undo step is pushed only once
// the final number is known.
void MainWindow::prompt_character_spacing() {
    if (window == nullptr || active_text_box() == nullptr) return;
    const char* rows[5];
    for (size_t i = 0; i < 5; ++i)
        rows[i] = tr(character_dialogs::kSpacingPresets[i].key);
    const int32_t choice =
        kstv_ui_list_dialog(window, tr("character_spacing"), rows, 5, 0, nullptr);
    if (choice < 0 || choice > 4 || active_text_box() == nullptr) return;
    float points = character_dialogs::kSpacingPresets[choice].points;
    if (choice == 4) {
        char shown[64];
        // The prompt starts from the box's spacing, even when runs are selected.
        std::snprintf(shown, sizeof shown, "%.2f", static_cast<double>(active_text_box()->spacing));
        char answer[character_dialogs::kSpacingCapacity] = {};
        int32_t length = 0;
        if (kstv_ui_prompt_text(window, tr("custom_spacing"), tr("tracking_points"),
                                shown, answer, sizeof answer, &length) != KSTV_OK ||
            length <= 0 || !character_dialogs::starts_with_number(answer) || active_text_box() == nullptr)
            return;
        // An answer left as shown takes the exact stored spacing: 0.333 is shown as "0.33" but
        // stays 0.333. An edited one is clamped to the point limit.
        points = ::slides::field_edited(answer, shown)
                     ? static_cast<float>(::slides::field_number(answer, -character_dialogs::kPointLimit,
                                                                 character_dialogs::kPointLimit))
                     : active_text_box()->spacing;
    }
    push_undo();
    if (has_text_selection()) apply_run_format([points](TextRun& run) { run.spacing = points; });
    else active_text_box()->spacing = points;
    request_repaint();
}

// Ticks the colour at the start of the selection, or the box's own without one, then applies the
// choice to the same target.
void MainWindow::prompt_font_color() {
    TextBox* box = active_text_box();
    if (window == nullptr || box == nullptr) return;
    uint32_t current = box->has_color ? box->color : 0;
    if (has_text_selection() && !box->runs.empty()) {
        const uint64_t start = selection_start();
        // Starts at the last run, which remains the answer if the selection begins at or after the
        // end of all runs.
        const TextRun* found = &box->runs.back();
        uint64_t end = 0;
        for (const TextRun& run : box->runs) {
            end += run.text.size();
            // Strictly greater, so a selection starting on a boundary takes the following run:
            // with runs of 3 and 2 bytes and a start of 3, the second is found.
            if (end > start) {
                found = &run;
                break;
            }
        }
        current = found->has_color ? found->color : 0;
    }
    uint32_t color = 0;
    if (!character_dialogs::pick_from_menu(*this, character_dialogs::kFontColors, current, 300,
                                           tr("font_color"), 0xFF000000u, color) ||
        active_text_box() == nullptr)
        return;
    push_undo();
    if (has_text_selection()) {
        apply_run_format([color](TextRun& run) {
            // Automatic only clears the flag; the old colour value stays in the run, unused by
            // this menu while the flag is off.
            run.has_color = color != 0;
            if (color != 0) run.color = color;
        });
    } else {
        box = active_text_box();
        box->has_color = color != 0;
        if (color != 0) box->color = color;
    }
    request_repaint();
}

// Sets the family of the whole box, even when text is selected.
void MainWindow::prompt_font_family() {
    if (window == nullptr || active_text_box() == nullptr) return;
    const int32_t choice = kstv_ui_list_dialog(window, tr("font"), character_dialogs::kFamilies, 9, 0, nullptr);
    if (choice < 0 || choice > 8 || active_text_box() == nullptr) return;
    push_undo();
    active_text_box()->font = character_dialogs::kFamilies[choice];
    request_repaint();
}

void MainWindow::prompt_font_size() {
    if (window == nullptr || active_text_box() == nullptr) return;
    // Owns the strings that `rows` points into, so it has to live until the list dialog returns.
    std::string texts[16];
    const char* rows[16];
    for (size_t i = 0; i < 16; ++i) {
        texts[i] = std::to_string(static_cast<int>(character_dialogs::kSizes[i]));
        rows[i] = texts[i].c_str();
    }
    const int32_t choice = kstv_ui_list_dialog(window, tr("dialog.font_size"), rows, 16, 0, nullptr);
    if (choice < 0 || choice > 15 || active_text_box() == nullptr) return;
    const float size = character_dialogs::kSizes[choice];
    push_undo();
    if (has_text_selection()) apply_run_format([size](TextRun& run) { run.font_size = size; });
    else active_text_box()->font_size = size;
    request_repaint();
}

// Highlights the whole box, selection or not; choosing 0 turns the flag off and leaves the last
// highlight colour stored.
void MainWindow::prompt_highlight_color() {
    TextBox* box = active_text_box();
    if (window == nullptr || box == nullptr) return;
    const uint32_t current = box->highlight ? box->highlight_color : 0;
    uint32_t color = 0;
    if (!character_dialogs::pick_from_menu(*this, character_dialogs::kHighlightColors, current, 340,
                                           tr("highlight_color"), 0xFFFFFF00u, color) ||
        active_text_box() == nullptr)
        return;
    push_undo();
    box = active_text_box();
    box->highlight = color != 0;
    if (color != 0) box->highlight_color = color;
    request_repaint();
}

// Fills four text fields, then stores those that were edited; confirming the form turns the shadow
// on even if nothing was changed.
void MainWindow::prompt_text_shadow() {
    TextBox* box = active_text_box();
    if (window == nullptr || box == nullptr) return;
    // The same index is used for shown, texts, labels and fields: 0 and 1 are the offsets, 2 the
    // blur, 3 the colour.
    const std::string shown[4] = {character_dialogs::one_decimal(box->shadow_dx),
                                  character_dialogs::one_decimal(box->shadow_dy),
                                  character_dialogs::one_decimal(box->shadow_blur),
                                  character_dialogs::rgb_text(box->shadow_color)};
    char texts[4][character_dialogs::kShadowCapacity];
    const char* labels[4] = {tr("offset_x_pt"), tr("offset_y_pt"), tr("blur_pt"), "Color (RRGGBB)"};
    kstv_ui_form_field fields[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        ::slides::fill_field(texts[i], sizeof texts[i], shown[i]);
        fields[i].label = labels[i];
        fields[i].text = texts[i];
        fields[i].text_capacity = sizeof texts[i];
    }
    if (kstv_ui_form_dialog(window, tr("text_shadow"), fields, 4) != 1 ||
        active_text_box() == nullptr)
        return;
    push_undo();
    box = active_text_box();
    constexpr double limit = character_dialogs::kPointLimit;
    box->shadow_dx = character_dialogs::edited_points(texts[0], shown[0], box->shadow_dx, -limit, limit);
    box->shadow_dy = character_dialogs::edited_points(texts[1], shown[1], box->shadow_dy, -limit, limit);
    box->shadow_blur = character_dialogs::edited_points(texts[2], shown[2], box->shadow_blur, -limit, limit);
    // The shared limits let a negative blur through, so -5 becomes 0 here; written as a negated
    // test, it also catches a stored NaN.
    if (!(box->shadow_blur >= 0)) box->shadow_blur = 0;
    uint32_t color = 0;
    // An edited colour gets alpha 0x80, so "000000" becomes 0x80000000; an unedited, empty or
    // unreadable one keeps the stored colour and its alpha.
    if (::slides::field_edited(texts[3], shown[3]) && texts[3][0] != '\0' && character_dialogs::read_hex(texts[3], color))
        box->shadow_color = (color & 0xFFFFFFu) | 0x80000000u;
    box->shadow = true;
    request_repaint();
}

}  // namespace kestova::slides
