// Whole styles: the Cell Styles gallery with the built-in and named styles, the Style Manager,
// the Format Painter, and the border and font-family writers the menus use.
#include <cstring>

#include "formatting.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Puts whole looks on the selection: a gallery row, a named style, a copied format, borders or a
// font family. A table row becomes a CellStyle in builtin_style, while its number format travels
// beside it and is written separately. Named styles live in custom_styles, which the gallery reads
// and the Style Manager edits. A format copied from a single cell waits in the painter fields
// until apply_brush writes it. Each path that changes cells asks selection_too_large first, then
// calls record_undo, then writes, so a refused selection leaves no undo step; keep that order.
constexpr BuiltinStyle kBuiltins[] = {
    {"Normal", "Normal", 0, false, 0, 0, 0, 0, 0},
    {"Good", "Bueno", 0, false, 0xFF006100, 0xFFC6EFCE, 0, 0, 0},
    {"Bad", "Malo", 0, false, 0xFF9C0006, 0xFFFFC7CE, 0, 0, 0},
    {"Neutral", "Neutral", 0, false, 0xFF9C5700, 0xFFFFEB9C, 0, 0, 0},
    {"Calculation", "Cálculo", 1, true, 0xFFFA7D00, 0xFFF2F2F2, 0, 0, 0},
    {"Check Cell", "Celda de comprobación", 1, true, 0xFFFFFFFF, 0xFFA5A5A5, 0, 0, 0},
    {"Explanatory Text", "Texto explicativo", 1, false, 0xFF7F7F7F, 0, 0, 0, 0},
    {"Input", "Entrada", 1, false, 0xFF3F3F76, 0xFFFFCC99, 0, 0, 0},
    {"Linked Cell", "Celda vinculada", 1, false, 0xFFFA7D00, 0, 0, 0, 0},
    {"Note", "Nota", 1, false, 0xFF000000, 0xFFFFFFCC, 0, 0, 0},
    {"Output", "Salida", 1, true, 0xFF3F3F3F, 0xFFF2F2F2, 0, 0, 0},
    {"Warning Text", "Texto de advertencia", 1, false, 0xFFFF0000, 0, 0, 0, 0},
    {"Title", "Título", 2, true, 0xFF1F4E78, 0, 0, 18, 0},
    {"Heading 1", "Encabezado 1", 2, true, 0xFF1F4E78, 0, 0, 15, 0},
    {"Heading 2", "Encabezado 2", 2, true, 0xFF1F4E78, 0, 0, 13, 0},
    {"Heading 3", "Encabezado 3", 2, true, 0xFF1F4E78, 0, 0, 12, 0},
    {"Heading 4", "Encabezado 4", 2, true, 0xFF000000, 0, 0, 12, 0},
    {"Total", "Total", 2, true, 0xFF000000, 0, 0, 0, 5},
    {"Accent1", "Énfasis 1", 3, false, 0xFFFFFFFF, 1, 0, 0, 0},
    {"Accent2", "Énfasis 2", 3, false, 0xFFFFFFFF, 2, 0, 0, 0},
    {"Accent3", "Énfasis 3", 3, false, 0xFFFFFFFF, 3, 0, 0, 0},
    {"Accent4", "Énfasis 4", 3, false, 0xFFFFFFFF, 4, 0, 0, 0},
    {"Accent5", "Énfasis 5", 3, false, 0xFFFFFFFF, 5, 0, 0, 0},
    {"Accent6", "Énfasis 6", 3, false, 0xFFFFFFFF, 6, 0, 0, 0},
    {"Comma", "Millares", 4, false, 0, 0, kFormatThousands, 0, 0},
    {"Currency", "Moneda", 4, false, 0, 0, kFormatCurrency, 0, 0},
    {"Percent", "Porcentaje", 4, false, 0, 0, kFormatPercent, 0, 0},
};

// The captured or copied format written to the rectangle: style whole, kind and decimals.
void write_style_and_format(CellGrid& g, const CellRect& rect, const CellStyle& style, int32_t kind,
                            int32_t places) {
    // Assigning the whole style also removes what the source lacks: a bold target turns plain when
    // the source is plain.
    g.restyle_rect(rect, [&](CellStyle& st) { st = style; });
    // Only kind and decimals are assigned; anything else in a target's NumberFormat stays as it
    // was.
    g.reformat_rect(rect, [&](NumberFormat& f) {
        f.kind = kind;
        f.decimals = places;
    });
}

}  // namespace

// Hands out the static table itself, so the pointer stays valid for the whole run and is not the
// caller's to free. `count` may be null; otherwise it receives 27.
const BuiltinStyle* builtin_styles(size_t* count) {
    if (count != nullptr) *count = std::size(kBuiltins);
    return kBuiltins;
}

// The group number indexes both lists, so their order must match the numbers used in kBuiltins. A
// number outside 0..4 gives an empty text rather than null, so the result can be appended to a
// string.
const char* builtin_style_group(int32_t group, bool spanish) {
    static const char* const kEnglish[] = {"Good, Bad, Neutral", "Data and Model", "Titles and Headings",
                                           "Themed Cell Styles", "Number Format"};
    static const char* const kSpanish[] = {"Bueno, malo y neutral", "Datos y modelo", "Títulos y encabezados",
                                           "Estilos de celda temáticos", "Formato de número"};
    if (group < 0 || group > 4) return "";
    return spanish ? kSpanish[group] : kEnglish[group];
}

// Resolves a table row against six theme accents, so the result holds finished colours and no link
// to the theme. entry.kind is not carried over: a caller that wants the number format must take it
// from the row, as cell_styles_menu does.
CellStyle builtin_style(const BuiltinStyle& entry, const uint32_t accents[6]) {
    CellStyle st;
    st.bold = entry.bold;
    st.font_color = entry.font_color;
    // Fill values 1 to 6 are accent numbers; others are taken as they stand. Accent3 has fill 3
    // and gets accents[2], Good keeps its 0xFFC6EFCE, and 0 stays 0.
    st.fill_color = entry.fill >= 1 && entry.fill <= 6 ? accents[entry.fill - 1] : entry.fill;
    st.font_size = entry.font_size;
    st.borders = entry.borders;
    return st;
}

// Shows headers, named styles, built-ins and the New Style row as one flat list, then maps the
// chosen row back to a style through `actions`. Style and number format go in under one undo step.
void CellGrid::cell_styles_menu() {
    if (window == nullptr) return;
    commit_edit();
    // Each row: -1 header, 0..26 a built-in, 100+i a named style, 1000 New Style from cell.
    std::vector<std::string> labels;
    // Runs parallel to `labels`: each push to one needs a push to the other, or a chosen row would
    // apply the wrong entry.
    std::vector<int32_t> actions;
    if (!custom_styles.empty()) {
        labels.push_back(ui_text_c(spanish, "custom"));
        actions.push_back(-1);
        for (size_t i = 0; i < custom_styles.size(); ++i) {
            labels.push_back(custom_styles[i].name);
            actions.push_back(100 + static_cast<int32_t>(i));
        }
    }
    // No group is -1, so the first built-in gets a header too. A header is added when the group
    // changes, so rows of one group must stand together in kBuiltins or the header would appear
    // twice.
    int32_t group = -1;
    for (size_t i = 0; i < std::size(kBuiltins); ++i) {
        if (kBuiltins[i].group != group) {
            group = kBuiltins[i].group;
            labels.push_back(std::string("── ") + builtin_style_group(group, spanish));
            actions.push_back(-1);
        }
        labels.push_back(spanish_text(kBuiltins[i].english, kBuiltins[i].spanish));
        actions.push_back(static_cast<int32_t>(i));
    }
    labels.push_back(ui_text_c(spanish, "new_style_from_cell"));
    actions.push_back(1000);
    std::vector<const char*> items;
    // These pointers borrow the strings in `labels`, which must not grow or change until the
    // dialog has returned.
    for (const std::string& l : labels) items.push_back(l.c_str());
    const int32_t chosen = kstv_ui_list_dialog(window, ui_text_c(spanish, "cell_styles"), items.data(),
                                               static_cast<int32_t>(items.size()), 0, nullptr);
    if (chosen < 0 || chosen >= static_cast<int32_t>(actions.size())) return;
    const int32_t action = actions[static_cast<size_t>(chosen)];
    // A header was picked: the menu closes and nothing is applied.
    if (action == -1) return;
    if (action == 1000) {
        new_style_from_cell();
        return;
    }
    CellStyle style;
    // A named style is saved from a CellStyle alone, so choosing one here sets the format kind to
    // General. Applying it from the Style Manager leaves number formats untouched.
    int32_t kind = kFormatGeneral;
    if (action >= 100) {
        style = custom_styles[static_cast<size_t>(action - 100)].style;
    } else {
        style = builtin_style(kBuiltins[action], theme_accents);
        kind = kBuiltins[action].kind;
    }
    if (selection_too_large()) return;
    record_undo();
    const CellRect rect = selection_rect();
    restyle_rect(rect, [&](CellStyle& st) { st = style; });
    reformat_rect(rect, [&](NumberFormat& f) { f.kind = kind; });
    set_status(ui_text(spanish, "style_applied"));
    request_repaint();
}

// Saves the style of the active cell, not of the whole selection, under a name the user types. A
// default style is turned down before the window is looked at, so its status message is set even
// without a window.
void CellGrid::new_style_from_cell() {
    const CellStyle style = cell_style(cursor_col, cursor_row);
    if (style.is_default()) {
        set_status(ui_text(spanish, "active_cell_no_style"));
        request_repaint();
        return;
    }
    if (window == nullptr) return;
    char name[64] = {};
    int32_t len = 0;
    if (kstv_ui_prompt_text(window, ui_text_c(spanish, "new_style"),
                            ui_text_c(spanish, "style_name"), "", name, sizeof name, &len) != 0)
        return;
    // strnlen limits the read to the buffer, even if it holds no terminator.
    const std::string text(name, strnlen(name, sizeof name));
    if (text.empty()) return;
    // Names are not compared: a repeated name adds a second entry, and the lists tell entries
    // apart by position.
    custom_styles.push_back({text, style});
    set_status(ui_text(spanish, "style_saved"));
    request_repaint();
}

// Reopens the list after a delete, a rename or a new style. The rows are rebuilt on each pass
// because those changes can move or reallocate the names the item pointers borrow.
void CellGrid::style_manager() {
    if (window == nullptr) return;
    commit_edit();
    for (;;) {
        std::vector<const char*> items;
        items.push_back(ui_text_c(spanish, "new_style_from_active"));
        for (const NamedStyle& s : custom_styles) items.push_back(s.name.c_str());
        int32_t deleted = -1;
        const int32_t chosen = kstv_ui_list_dialog(window, ui_text_c(spanish, "style_manager"),
                                                   items.data(), static_cast<int32_t>(items.size()), 1, &deleted);
        // -2 is a delete request with its row in `deleted`. Row 0 is the New Style row, so row 3
        // means custom_styles[2], and the lower bound of 1 keeps row 0 out.
        if (chosen == -2) {
            if (deleted >= 1 && deleted <= static_cast<int32_t>(custom_styles.size())) {
                custom_styles.erase(custom_styles.begin() + (deleted - 1));
                set_status(ui_text(spanish, "style_deleted"));
                request_repaint();
            }
            continue;
        }
        if (chosen < 0) return;
        if (chosen == 0) {
            new_style_from_cell();
            continue;
        }
        const size_t index = static_cast<size_t>(chosen - 1);
        if (index >= custom_styles.size()) return;
        const kstv_ui_menu_item menu[] = {{ui_text_c(spanish, "apply_to_selection"), 1, 0},
                                          {ui_text_c(spanish, "rename"), 2, 0}};
        const int32_t id = show_command_menu(menu, 2);
        // Applying ends the manager; renaming or leaving the small menu without a choice returns
        // to the list.
        if (id == 1) {
            if (selection_too_large()) return;
            record_undo();
            const CellStyle style = custom_styles[index].style;
            restyle_selection([&](CellStyle& st) { st = style; });
            set_status(ui_text(spanish, "style_applied"));
            request_repaint();
            return;
        }
        if (id == 2) {
            char name[64] = {};
            int32_t len = 0;
            if (kstv_ui_prompt_text(window, ui_text_c(spanish, "rename_style"),
                                    ui_text_c(spanish, "new_name"), custom_styles[index].name.c_str(), name,
                                    sizeof name, &len) == 0) {
                const std::string text(name, strnlen(name, sizeof name));
                // An empty answer keeps the old name.
                if (!text.empty()) {
                    custom_styles[index].name = text;
                    set_status(ui_text(spanish, "style_renamed"));
                    request_repaint();
                }
            }
        }
    }
}

// Takes the format of the active cell. With one cell selected it stores that format for
// apply_brush; with a larger selection it paints the rest of the rectangle from the active cell at
// once, leaving the painter fields alone.
void CellGrid::format_painter() {
    const CellRect rect = selection_rect();
    const CellStyle style = cell_style(cursor_col, cursor_row);
    const int32_t kind = cell_format_kind(cursor_col, cursor_row);
    const int32_t places = cell_decimals(cursor_col, cursor_row);
    if (rect.first_col == rect.last_col && rect.first_row == rect.last_row) {
        painter_style = style;
        painter_format = kind;
        painter_decimals = places;
        painter_active = true;
        set_status(ui_text(spanish, "format_painter_select_target"));
        request_repaint();
        return;
    }
    if (selection_too_large()) return;
    record_undo();
    write_style_and_format(*this, rect, style, kind, places);
    request_repaint();
}

// Spends the stored format once. The painter is switched off before the size check, so a refused
// selection ends it too.
void CellGrid::apply_brush() {
    painter_active = false;
    if (selection_too_large()) return;
    record_undo();
    write_style_and_format(*this, selection_rect(), painter_style, painter_format, painter_decimals);
    set_status(ui_text(spanish, "format_painted"));
    request_repaint();
}

// Edge bits are 1 top, 2 right, 4 bottom and 8 left. `outline` takes precedence over `edges`;
// without it, `edges` of 0 clears the borders.
void CellGrid::apply_borders(uint8_t edges, bool outline) {
    if (selection_too_large()) return;
    record_undo();
    // The per-edge style is squeezed into 1..3: a border_style of 0 or 1 gives 1, 2 gives 2, and 5
    // gives 3. The full number is kept in border_line.
    const uint8_t pen = border_style >= 3 ? 3 : border_style == 2 ? 2 : 1;
    const uint32_t color = border_color;
    const uint8_t line = border_style;
    auto add = [&](uint8_t bits) {
        // Captures by value because the returned function outlives `bits`, a parameter of this
        // call.
        return [=](CellStyle& st) {
            // Bits are added to those already set, so the outline's passes build up at corners:
            // the top-left cell gets 1 | 8 = 9, a single cell all four, 15.
            st.borders |= bits;
            // An edge that already has a style keeps it; colour and line are replaced for the cell
            // as a whole.
            if ((bits & 1) && st.top_style == 0) st.top_style = pen;
            if ((bits & 2) && st.right_style == 0) st.right_style = pen;
            if ((bits & 4) && st.bottom_style == 0) st.bottom_style = pen;
            if ((bits & 8) && st.left_style == 0) st.left_style = pen;
            st.set_border_color(color);
            st.border_line = line;
        };
    };
    const CellRect r = selection_rect();
    if (outline) {
        // Four edge lines of the rectangle; a line over whole rows or columns goes to the layers.
        restyle_rect({r.first_col, r.first_row, r.last_col, r.first_row}, add(1));
        restyle_rect({r.last_col, r.first_row, r.last_col, r.last_row}, add(2));
        restyle_rect({r.first_col, r.last_row, r.last_col, r.last_row}, add(4));
        restyle_rect({r.first_col, r.first_row, r.first_col, r.last_row}, add(8));
    } else if (edges != 0) {
        // Each cell in the rectangle gets these edges, so 15 draws a full grid rather than a
        // frame.
        restyle_rect(r, add(edges));
    } else {
        restyle_rect(r, [](CellStyle& st) {
            st.borders = 0;
            st.left_style = st.right_style = st.top_style = st.bottom_style = 0;
            st.set_border_color(0);
            st.border_line = 0;
        });
    }
    request_repaint();
}

// Replaces only the font name, so sizes, colours and borders in a mixed selection survive.
void CellGrid::set_selection_font_family(const std::string& family) {
    if (selection_too_large()) return;
    record_undo();
    restyle_selection([&](CellStyle& st) { st.font_name = family; });
}

}  // namespace kestova::calc
