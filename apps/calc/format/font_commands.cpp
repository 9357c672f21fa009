// Fonts, sizes and colours of the Home tab, the Borders menu with its pen, and Text Orientation.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "formatting.hpp"
#include "style_attributes.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// A menu at the grid area's corner plus the offsets times the UI scale; 0 without a window.
int32_t menu_at(CellGrid& g, const std::vector<kstv_ui_menu_item>& items, float dx, float dy) {
    // Callers take 0 as no choice: none of their entries uses that id except separators, so a
    // missing window changes nothing.
    if (g.window == nullptr) return 0;
    // Only the offsets are scaled, since view_x and view_y are added as they are: at a scale of
    // 1.5, dx 96 puts the menu 144 to the right of view_x. The fraction is then dropped.
    const auto x = static_cast<int32_t>(std::trunc(g.view_x + dx * g.scale));
    const auto y = static_cast<int32_t>(std::trunc(g.view_y + dy * g.scale));
    return kstv_ui_show_context_menu(g.window, items.data(), static_cast<int32_t>(items.size()), x, y);
}

// A row of a colour menu. Ids must stay unique within a table and clear of 100 and 999, which
// color_menu keeps for its own entries. Each colour has FF as its top byte, so none equals 0, the
// value for automatic or no fill.
struct ColorChoice {
    int32_t id;
    const char* english;
    const char* spanish;
    uint32_t color;
};

constexpr ColorChoice kFontColors[] = {
    {1, "Red", "Rojo", 0xFFC00000},       {2, "Orange", "Naranja", 0xFFFF8C00}, {3, "Yellow", "Amarillo", 0xFFFFC000},
    {4, "Green", "Verde", 0xFF00B050},    {5, "Blue", "Azul", 0xFF0070C0},      {6, "Purple", "Morado", 0xFF7030A0},
    {7, "Black", "Negro", 0xFF000000},    {8, "White", "Blanco", 0xFFFFFFFF},
};
constexpr ColorChoice kFillColors[] = {
    {1, "Yellow", "Amarillo", 0xFFFFF200},         {2, "Light Green", "Verde claro", 0xFFC6EFCE},
    {3, "Light Blue", "Azul claro", 0xFFBDD7EE},   {4, "Light Red", "Rojo claro", 0xFFFFC7CE},
    {5, "Orange", "Naranja", 0xFFFFD966},          {6, "Light Gray", "Gris claro", 0xFFD9D9D9},
};

// The colour menu: the automatic or no-colour entry, the table, "More colors..."; applies the
// choice with attribute 3 or 4. The two texts are string-table keys.
template <size_t N>
void color_menu(CellGrid& g, const ColorChoice (&table)[N], uint32_t current, const char* none_key, float dx,
                const char* picker_key, uint32_t picker_start, int32_t attribute) {
    // The tick follows `current`, the colour of the cursor's cell, while the choice goes to the
    // whole selection. A current colour outside the table leaves the menu without a tick.
    if (g.window == nullptr) return;
    std::vector<kstv_ui_menu_item> items;
    items.push_back({ui_text_c(g.spanish, none_key), 999, current == 0 ? KSTV_MENU_CHECKED : 0u});
    items.push_back({nullptr, 0, KSTV_MENU_SEPARATOR});
    for (const ColorChoice& c : table)
        items.push_back({g.spanish_text(c.english, c.spanish), c.id, current == c.color && current != 0 ? KSTV_MENU_CHECKED : 0u});
    items.push_back({nullptr, 0, KSTV_MENU_SEPARATOR});
    items.push_back({ui_text_c(g.spanish, "more_colors"), 100, 0});
    const int32_t id = menu_at(g, items, dx, 64);
    uint32_t color = 0;
    if (id == 999) {
        color = 0;
    } else if (id == 100) {
        // The picker opens at the colour in use, or at picker_start when there is none. Any result
        // but 1 leaves the selection as it was.
        uint32_t picked = 0;
        if (kstv_ui_pick_color(g.window, ui_text_c(g.spanish, picker_key), current != 0 ? current : picker_start,
                               &picked) != 1)
            return;
        color = picked;
    } else {
        const ColorChoice* found = nullptr;
        for (const ColorChoice& c : table)
            if (c.id == id) found = &c;
        // An id that matches no entry, such as 0 from menu_at, must stop here. Going on with 0
        // would strip the colour from the selection.
        if (found == nullptr) return;
        color = found->color;
    }
    // The attribute value is signed, so a colour such as 0xFFC00000 travels as a negative number
    // with the same 32 bits.
    g.set_selection_style(attribute, static_cast<int32_t>(color));
}

// Compares by UTF-16 code units: a character above the basic plane sorts as its surrogates.
std::u16string utf16_of(const std::string& s) {
    // Plain byte order would differ: U+FF21 starts with EF in UTF-8 and U+1F600 with F0, yet in
    // UTF-16 the second begins with D83D and sorts first.
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        uint32_t cp = b;
        size_t len = 1;
        // The lead byte gives the length and the top bits of the character. A byte below 0xC0
        // stands for itself, so a stray continuation byte still moves the loop forward by one.
        if (b >= 0xF0) { cp = b & 7; len = 4; }
        else if (b >= 0xE0) { cp = b & 15; len = 3; }
        else if (b >= 0xC0) { cp = b & 31; len = 2; }
        // A sequence cut off by the end of the string counts as a single byte with its own value,
        // which keeps the reads of s[i + k] inside the string.
        if (i + len > s.size()) {
            len = 1;
            cp = b;
        }
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 63);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here: its upper ten bits, 0x3D, give D83D, and its lower ten,
            // 0x200, give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

}  // namespace

const std::vector<std::string>& common_fonts() {
    // The list lives until the program ends, so show_font_menu can hand out pointers to its
    // strings while the menu is open.
    static const std::vector<std::string> kFonts = {"Calibri", "Arial",   "Times New Roman", "Courier New",
                                                    "Georgia", "Verdana", "Cambria",         "Segoe UI"};
    return kFonts;
}

std::vector<std::string> installed_font_families() {
    std::vector<std::string> names;
    // The empty pattern matches every font, and the object set limits the answer to the family
    // names. If either cannot be created, the result is an empty list, which font_family_list
    // turns into the common fonts.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = pattern != nullptr && objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (set != nullptr) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            // The family text belongs to the font set, so it is copied into `names` before the set
            // is destroyed.
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
                names.emplace_back(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(set);
    }
    if (objects != nullptr) FcObjectSetDestroy(objects);
    if (pattern != nullptr) FcPatternDestroy(pattern);
    return names;
}

std::vector<std::string> font_family_list(std::vector<std::string> names) {
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return n.empty() || n[0] == '@'; }),
                names.end());
    // The sort must come before std::unique, which removes only neighbouring repeats. Many fonts
    // share a family, as with the regular and bold faces of one typeface.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return utf16_of(a) < utf16_of(b); });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.empty()) return common_fonts();
    return names;
}

int32_t parse_degrees(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    // strtoll skips leading blanks and stops at the first character that is not a digit, so
    // "45deg" gives 45 and "12.7" gives 12. A number too long for 64 bits comes back as the
    // nearest limit and is clamped to 90 or -90.
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) return 0;
    return static_cast<int32_t>(std::clamp<long long>(v, -90, 90));
}

void CellGrid::show_font_menu() {
    if (window == nullptr) return;
    // An empty name means the default font. The tick shows the cursor cell's family, and a family
    // outside the eight leaves every entry unticked.
    const std::string family = cell_style(cursor_col, cursor_row).font_name;
    std::vector<kstv_ui_menu_item> items;
    items.push_back({ui_text_c(spanish, "default"), 1000, family.empty() ? KSTV_MENU_CHECKED : 0u});
    const auto& fonts = common_fonts();
    // Ids are the index plus one, which keeps 0 free for no choice: id 1 is fonts[0]. The default
    // and More Fonts entries sit at 1000 and 1001, far above the font ids.
    for (size_t i = 0; i < fonts.size(); ++i)
        items.push_back({fonts[i].c_str(), static_cast<int32_t>(i + 1), fonts[i] == family ? KSTV_MENU_CHECKED : 0u});
    items.push_back({nullptr, 0, KSTV_MENU_SEPARATOR});
    items.push_back({ui_text_c(spanish, "more_fonts"), 1001, 0});
    const int32_t id = menu_at(*this, items, 96, 64);
    if (id >= 1 && id <= static_cast<int32_t>(fonts.size())) set_selection_font_family(fonts[static_cast<size_t>(id - 1)]);
    else if (id == 1000) set_selection_font_family("");
    else if (id == 1001) more_fonts();
}

void CellGrid::more_fonts() {
    if (window == nullptr) return;
    // `names` must outlive the dialog, as `items` holds pointers into its strings. The dialog's
    // answer is an index into this same sorted list. When font_families_source is set, it supplies
    // the names in place of fontconfig.
    const std::vector<std::string> names =
        font_family_list(font_families_source ? font_families_source() : installed_font_families());
    std::vector<const char*> items;
    for (const std::string& n : names) items.push_back(n.c_str());
    const int32_t chosen = kstv_ui_list_dialog(window, ui_text_c(spanish, "more_fonts_title"), items.data(),
                                               static_cast<int32_t>(items.size()), 0, nullptr);
    if (chosen >= 0 && chosen < static_cast<int32_t>(names.size())) set_selection_font_family(names[static_cast<size_t>(chosen)]);
}

void CellGrid::show_font_size_menu() {
    if (window == nullptr) return;
    static const int32_t kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};
    const float size = cell_style(cursor_col, cursor_row).font_size;
    // A size of 0 means none is set and counts as 11. Others are rounded to the nearest whole
    // number, so 10.5 ticks 11, while 13 ticks nothing because the list lacks it.
    const int32_t current = size > 0 ? static_cast<int32_t>(size + 0.5f) : 11;
    std::vector<std::string> labels;
    // All labels are made before any c_str() is taken; a later push_back could move the strings
    // and leave the menu with dangling pointers.
    for (int32_t s : kSizes) labels.push_back(std::to_string(s));
    std::vector<kstv_ui_menu_item> items;
    for (size_t i = 0; i < std::size(kSizes); ++i)
        items.push_back({labels[i].c_str(), kSizes[i], kSizes[i] == current ? KSTV_MENU_CHECKED : 0u});
    const int32_t id = menu_at(*this, items, 132, 64);
    // The id is the size itself, so no lookup is needed.
    if (id > 0) apply_font_size(static_cast<float>(id));
}

void CellGrid::font_color_menu() {
    color_menu(*this, kFontColors, cell_style(cursor_col, cursor_row).font_color, "automatic_color", 240, "font_color",
               0xFF000000, kAttrFontColor);
}

void CellGrid::font_fill_menu() {
    color_menu(*this, kFillColors, cell_style(cursor_col, cursor_row).fill_color, "no_fill", 268, "fill_color",
               0xFFFFF200, kAttrFillColor);
}

void CellGrid::borders_menu() {
    if (window == nullptr) return;
    const std::vector<kstv_ui_menu_item> items = {
        {ui_text_c(spanish, "all_borders"), 1, 0},
        {ui_text_c(spanish, "outline"), 2, 0},
        {nullptr, 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "bottom_border"), 3, 0},
        {ui_text_c(spanish, "top_border"), 4, 0},
        {ui_text_c(spanish, "left_border"), 5, 0},
        {ui_text_c(spanish, "right_border"), 6, 0},
        {nullptr, 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "line_style"), 8, 0},
        {ui_text_c(spanish, "line_color"), 9, 0},
        {nullptr, 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "no_border"), 7, 0},
    };
    // The masks passed to apply_borders use the edge bits that apply_border_pen reads: 1 top, 2
    // right, 4 bottom, 8 left. Outline and no border both pass 0 and differ only in the second
    // argument.
    switch (menu_at(*this, items, 80, 80)) {
        case 1: set_selection_style(kAttrAllBorders, 0); break;
        case 2: apply_borders(0, true); break;
        case 3: apply_borders(4, false); break;
        case 4: apply_borders(1, false); break;
        case 5: apply_borders(8, false); break;
        case 6: apply_borders(2, false); break;
        case 7: apply_borders(0, false); break;
        case 8: border_style_menu(); break;
        case 9: pick_border_color(); break;
        default: break;
    }
}

void CellGrid::border_style_menu() {
    if (window == nullptr) return;
    const std::vector<kstv_ui_menu_item> items = {{ui_text_c(spanish, "thin"), 1, 0},
                                                  {ui_text_c(spanish, "medium"), 2, 0},
                                                  {ui_text_c(spanish, "thick"), 3, 0}};
    const int32_t id = menu_at(*this, items, 80, 80);
    if (id < 1 || id > 3) return;
    // The size is tested before border_style changes, so a refused selection keeps the old pen.
    // Returning here also keeps the refusal in the status bar, which the text set below would
    // replace.
    if (selection_too_large()) return;
    // Thin is stored as 0, while medium and thick keep their ids 2 and 3. apply_border_pen turns 0
    // into edge style 1.
    border_style = id == 1 ? 0 : static_cast<uint8_t>(id);
    apply_border_pen();
    set_status(ui_text(spanish, "border_style_updated"));
    request_repaint();
}

void CellGrid::pick_border_color() {
    if (window == nullptr) return;
    uint32_t picked = 0;
    if (kstv_ui_pick_color(window, ui_text_c(spanish, "line_color_title"),
                           border_color != 0 ? border_color : 0xFF000000u, &picked) != 1)
        return;
    // As in border_style_menu, a refused selection leaves the pen colour unchanged.
    if (selection_too_large()) return;
    border_color = picked;
    apply_border_pen();
    set_status(ui_text(spanish, "border_color_updated"));
    request_repaint();
}

// Gives the current pen to borders that already exist. It adds none: a cell without borders is
// left alone. The undo record is taken after the size test and before the first change, so a
// refusal leaves no empty undo step.
void CellGrid::apply_border_pen() {
    if (selection_too_large()) return;
    record_undo();
    const uint32_t color = border_color;
    const uint8_t line = border_style;
    const uint8_t pen = line >= 3 ? 3 : line == 2 ? 2 : 1;
    restyle_selection([&](CellStyle& st) {
        if (st.borders == 0) return;
        st.set_border_color(color);
        st.border_line = line;
        // The edges take the pen too, so a saved file draws them as the screen does.
        uint8_t* edges[4] = {&st.top_style, &st.right_style, &st.bottom_style, &st.left_style};
        // The order of `edges` must follow the border bits. With borders 5, bits 0 and 2 are set,
        // so the top and bottom edges get the pen, while the right and left keep their style.
        for (int32_t i = 0; i < 4; ++i)
            if (st.borders & (1 << i)) *edges[i] = pen;
    });
}

void CellGrid::text_orientation() {
    if (window == nullptr) return;
    // An edit in progress is committed first, before the cell's style is read and the form opens.
    commit_edit();
    const int32_t a = cell_style(cursor_col, cursor_row).rotation;
    // Choice 5 is the custom entry, kept when the angle is none of the five presets. A rotation of
    // 30 opens the form on custom with "30" in the degrees field.
    int32_t choice = 5;
    if (a == 0) choice = 0;
    else if (a == 45) choice = 1;
    else if (a == -45) choice = 2;
    else if (a == 90) choice = 3;
    else if (a == -90) choice = 4;
    char degrees[16] = {};
    std::snprintf(degrees, sizeof degrees, "%d", a);
    kstv_ui_form_field fields[2] = {};
    fields[0].kind = 2;
    fields[0].label = ui_text_c(spanish, "orientation");
    fields[0].choices = ui_text_c(spanish, "horizontal_angle_up_45");
    fields[0].selected = choice;
    fields[1].kind = 0;
    fields[1].label = ui_text_c(spanish, "custom_degrees_90_90");
    fields[1].text = degrees;
    fields[1].text_capacity = sizeof degrees;
    if (kstv_ui_form_dialog(window, ui_text_c(spanish, "text_orientation"), fields, 2) != 1) return;
    static const int32_t kAngles[] = {0, 45, -45, 90, -90};
    // The typed degrees count only when no preset is selected. kAngles must keep the order of the
    // choices matched above. strnlen bounds the read should the form fill the whole buffer.
    const int32_t angle = fields[0].selected >= 0 && fields[0].selected < 5
                              ? kAngles[fields[0].selected]
                              : parse_degrees(std::string(degrees, strnlen(degrees, sizeof degrees)));
    // The attribute takes the angle shifted by 90, so -90..90 becomes 0..180: -45 is passed as 45
    // and horizontal as 90.
    set_selection_style(kAttrRotation, angle + 90);
}

}  // namespace kestova::calc
