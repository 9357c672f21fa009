// The number-format commands: the five kinds of the ribbon, more and fewer decimals, the Number
// Format menu, the Custom Format form and the Format Cells form.
#include <algorithm>
#include <cstring>

#include "formatting.hpp"
#include "number_format.hpp"
#include "edit_routines.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

// The kind is the index into both tables, so they must keep the order of NumberFormatKind and
// equal lengths. The bounds test has to change with them when a kind is added.
const char* number_format_name(int32_t kind, bool spanish) {
    static const char* const kEnglish[] = {"General", "Number", "Currency", "Percent", "Thousands", "Date", "d-mmm"};
    static const char* const kSpanish[] = {"General", "Número", "Moneda", "Porcentaje", "Millares", "Fecha", "Día-Mes"};
    if (kind < 1 || kind > 6) kind = 0;
    return spanish ? kSpanish[kind] : kEnglish[kind];
}

// Changes the kind alone; each cell keeps its decimals and custom code. The size test comes before
// record_undo so that a refused selection adds no undo step.
void CellGrid::set_selection_format(int32_t kind) {
    if (selection_too_large()) return;
    record_undo();
    reformat_rect(selection_rect(), [kind](NumberFormat& f) { f.kind = kind; });
    request_repaint();
}

void CellGrid::adjust_decimals(int32_t delta) {
    if (sheet == nullptr) return;
    record_undo();
    // Only number and formula cells change, so the walk visits the used cells alone.
    for_each_selected_cell([&](int32_t c, int32_t r) {
        if (!cell_is_numeric(c, r)) return;
        NumberFormat f = cell_number_format(c, r);
        // A General cell becomes Number along with the change of decimals: one with 2 decimals and
        // a delta of 1 ends as Number with 3.
        if (f.kind == kFormatGeneral) f.kind = kFormatNumber;
        // The sum is taken in 64 bits so that no delta can overflow it before the clamp. At 30
        // decimals one more stays 30, and at 0 one fewer stays 0.
        const int64_t v = static_cast<int64_t>(f.decimals) + delta;
        f.decimals = static_cast<int32_t>(std::clamp<int64_t>(v, 0, 30));
        // The result goes to the cell's own entries; the formats of whole rows, columns and the
        // sheet stay as they are.
        write_cell_format(c, r, f);
    });
    request_repaint();
}

void CellGrid::number_format_menu() {
    if (window == nullptr) return;
    const kstv_ui_menu_item items[] = {
        {"General", 1, 0},
        {ui_text_c(spanish, "number_0_00"), 2, 0},
        {ui_text_c(spanish, "currency"), 3, 0},
        {ui_text_c(spanish, "percent"), 4, 0},
        {ui_text_c(spanish, "thousands"), 5, 0},
        {nullptr, 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "increase_decimals"), 6, 0},
        {ui_text_c(spanish, "decrease_decimals"), 7, 0},
        {nullptr, 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "custom_format"), 9, 0},
        {ui_text_c(spanish, "format_cells"), 8, 0},
    };
    const int32_t id = show_command_menu(items, static_cast<int32_t>(std::size(items)));
    // The first five ids are the kind plus one, so id 1 is General, kind 0, and an answer of 0
    // does nothing.
    if (id >= 1 && id <= 5) set_selection_format(id - 1);
    else if (id == 6) adjust_decimals(1);
    else if (id == 7) adjust_decimals(-1);
    else if (id == 9) custom_format();
    else if (id == 8) format_cells();
}

void CellGrid::custom_format() {
    if (window == nullptr) return;
    commit_edit();
    const std::string current = cell_custom_format(cursor_col, cursor_row);
    char code[128] = {};
    // The buffer starts zeroed and at most 127 bytes are copied, so the text always ends in a zero
    // byte.
    std::strncpy(code, utf8_prefix(current, 127).c_str(), sizeof code - 1);
    // The preview shows the cursor cell's own number, or 1234.5 when the cell holds none. It is
    // built from the code in force before the form opens, and its field is not read afterwards.
    const double sample = sheet != nullptr && cell_is_numeric(cursor_col, cursor_row)
                              ? kstv_sheet_cell_number(sheet, cursor_col, cursor_row)
                              : 1234.5;
    const std::string preview_text = utf8_prefix(std::string(ui_text_c(spanish, "preview")) +
                                                  format_custom(sample, current.empty() ? "#,##0.00" : current),
                                              63);
    char preview[64] = {};
    std::strncpy(preview, preview_text.c_str(), sizeof preview - 1);
    kstv_ui_form_field fields[2] = {};
    fields[0].kind = 0;
    fields[0].label = ui_text_c(spanish, "format_code");
    fields[0].text = code;
    fields[0].text_capacity = sizeof code;
    fields[1].kind = 0;
    fields[1].label = ui_text_c(spanish, "preview_title");
    fields[1].text = preview;
    fields[1].text_capacity = sizeof preview;
    if (kstv_ui_form_dialog(window, ui_text_c(spanish, "custom_format_title"), fields, 2) != 1) return;
    const std::string chosen = trim_blanks(std::string(code, strnlen(code, sizeof code)));
    if (selection_too_large()) return;
    record_undo();
    // An empty code removes the custom format and leaves the kind alone. Any other code also sets
    // the kind to Number, whatever it was before.
    reformat_rect(selection_rect(), [&](NumberFormat& f) {
        f.custom = chosen;
        if (!chosen.empty()) f.kind = kFormatNumber;
    });
    request_repaint();
}

void CellGrid::format_cells() {
    if (window == nullptr) return;
    commit_edit();
    kstv_ui_form_field fields[2] = {};
    fields[0].kind = 2;
    fields[0].label = ui_text_c(spanish, "number_format");
    fields[0].choices = ui_text_c(spanish, "general_number_currency_percent");
    // The selected index is used directly as the kind, so the choices text must list the formats
    // in NumberFormatKind order. The decimals list works the same way: index 4 means 4 places.
    fields[0].selected = cell_format_kind(cursor_col, cursor_row);
    fields[1].kind = 2;
    fields[1].label = ui_text_c(spanish, "decimal_places");
    fields[1].choices = "0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30";
    fields[1].selected = std::clamp(cell_decimals(cursor_col, cursor_row), 0, 30);
    if (kstv_ui_form_dialog(window, ui_text_c(spanish, "format_cells_title"), fields, 2) != 1) return;
    const int32_t kind = std::clamp(fields[0].selected, 0, 6);
    // set_selection_format refuses a large selection too but returns nothing, so the test is made
    // here to stop the method before the decimals.
    if (selection_too_large()) return;
    set_selection_format(kind);
    if (kind == kFormatGeneral) return;
    const int32_t places = std::clamp(fields[1].selected, 0, 30);
    // This second change needs no record_undo, as set_selection_format has just made one before
    // either change. For General the method has already returned, leaving the decimals untouched.
    reformat_rect(selection_rect(), [places](NumberFormat& f) { f.decimals = places; });
    request_repaint();
}

}  // namespace kestova::calc
