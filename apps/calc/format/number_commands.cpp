// The number-format commands: the five kinds of the ribbon, more and fewer decimals, the Number
// Format menu, the Custom Format form and the Format Cells form.
#include <algorithm>
#include <cstring>

#include "formatting.hpp"
#include "number_format.hpp"
#include "edit_routines.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

const char* number_format_name(int32_t kind, bool spanish) {
    static const char* const kEnglish[] = {"General", "Number", "Currency", "Percent", "Thousands", "Date", "d-mmm"};
    static const char* const kSpanish[] = {"General", "Número", "Moneda", "Porcentaje", "Millares", "Fecha", "Día-Mes"};
    if (kind < 1 || kind > 6) kind = 0;
    return spanish ? kSpanish[kind] : kEnglish[kind];
}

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
        if (f.kind == kFormatGeneral) f.kind = kFormatNumber;
        const int64_t v = static_cast<int64_t>(f.decimals) + delta;
        f.decimals = static_cast<int32_t>(std::clamp<int64_t>(v, 0, 30));
        write_cell_format(c, r, f);
    });
    request_repaint();
}

void CellGrid::number_format_menu() {
    if (window == nullptr) return;
    const kstv_ui_menu_item items[] = {
        {"General", 1, 0},
        {spanish_text("Number (0.00)", "Número (0.00)"), 2, 0},
        {spanish_text("Currency ($)", "Moneda ($)"), 3, 0},
        {spanish_text("Percent (%)", "Porcentaje (%)"), 4, 0},
        {spanish_text("Thousands (,)", "Miles (,)"), 5, 0},
        {nullptr, 0, KSTV_MENU_SEPARATOR},
        {spanish_text("Increase Decimals", "Aumentar decimales"), 6, 0},
        {spanish_text("Decrease Decimals", "Disminuir decimales"), 7, 0},
        {nullptr, 0, KSTV_MENU_SEPARATOR},
        {spanish_text("Custom Format…", "Formato personalizado…"), 9, 0},
        {spanish_text("Format Cells…", "Formato de celdas…"), 8, 0},
    };
    const int32_t id = show_command_menu(items, static_cast<int32_t>(std::size(items)));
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
    std::strncpy(code, utf8_prefix(current, 127).c_str(), sizeof code - 1);
    const double sample = sheet != nullptr && cell_is_numeric(cursor_col, cursor_row)
                              ? kstv_sheet_cell_number(sheet, cursor_col, cursor_row)
                              : 1234.5;
    const std::string preview_text = utf8_prefix(std::string(spanish_text("Preview: ", "Vista previa: ")) +
                                                  format_custom(sample, current.empty() ? "#,##0.00" : current),
                                              63);
    char preview[64] = {};
    std::strncpy(preview, preview_text.c_str(), sizeof preview - 1);
    kstv_ui_form_field fields[2] = {};
    fields[0].kind = 0;
    fields[0].label = spanish_text("Format code (e.g. #,##0.00)", "Código de formato (p. ej. #,##0.00)");
    fields[0].text = code;
    fields[0].text_capacity = sizeof code;
    fields[1].kind = 0;
    fields[1].label = spanish_text("Preview", "Vista previa");
    fields[1].text = preview;
    fields[1].text_capacity = sizeof preview;
    if (kstv_ui_form_dialog(window, spanish_text("Custom Format", "Formato personalizado"), fields, 2) != 1) return;
    const std::string chosen = trim_blanks(std::string(code, strnlen(code, sizeof code)));
    if (selection_too_large()) return;
    record_undo();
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
    fields[0].label = spanish_text("Number format", "Formato de número");
    fields[0].choices = spanish_text("General;Number;Currency;Percent;Thousands;Date;Date (d-mmm)",
                                     "General;Número;Moneda;Porcentaje;Millares;Fecha;Fecha (mes corto)");
    fields[0].selected = cell_format_kind(cursor_col, cursor_row);
    fields[1].kind = 2;
    fields[1].label = spanish_text("Decimal places", "Decimales");
    fields[1].choices = "0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30";
    fields[1].selected = std::clamp(cell_decimals(cursor_col, cursor_row), 0, 30);
    if (kstv_ui_form_dialog(window, spanish_text("Format Cells", "Formato de celdas"), fields, 2) != 1) return;
    const int32_t kind = std::clamp(fields[0].selected, 0, 6);
    if (selection_too_large()) return;
    set_selection_format(kind);
    if (kind == kFormatGeneral) return;
    const int32_t places = std::clamp(fields[1].selected, 0, 30);
    reformat_rect(selection_rect(), [places](NumberFormat& f) { f.decimals = places; });
    request_repaint();
}

}  // namespace kestova::calc
